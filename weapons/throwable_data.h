#pragma once
// ThrowableData: the throw settings shared by the templates of one throwable. In a content
// file it is the throwable's "throwableData" record; fields left out keep these defaults.

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/fields.h"

namespace Brakkon {

struct ThrowableData {
  /// Played when the throwable is thrown.
  engine::AudioClipHandle ThrowAudio;
  /// Kept for content files; the throw does not use it.
  float StartThrowAngle = 20;
  /// The spin given at the throw is RotationTorque x Rotation (N·m, force mode).
  float RotationTorque = 5;
  float Rotation = 5;
  /// Game seconds: the fuse of the timed, sticky and black-hole charges, and how long a plain
  /// thrown object stays after its first contact.
  float TimeToRemove = 3;

  template <class F>
  static void DeclareFields(F& f) {
    f("ThrowAudio", &ThrowableData::ThrowAudio);
    f("StartThrowAngle", &ThrowableData::StartThrowAngle);
    f("RotationTorque", &ThrowableData::RotationTorque);
    f("Rotation", &ThrowableData::Rotation);
    f("TimeToRemove", &ThrowableData::TimeToRemove);
  }
};

}  // namespace Brakkon
