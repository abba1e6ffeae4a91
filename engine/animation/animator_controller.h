#pragma once
// An animator controller: the parameters, layers, states, transitions and clips that drive
// the animators using it. Read from a content file (assets/Animations/*.json, format in
// assets/Animations/README.md) and shared, read-only, by every animator that names it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"

namespace engine {

class Resources;

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };

/// "a float", "an int", "a bool", "a trigger": for messages.
const char* ParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  /// Starting value (bools and triggers: 0 or 1).
  float defaultValue = 0;
};

/// If / IfNot test a bool or trigger; Greater / Less a float or int; Equals / NotEqual an int.
enum class ConditionMode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct TransitionCondition {
  ConditionMode mode = ConditionMode::If;
  int parameter = -1;  // index into AnimatorController::parameters
  float threshold = 0;
};

struct StateTransition {
  int destination = -1;  // state index in the same layer
  std::vector<TransitionCondition> conditions;
  /// With an exit time the transition waits until the source state's normalised time
  /// reaches `exitTime` (below 1: that point of every loop; 1 or more: once, and from then on).
  bool hasExitTime = false;
  float exitTime = 1;
  /// Cross-fade length in seconds of the layer's time; 0 switches at once.
  float duration = 0;
  /// Normalised time at which the destination starts.
  float offset = 0;
  /// Any-state transitions only: may restart the state that is already playing.
  bool canTransitionToSelf = false;
};

/// A node of a state's motion: a clip (clip >= 0), or a 1D blend tree whose children
/// (motions[firstChild .. firstChild + childCount)) are weighted by where `parameter` lies
/// between their thresholds. Children may be blend trees themselves.
struct MotionNode {
  int clip = -1;
  int parameter = -1;
  int firstChild = 0;
  int childCount = 0;
  float threshold = 0;  // this node's place in its parent blend tree
};

struct AnimatorState {
  std::string name;
  int motion = -1;  // index into AnimatorController::motions; -1 is an empty state
  float speed = 1;
  int speedParameter = -1;  // a float parameter multiplying the speed, or -1
  /// Normalised offset added to the state's time when sampling, from a float parameter.
  int cycleOffsetParameter = -1;
  float cycleOffset = 0;
  std::vector<StateTransition> transitions;
};

enum class LayerBlending : uint8_t { Override, Additive };

struct AnimatorLayer {
  std::string name;
  /// Weight at start. The first layer always counts fully, whatever its weight.
  float defaultWeight = 1;
  LayerBlending blending = LayerBlending::Override;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<StateTransition> anyStateTransitions;
  /// Bone channels (bone * kCurvePropertyCount + property) the layer's clips animate.
  std::vector<int> channels;
  /// The most clips one of its states blends at once (scratch sizing).
  int maxClipsPerState = 0;
};

class AnimatorController {
 public:
  /// Resource path or file name it was read from (for messages).
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<MotionNode> motions;
  std::vector<AnimatorLayer> layers;
  /// Every bone path any clip animates.
  std::vector<std::string> bones;
  /// Per bone channel: animated by some clip of some layer.
  std::vector<bool> animatedChannels;
  /// Every distinct event function name, indexed by ClipEvent::functionIndex.
  std::vector<std::string> eventFunctions;
  /// Per clip: curve index for each bone channel, -1 when the clip leaves it alone.
  std::vector<std::vector<int>> clipChannels;

  int FindParameter(std::string_view parameterName) const;
  int FindLayer(std::string_view layerName) const;
  int FindState(int layer, std::string_view stateName) const;
  int FindClip(std::string_view clipName) const;
  int ChannelCount() const { return static_cast<int>(bones.size()) * kCurvePropertyCount; }
};

/// The result of reading a controller: the controller, or every problem found, one per
/// line, each naming the file and the field ("Animations/Dummy.json: layers[0].states[2]
/// ('Bite').transitions[0].to: unknown state 'Chew'").
struct ControllerLoad {
  std::shared_ptr<const AnimatorController> controller;
  std::string error;
  bool Ok() const { return error.empty(); }
};

/// Reads a controller from the text of a content file named `fileName`.
ControllerLoad ParseAnimatorController(std::string_view text, const std::string& fileName);

/// Reads the controller at a resource path ("Animations/Dummy"), once per file: later calls
/// for the same file return the same shared controller.
ControllerLoad LoadAnimatorController(const Resources& resources, std::string_view resourcePath);

/// Forgets every controller read so far (for tools that reload content).
void ClearAnimatorControllerCache();

}  // namespace engine
