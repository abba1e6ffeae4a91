#pragma once
// Audio clips as component fields in content files: a clip is written as the name of a sound
// of the running AudioSystem's library, e.g. "_woodSound": "wood" (assets/Audio/wood.json).
// null or "" leaves the field empty. A sound is an optional part of content: a name the
// library does not have leaves the field empty too (silence), with one warning per name.

#include "engine/audio/audio_clip.h"
#include "engine/core/fields.h"

namespace engine {

namespace audio_detail {
/// The clip of that name in the current AudioSystem's library (nullptr if none), or an
/// explanation in `error`.
AudioClipHandle FindClipForContent(const std::string& name, std::string& error);
/// Logs `why` as a warning the first time a sound of this name is missing.
void WarnOnceOfMissingSound(const std::string& name, const std::string& why);
}  // namespace audio_detail

template <>
struct FieldCodec<AudioClipHandle> {
  static void Load(AudioClipHandle& f, const ContentNode& n, LoadContext& ctx) {
    if (n.IsNull()) {
      f.reset();
      return;
    }
    const auto name = n.AsString();
    if (!name) {
      ctx.Error("expected the name of a sound, found " + n.KindName());
      return;
    }
    if (name->empty()) {
      f.reset();
      return;
    }
    std::string error;
    AudioClipHandle clip = audio_detail::FindClipForContent(*name, error);
    if (!clip) audio_detail::WarnOnceOfMissingSound(*name, error);
    f = std::move(clip);
  }
  static void Copy(AudioClipHandle& d, const AudioClipHandle& s, const CopyContext&) { d = s; }
  static std::string Describe(const AudioClipHandle& f) {
    return f ? "\"" + f->Name() + "\"" : "none";
  }
};

}  // namespace engine
