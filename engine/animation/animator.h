#pragma once
// The animator: plays an animator controller on the bones below its scene object.
//
// Each frame (in its Update) it advances every layer's state by the frame time, takes the
// transitions whose conditions hold, samples the playing clips, blends the layers and writes
// the bones' local position, rotation and scale, then calls the clip events reached this
// frame. Only the bone channels some clip animates are written; a disabled animator writes
// nothing and its bones stay where they are (a ragdoll relies on this). Parameters and
// states keep their values while it is disabled.
//
// Conventions:
// - The current state of a layer is the one playing; during a cross-fade it is still the
//   source state until the fade ends (GetNextStateName names the destination).
// - A trigger stays set until a transition that tests it is taken (which resets it) or until
//   ResetTrigger; SetBool(name, false) also clears a trigger.
// - The first layer always counts fully. Later layers blend by their weight: override layers
//   pull the channels they animate towards their own pose; additive layers add their clips'
//   change from each clip's first frame.
// - Clip events call operations registered with AnimationEvents on the active and enabled
//   components of this object.
// - Nothing allocates per frame once bound, except when the object's components change.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_events.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

class Transform;

/// A controller named in a content file by its resource path ("Animations/Dummy").
struct AnimatorControllerRef {
  std::string path;
  std::shared_ptr<const AnimatorController> controller;
};

namespace detail {
void LoadAnimatorControllerField(AnimatorControllerRef& field, const ContentNode& node,
                                 LoadContext& ctx);
}

template <>
struct FieldCodec<AnimatorControllerRef> {
  static void Load(AnimatorControllerRef& f, const ContentNode& n, LoadContext& ctx) {
    detail::LoadAnimatorControllerField(f, n, ctx);
  }
  static void Copy(AnimatorControllerRef& d, const AnimatorControllerRef& s, const CopyContext&) {
    d = s;
  }
  static std::string Describe(const AnimatorControllerRef& f) {
    return f.controller ? "\"" + f.path + "\"" : "null";
  }
};

enum class AnimatorUpdateMode : uint8_t {
  Normal,        // game time: slowed by the time scale, stopped at 0
  UnscaledTime,  // real time, whatever the time scale (interfaces)
};

template <>
struct EnumNames<AnimatorUpdateMode> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 2> kNames{"Normal", "UnscaledTime"};
  static constexpr std::array<AnimatorUpdateMode, 2> kValues{AnimatorUpdateMode::Normal,
                                                             AnimatorUpdateMode::UnscaledTime};
};

class Animator final : public Component {
  BRAKKON_COMPONENT(Animator)

 public:
  /// Content field "controller": the resource path of the controller file.
  AnimatorControllerRef controller;
  /// Multiplies the frame time of every layer.
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  template <class F>
  static void DeclareFields(F& f) {
    f("controller", &Animator::controller);
    f("speed", &Animator::speed);
    f("updateMode", &Animator::updateMode);
  }

  Animator();
  ~Animator() override;

  /// Uses another controller (or none); parameters, states and bones start afresh.
  void SetController(std::shared_ptr<const AnimatorController> newController,
                     std::string path = {});
  const AnimatorController* GetController() const { return controller.controller.get(); }

  // ---- Parameters ----
  // Unknown names and wrong types are logged once per animator and change nothing.

  /// Index of a parameter for the id overloads below (cheaper than names), or -1.
  int GetParameterId(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;
  /// Also sets or clears a trigger.
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  /// Also reads whether a trigger is set.
  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);

  // ---- Layers and states ----

  int GetLayerCount() const;
  /// Index of a layer by name, or -1.
  int GetLayerIndex(std::string_view name) const;
  /// Weight in [0, 1]; the first layer counts fully whatever its weight.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;

  /// Name of the state playing on a layer ("" without a controller or for a bad layer).
  const std::string& GetCurrentStateName(int layer) const;
  bool IsInState(int layer, std::string_view stateName) const;
  /// Time of the current state in passes of its motion (1.5 = halfway through the second loop).
  float GetNormalizedTime(int layer) const;
  bool IsInTransition(int layer) const;
  /// Destination of the cross-fade under way, or "".
  const std::string& GetNextStateName(int layer) const;

  /// Jumps to a state at once (no fade), at a normalised time. Logged and ignored for an
  /// unknown state or layer.
  void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
  /// Cross-fades to a state over `durationSeconds`.
  void CrossFade(std::string_view stateName, float durationSeconds, int layer = 0,
                 float normalizedTime = 0);

  /// Finds the bones again, takes their current local values as the rest pose, and resets
  /// parameters, weights and states to the controller's defaults.
  void Rebind();

  /// Advances every layer by `seconds` (times `speed`), takes transitions, writes the bones
  /// and calls the clip events reached. Update calls it with the frame time of `updateMode`;
  /// tools and tests may call it directly (0 re-applies the current pose). Ignored when
  /// called from inside a clip event.
  void Evaluate(float seconds);

  void Update() override;

 private:
  struct StatePlay {
    int state = -1;
    double time = 0;  // normalised
    double previous = 0;
    bool entered = true;          // the next window includes its start
    bool windowInclusive = true;  // the last window included its start
  };
  struct LayerRun {
    StatePlay current, next;
    float weight = 1;
    float fadeElapsed = 0, fadeDuration = 0;
  };
  struct Bone {
    Ref<Transform> transform;
  };
  struct WeightedClip {
    int clip;
    float weight;
  };
  struct Receiver {
    Ref<Component> component;
    const AnimationEventCall* call;
  };
  struct PendingEvent {
    const ClipEvent* event;
    double when;  // normalised clip time it was passed at, for ordering
    int clip;
    int state;
    int layer;
  };
  struct Value {
    float f = 0;
    int i = 0;
  };

  bool EnsureBound() const;
  void Bind();
  void Unbind();
  void RefreshReceivers();
  int Parameter(std::string_view name, int kind) const;
  bool CheckParameter(int id, int kind) const;
  void WarnOnce(const std::string& key, const std::string& message) const;

  void AdvanceLayer(int layer, float dt, bool collectEvents);
  void AdvanceState(int layer, StatePlay& play, float dt, bool collectEvents);
  bool ConditionsHold(const StateTransition& t) const;
  bool ExitTimeReached(const StateTransition& t, const StatePlay& play) const;
  void CheckTransitions(int layer);
  void StartTransition(int layer, const StateTransition& t);
  void Flatten(int motion, float weight);
  double StateLength(int layer, int state);
  float StateOffset(int layer, int state) const;
  void AccumulateState(int layer, const StatePlay& play, float weight);
  void CollectEvents(int layer, const StatePlay& play, int clip);

  // All mutable so that the const getters can bind lazily on first use.
  mutable std::shared_ptr<const AnimatorController> _bound;
  mutable std::vector<Value> _values;
  mutable std::vector<LayerRun> _layers;
  mutable std::vector<Bone> _bones;
  mutable std::vector<Vec4> _defaults;  // rest pose per bone channel
  mutable std::vector<Vec4> _pose;
  mutable std::vector<Vec4> _layerPose;
  mutable std::vector<WeightedClip> _clips;
  float _coverage = 0;  // weight of the clips (not empty states) in the layer being blended
  mutable std::vector<PendingEvent> _events;
  mutable std::vector<Receiver> _receivers;
  mutable std::vector<int> _receiverStart;  // per event function, plus one past the end
  mutable size_t _componentCount = 0;
  mutable ObjectId _lastComponent;
  mutable unsigned _eventsRevision = ~0u;
  mutable std::vector<std::string> _warned;
  bool _dispatching = false;
};

}  // namespace engine
