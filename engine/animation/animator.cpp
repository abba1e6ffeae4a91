/*
 * Plays an animator controller on a scene object and turns its layered states into bone
 * transforms. Callers set parameters or force states; Update then feeds a clock step to Evaluate,
 * which advances each layer, tests transitions, blends the playing clips over the rest pose,
 * writes the result to the bones and last calls the operations of passed events. Run-time data is
 * sized by Bind, which EnsureBound runs on first use or after a controller swap, so code that
 * indexes it must pass that check first. _clips, _layerPose and _coverage are scratch shared by
 * the steps of one evaluation.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/frame_timing.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

namespace detail {
// A null node or an empty path clears the field. Every error path returns before the field is
// written, so a failed load leaves the path and controller it had.
void LoadAnimatorControllerField(AnimatorControllerRef& field, const ContentNode& node,
                                 LoadContext& ctx) {
  if (node.IsNull()) {
    field = {};
    return;
  }
  auto path = node.AsString();
  if (!path) {
    ctx.Error("expected the resource path of an animator controller, found " + node.KindName());
    return;
  }
  if (path->empty()) {
    field = {};
    return;
  }
  if (!Resources::Exists()) {
    ctx.Error("no content folder to read animator controller '" + *path + "' from");
    return;
  }
  ControllerLoad load = LoadAnimatorController(Resources::Get(), *path);
  if (!load.Ok()) {
    ctx.Error("animator controller '" + *path + "' cannot be used:\n" + load.error);
    return;
  }
  field.path = *path;
  field.controller = std::move(load.controller);
}
}  // namespace detail

namespace {

enum Kind { kFloat, kInt, kBoolOrTrigger, kTrigger };

// The state name getters return a reference, so the answer for "no state" needs an object that
// outlives the call.
const std::string kNoName;

// Limits how often one event of a looping clip fires in a single advance, so a huge time step
// cannot flood the event list.
constexpr int kMaxEventLoopsPerFrame = 8;

Vec4 Add(const Vec4& a, const Vec4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
Vec4 Sub(const Vec4& a, const Vec4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
Vec4 Mul(const Vec4& a, float s) {
  return {a.x * s, a.y * s, a.z * s, a.w * s};
}
float Dot4(const Vec4& a, const Vec4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
Vec4 Lerp4(const Vec4& a, const Vec4& b, float t) {
  return Add(a, Mul(Sub(b, a), t));
}

// Weighted sums of rotations can cancel to almost nothing; those become the identity instead of
// being divided by a length near zero.
Vec4 NormalizedQuat(const Vec4& v) {
  const float len = std::sqrt(Dot4(v, v));
  return len < 1e-8f ? Vec4{0, 0, 0, 1} : Mul(v, 1.0f / len);
}

// The value that changes nothing on an additive layer. Scale is zero here, not one, because
// additive scales are differences that get added to the pose.
Vec4 Identity(int property) {
  return property == static_cast<int>(CurveProperty::Rotation) ? Vec4{0, 0, 0, 1} : Vec4{};
}

bool Fits(AnimatorParameterType t, int kind) {
  switch (kind) {
    case kFloat:
      return t == AnimatorParameterType::Float;
    case kInt:
      return t == AnimatorParameterType::Int;
    case kBoolOrTrigger:
      return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    case kTrigger:
      return t == AnimatorParameterType::Trigger;
  }
  return false;
}

const char* KindWanted(int kind) {
  switch (kind) {
    case kFloat:
      return "a float";
    case kInt:
      return "an int";
    case kBoolOrTrigger:
      return "a bool";
    default:
      return "a trigger";
  }
}

}  // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

// ---- Binding ----

void Animator::SetController(std::shared_ptr<const AnimatorController> newController,
                             std::string path) {
  controller.controller = std::move(newController);
  controller.path = std::move(path);
  // Binding waits until the next call that needs it, which then starts from the new controller's
  // default parameters, weights and states.
  Unbind();
}

void Animator::Unbind() {
  _bound.reset();
  // Pending events point into the clips of the bound controller, so they must not outlast the
  // binding.
  _events.clear();
}

// Compares controller pointers, so assigning the controller field directly is noticed as well. It
// is const because getters call it too, and a getter may therefore be what triggers the first
// Bind.
bool Animator::EnsureBound() const {
  if (_bound && _bound == controller.controller) return true;
  if (!controller.controller) return false;
  const_cast<Animator*>(this)->Bind();
  return true;
}

// Resets all playback to the controller's defaults and captures the rest pose from the transforms
// as they stand now.
void Animator::Bind() {
  _bound = controller.controller;
  const AnimatorController& c = *_bound;
  _values.assign(c.parameters.size(), {});
  for (size_t i = 0; i < c.parameters.size(); ++i) {
    // Both members are filled because the type decides later which one is read: a default of 2.7
    // gives f = 2.7 and i = 2. Ints, bools and triggers live in i.
    _values[i].f = c.parameters[i].defaultValue;
    _values[i].i = static_cast<int>(c.parameters[i].defaultValue);
  }
  _layers.assign(c.layers.size(), {});
  size_t maxClips = 1;
  for (size_t l = 0; l < c.layers.size(); ++l) {
    _layers[l].weight = c.layers[l].defaultWeight;
    _layers[l].current.state = c.layers[l].defaultState;
    maxClips = std::max(maxClips, static_cast<size_t>(c.layers[l].maxClipsPerState));
  }
  _clips.clear();
  // Reserved up front so that Flatten does not have to grow the list while frames are evaluated.
  _clips.reserve(maxClips + 1);
  size_t eventCount = 0;
  for (const AnimationClip& clip : c.clips)
    eventCount += clip.events.size();
  _events.clear();
  // Only a starting capacity, not a limit: 3 events in the controller reserve 3 * 4 + 8 = 20
  // slots.
  _events.reserve(eventCount * 4 + 8);

  // Bones and their rest pose.
  _bones.assign(c.bones.size(), {});
  const size_t channels = static_cast<size_t>(c.ChannelCount());
  // These arrays are indexed by channel, which is bone * kCurvePropertyCount + property. Bone 2
  // has its position at 6, rotation at 7 and scale at 8.
  _defaults.assign(channels, {});
  _pose.assign(channels, {});
  _layerPose.assign(channels, {});
  Transform& root = GetTransform();
  for (size_t b = 0; b < c.bones.size(); ++b) {
    Transform* t = c.bones[b].empty() ? &root : root.Find(c.bones[b]);
    if (!t) {
      WarnOnce("bone:" + c.bones[b],
               Log::Join("Animator on '", GetSceneObject().Path(), "': no bone '", c.bones[b],
                         "' below it (", c.name, "); its curves do nothing"));
    }
    // A missing bone keeps its slot with a null transform, so channel numbers still match the
    // controller; Evaluate skips it when writing.
    _bones[b].transform = t;
    const Vec3 p = t ? t->GetLocalPosition() : Vec3{};
    const Quat r = t ? t->GetLocalRotation() : Quat{};
    const Vec3 s = t ? t->GetLocalScale() : Vec3::One();
    _defaults[b * kCurvePropertyCount + 0] = {p.x, p.y, p.z, 0};
    _defaults[b * kCurvePropertyCount + 1] = ToVec4(r);
    _defaults[b * kCurvePropertyCount + 2] = {s.x, s.y, s.z, 0};
  }
  // Forces the rebuild below. The components may be unchanged since the last binding, but the
  // receiver ranges belong to the previous controller's function list.
  _eventsRevision = ~0u;
  RefreshReceivers();
}

// Binds again even when the controller is the same, so parameters and states are reset and the
// bones' present pose becomes the new rest pose.
void Animator::Rebind() {
  if (controller.controller) Bind();
}

// Rebuilds the table of who receives which event, or returns early if the revision, the component
// count and the last component's id are all unchanged. Evaluate calls it each time, so the usual
// case has to be cheap.
void Animator::RefreshReceivers() {
  const auto& components = GetSceneObject().Components();
  const ObjectId last = components.empty() ? ObjectId{} : components.back()->Id();
  if (_eventsRevision == AnimationEvents::Revision() && _componentCount == components.size() &&
      _lastComponent == last)
    return;
  _eventsRevision = AnimationEvents::Revision();
  _componentCount = components.size();
  _lastComponent = last;
  const auto& functions = _bound->eventFunctions;
  _receivers.clear();
  // The receivers of function f are the entries from _receiverStart[f] up to, not including,
  // _receiverStart[f + 1]. With two receivers for the first function and one for the second, the
  // starts are 0, 2, 3; the extra last element closes the final range.
  _receiverStart.assign(functions.size() + 1, 0);
  for (size_t f = 0; f < functions.size(); ++f) {
    _receiverStart[f] = static_cast<int>(_receivers.size());
    for (const auto& comp : components)
      if (const AnimationEventCall* call = AnimationEvents::Find(comp->GetType(), functions[f]))
        _receivers.push_back({Ref<Component>(comp.get()), call});
    if (static_cast<int>(_receivers.size()) == _receiverStart[f])
      WarnOnce("event:" + functions[f],
               Log::Join("Animator on '", GetSceneObject().Path(), "': clip event '", functions[f],
                         "' (", _bound->name,
                         ") has no receiver: no component of the object registered it"));
  }
  _receiverStart[functions.size()] = static_cast<int>(_receivers.size());
}

// Remembers keys per animator, and binding does not clear them, so a problem met every frame is
// logged a single time. A key has to name the problem and its subject, or different problems would
// silence each other.
void Animator::WarnOnce(const std::string& key, const std::string& message) const {
  if (std::find(_warned.begin(), _warned.end(), key) != _warned.end()) return;
  _warned.push_back(key);
  Log::Warning(message);
}

// ---- Parameters ----

int Animator::GetParameterId(std::string_view name) const {
  return controller.controller ? controller.controller->FindParameter(name) : -1;
}

// Turns a name into an id for the overloads that take ids. Each failure is reported here and gives
// -1, which those overloads then ignore without a second message.
int Animator::Parameter(std::string_view name, int kind) const {
  if (!EnsureBound()) {
    WarnOnce("nocontroller", Log::Join("Animator on '", GetSceneObject().Path(),
                                       "' has no controller; parameter '", name, "' is ignored"));
    return -1;
  }
  const int id = _bound->FindParameter(name);
  if (id < 0) {
    WarnOnce("param:" + std::string(name),
             Log::Join("Animator on '", GetSceneObject().Path(), "': no parameter '", name, "' in ",
                       _bound->name));
    return -1;
  }
  return CheckParameter(id, kind) ? id : -1;
}

// The gate before each access to _values by id. EnsureBound runs first because Bind sizes the
// array; an id out of range fails silently, while a wrong type is logged once.
bool Animator::CheckParameter(int id, int kind) const {
  if (!EnsureBound() || id < 0 || id >= static_cast<int>(_values.size())) return false;
  const AnimatorParameter& p = _bound->parameters[static_cast<size_t>(id)];
  if (Fits(p.type, kind)) return true;
  WarnOnce("type:" + p.name + KindWanted(kind),
           Log::Join("Animator on '", GetSceneObject().Path(), "': parameter '", p.name, "' is ",
                     ParameterTypeName(p.type), ", not ", KindWanted(kind)));
  return false;
}

// The named accessors search the parameters by name on each call. Code that runs often can keep
// the id from GetParameterId and use the id overloads.
void Animator::SetFloat(std::string_view name, float value) {
  SetFloat(Parameter(name, kFloat), value);
}
void Animator::SetFloat(int id, float value) {
  if (CheckParameter(id, kFloat)) _values[static_cast<size_t>(id)].f = value;
}
float Animator::GetFloat(std::string_view name) const {
  return GetFloat(Parameter(name, kFloat));
}
float Animator::GetFloat(int id) const {
  return CheckParameter(id, kFloat) ? _values[static_cast<size_t>(id)].f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
  SetInteger(Parameter(name, kInt), value);
}
void Animator::SetInteger(int id, int value) {
  if (CheckParameter(id, kInt)) _values[static_cast<size_t>(id)].i = value;
}
int Animator::GetInteger(std::string_view name) const {
  return GetInteger(Parameter(name, kInt));
}
int Animator::GetInteger(int id) const {
  return CheckParameter(id, kInt) ? _values[static_cast<size_t>(id)].i : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
  SetBool(Parameter(name, kBoolOrTrigger), value);
}
void Animator::SetBool(int id, bool value) {
  // Bools and triggers share the integer slot and this kind accepts both, so SetBool can also
  // raise or lower a trigger.
  if (CheckParameter(id, kBoolOrTrigger)) _values[static_cast<size_t>(id)].i = value ? 1 : 0;
}
bool Animator::GetBool(std::string_view name) const {
  return GetBool(Parameter(name, kBoolOrTrigger));
}
bool Animator::GetBool(int id) const {
  return CheckParameter(id, kBoolOrTrigger) && _values[static_cast<size_t>(id)].i != 0;
}
void Animator::SetTrigger(std::string_view name) {
  SetTrigger(Parameter(name, kTrigger));
}
void Animator::SetTrigger(int id) {
  // Stays set across frames until StartTransition takes a transition that tests it, or until it is
  // set back to 0.
  if (CheckParameter(id, kTrigger)) _values[static_cast<size_t>(id)].i = 1;
}
void Animator::ResetTrigger(std::string_view name) {
  ResetTrigger(Parameter(name, kTrigger));
}
void Animator::ResetTrigger(int id) {
  if (CheckParameter(id, kTrigger)) _values[static_cast<size_t>(id)].i = 0;
}

// ---- Layers and states ----

int Animator::GetLayerCount() const {
  return controller.controller ? static_cast<int>(controller.controller->layers.size()) : 0;
}

int Animator::GetLayerIndex(std::string_view name) const {
  return controller.controller ? controller.controller->FindLayer(name) : -1;
}

// Weights are kept in 0 to 1: 1.5 becomes 1, and NaN or infinity becomes 0. Layer 0 stores its
// weight too, but Evaluate plays that layer at full weight regardless.
void Animator::SetLayerWeight(int layer, float weight) {
  if (!EnsureBound() || layer < 0 || layer >= static_cast<int>(_layers.size())) {
    WarnOnce("layer:" + std::to_string(layer),
             Log::Join("Animator on '", GetSceneObject().Path(), "': no layer ", layer));
    return;
  }
  _layers[static_cast<size_t>(layer)].weight =
      std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

float Animator::GetLayerWeight(int layer) const {
  if (!EnsureBound() || layer < 0 || layer >= static_cast<int>(_layers.size())) return 0;
  return _layers[static_cast<size_t>(layer)].weight;
}

// The reference points into the bound controller, so copy the name if it must survive a controller
// change. During a fade this is the state being left.
const std::string& Animator::GetCurrentStateName(int layer) const {
  if (!EnsureBound() || layer < 0 || layer >= static_cast<int>(_layers.size())) return kNoName;
  const int s = _layers[static_cast<size_t>(layer)].current.state;
  return s < 0 ? kNoName
               : _bound->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

bool Animator::IsInState(int layer, std::string_view stateName) const {
  if (!EnsureBound() || layer < 0 || layer >= static_cast<int>(_layers.size())) return false;
  // Without the state test, a layer that is in no state would match an empty name.
  return _layers[static_cast<size_t>(layer)].current.state >= 0 &&
         GetCurrentStateName(layer) == stateName;
}

// Counts passes since the state's start and is not wrapped: 2.25 means a quarter into the third
// pass. The state's cycle offset is not included.
float Animator::GetNormalizedTime(int layer) const {
  if (!EnsureBound() || layer < 0 || layer >= static_cast<int>(_layers.size())) return 0;
  return static_cast<float>(_layers[static_cast<size_t>(layer)].current.time);
}

bool Animator::IsInTransition(int layer) const {
  if (!EnsureBound() || layer < 0 || layer >= static_cast<int>(_layers.size())) return false;
  return _layers[static_cast<size_t>(layer)].next.state >= 0;
}

const std::string& Animator::GetNextStateName(int layer) const {
  if (!IsInTransition(layer)) return kNoName;
  const int s = _layers[static_cast<size_t>(layer)].next.state;
  return _bound->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(s)].name;
}

// Cuts straight to the state and drops a fade under way. Setting previous equal to time makes the
// next advance measure its event window from normalizedTime.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  const int s = EnsureBound() ? _bound->FindState(layer, stateName) : -1;
  if (s < 0) {
    WarnOnce("play:" + std::string(stateName) + std::to_string(layer),
             Log::Join("Animator on '", GetSceneObject().Path(), "': no state '", stateName,
                       "' in layer ", layer, " to play"));
    return;
  }
  LayerRun& run = _layers[static_cast<size_t>(layer)];
  run.current = {};
  run.current.state = s;
  run.current.time = run.current.previous = normalizedTime;
  run.next = {};
}

void Animator::CrossFade(std::string_view stateName, float durationSeconds, int layer,
                         float normalizedTime) {
  // Written as a negated comparison so that a NaN duration also becomes a plain cut.
  if (!(durationSeconds > 0)) {
    Play(stateName, layer, normalizedTime);
    return;
  }
  const int s = EnsureBound() ? _bound->FindState(layer, stateName) : -1;
  if (s < 0) {
    Play(stateName, layer, normalizedTime);  // logs
    return;
  }
  // If A is halfway into a fade to B when C is requested, B takes over as the current state at its
  // present time and the fade from B to C starts at zero. A layer holds two states at most.
  LayerRun& run = _layers[static_cast<size_t>(layer)];
  if (run.next.state >= 0) run.current = run.next;  // a fade under way ends where it was going
  run.next = {};
  run.next.state = s;
  run.next.time = run.next.previous = normalizedTime;
  run.fadeElapsed = 0;
  run.fadeDuration = durationSeconds;
}

// ---- Evaluation ----

void Animator::Update() {
  TimedSection timed(FrameSection::Animation);
  const Clock& clock = GetEngine().GetClock();
  Evaluate(updateMode == AnimatorUpdateMode::UnscaledTime ? clock.UnscaledDeltaTime()
                                                          : clock.DeltaTime());
}

// Breaks a motion tree down to weighted clips, appended to _clips; callers clear the list first.
// The weights added sum to the weight passed in, because each blend splits its share between two
// neighbouring children at most.
void Animator::Flatten(int motion, float weight) {
  if (weight <= 0) return;
  if (motion < 0) {
    // Clip -1 stands for an empty motion. It is recorded so that its share counts in StateLength
    // and in the choice of the heaviest clip, while AccumulateState skips it.
    _clips.push_back({-1, weight});
    return;
  }
  const MotionNode& m = _bound->motions[static_cast<size_t>(motion)];
  if (m.clip >= 0 || m.childCount == 0) {
    _clips.push_back({m.clip, weight});
    return;
  }
  const float v = _values[static_cast<size_t>(m.parameter)].f;
  const auto child = [&](int i) -> const MotionNode& {
    return _bound->motions[static_cast<size_t>(m.firstChild + i)];
  };
  const int n = m.childCount;
  if (!(v > child(0).threshold)) {  // also NaN
    Flatten(m.firstChild, weight);
    return;
  }
  if (v >= child(n - 1).threshold) {
    Flatten(m.firstChild + n - 1, weight);
    return;
  }
  // The two tests above leave v strictly between the first and last thresholds, so child i + 1
  // exists. The loop stops with t0 <= v < t1, which keeps the division below away from zero even
  // when thresholds repeat.
  int i = 0;
  while (i + 1 < n && child(i + 1).threshold <= v)
    ++i;
  const float t0 = child(i).threshold, t1 = child(i + 1).threshold;
  // With thresholds 0, 2 and 6 and v = 3, i is 1 and u = (3 - 2) / (6 - 2) = 0.25, so child 1 gets
  // 0.75 of the weight and child 2 gets 0.25.
  const float u = (v - t0) / (t1 - t0);
  Flatten(m.firstChild + i, weight * (1 - u));
  Flatten(m.firstChild + i + 1, weight * u);
}

// Average clip length in seconds by blend weight: 0.75 of a 1 s clip and 0.25 of a 2 s clip give
// 1.25 s. An empty motion counts as one second, and the result is never zero, so callers may
// divide by it.
double Animator::StateLength(int layer, int state) {
  const AnimatorState& st =
      _bound->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  _clips.clear();
  Flatten(st.motion, 1);
  double length = 0, total = 0;
  for (const WeightedClip& wc : _clips) {
    length += wc.weight * (wc.clip >= 0 ? _bound->clips[static_cast<size_t>(wc.clip)].length : 1.0);
    total += wc.weight;
  }
  return total > 0 && length > 1e-6 ? length / total : 1.0;
}

// An offset in passes, added only when sampling and when collecting events. It is not part of
// play.time, so exit times are measured without it.
float Animator::StateOffset(int layer, int state) const {
  const AnimatorState& st =
      _bound->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  return st.cycleOffset + (st.cycleOffsetParameter >= 0
                               ? _values[static_cast<size_t>(st.cycleOffsetParameter)].f
                               : 0.0f);
}

// Moves one state forward in normalised time. A step of 0.1 s at speed 2 in a state 0.5 s long
// adds 0.1 * 2 / 0.5 = 0.4 passes.
void Animator::AdvanceState(int layer, StatePlay& play, float dt, bool collectEvents) {
  if (play.state < 0) return;
  const AnimatorState& st =
      _bound->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(play.state)];
  float rate = st.speed;
  if (st.speedParameter >= 0) rate *= _values[static_cast<size_t>(st.speedParameter)].f;
  const double length = StateLength(layer, play.state);  // leaves the state's clips in _clips
  // Set before the step, so a rate that is not finite leaves previous equal to time and the window
  // empty.
  play.previous = play.time;
  if (std::isfinite(rate)) play.time += dt * rate / length;
  // The first advance after entry has a closed window, so an event or exit time exactly at the
  // starting point is not missed. Later windows exclude their start, which the advance before
  // already covered.
  play.windowInclusive = play.entered;
  play.entered = false;
  if (!collectEvents || _clips.empty()) return;
  // Events come from the clip that weighs most in the state's blend.
  const WeightedClip* top = &_clips.front();
  // The strict comparison keeps the earlier clip when weights are equal.
  for (const WeightedClip& wc : _clips)
    if (wc.weight > top->weight) top = &wc;
  if (top->clip >= 0) CollectEvents(layer, play, top->clip);
}

// Queues the clip's events that lie in the stretch of time just passed. Consecutive windows share
// an end point but count it once, so an event on the boundary fires a single time. The calls
// themselves are made later, by Evaluate.
void Animator::CollectEvents(int layer, const StatePlay& play, int clipIndex) {
  const AnimationClip& clip = _bound->clips[static_cast<size_t>(clipIndex)];
  if (clip.events.empty()) return;
  const double offset = StateOffset(layer, play.state);
  // Playback may run backwards, so the window is ordered here and the direction is looked at again
  // when sorting.
  double lo = std::min(play.previous, play.time) + offset;
  double hi = std::max(play.previous, play.time) + offset;
  const bool inclusive = play.windowInclusive;
  if (hi == lo && !inclusive) return;
  // Past its end a clip that does not loop has an empty window. An event at 1 fires in (0.9, 1.2],
  // clamped to (0.9, 1], but not in the next one, clamped to (1, 1].
  if (!clip.loop) {
    lo = std::clamp(lo, 0.0, 1.0);
    hi = std::clamp(hi, 0.0, 1.0);
  }
  // Marks where this clip's events begin, so the sort leaves alone those queued by earlier states
  // and layers.
  const size_t start = _events.size();
  for (const ClipEvent& e : clip.events) {
    const double at = e.time / clip.length;
    if (clip.loop) {
      // Loops k in which at + k lies in the window (lo, hi], or [lo, hi] on entry.
      double first = std::ceil(lo - at);
      // For an event at 0.25 and the window (0.9, 2.3], first is 1 and last is 2, giving hits at
      // 1.25 and 2.25. If lo were exactly 1.25, this step would move first on to 2.
      if (!inclusive && first + at <= lo) first += 1;
      const double last = std::min(std::floor(hi - at), first + (kMaxEventLoopsPerFrame - 1));
      for (double k = first; k <= last; k += 1)
        _events.push_back({&e, at + k, clipIndex, play.state, layer});
    } else if ((inclusive ? at >= lo : at > lo) && at <= hi) {
      _events.push_back({&e, at, clipIndex, play.state, layer});
    }
  }
  // In the order the clip passes them (a window may wrap past the end of a loop).
  const bool backwards = play.time < play.previous;
  std::sort(_events.begin() + static_cast<std::ptrdiff_t>(start), _events.end(),
            [backwards](const PendingEvent& a, const PendingEvent& b) {
              if (a.when != b.when) return backwards ? a.when > b.when : a.when < b.when;
              // Both pointers lead into one clip's event list, so events at the same moment keep
              // their order in that list.
              return a.event < b.event;
            });
}

// All conditions must hold, so a transition without conditions passes at once. Equals and NotEqual
// compare the integer slot with the rounded threshold: 2.6 is treated as 3.
bool Animator::ConditionsHold(const StateTransition& t) const {
  for (const TransitionCondition& c : t.conditions) {
    const Value& v = _values[static_cast<size_t>(c.parameter)];
    const bool isFloat =
        _bound->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Float;
    const float number = isFloat ? v.f : static_cast<float>(v.i);
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If:
        ok = v.i != 0;
        break;
      case ConditionMode::IfNot:
        ok = v.i == 0;
        break;
      case ConditionMode::Greater:
        ok = number > c.threshold;
        break;
      case ConditionMode::Less:
        ok = number < c.threshold;
        break;
      case ConditionMode::Equals:
        ok = v.i == static_cast<int>(std::lround(c.threshold));
        break;
      case ConditionMode::NotEqual:
        ok = v.i != static_cast<int>(std::lround(c.threshold));
        break;
    }
    if (!ok) return false;
  }
  return true;
}

bool Animator::ExitTimeReached(const StateTransition& t, const StatePlay& play) const {
  if (!t.hasExitTime) return true;
  // From 1 upwards the exit time is a total number of passes and stays reached once it is passed:
  // 1.5 holds from the middle of the second pass onwards.
  if (t.exitTime >= 1) return play.time >= t.exitTime;
  // Below 1: the point exitTime of any loop, crossed during the last advance.
  const double lo = play.previous, hi = play.time;
  // With exitTime 0.75 and the window (1.6, 1.8], first is 1 and the point 1.75 lies inside, so it
  // is reached. In the next window it no longer is, and conditions that turn true later wait for
  // the following pass.
  double first = std::ceil(lo - t.exitTime);
  if (first < 0) first = 0;
  if (!play.windowInclusive && first + t.exitTime <= lo) first += 1;
  // Time that stands still or runs backwards does not cross the point; the one exception is
  // standing exactly on it during the entry window.
  return first + t.exitTime <= hi && (hi > lo || play.windowInclusive);
}

// Takes the first transition that passes, trying the any-state list before the current state's
// own, so list order is priority. At most one starts per call, which also keeps instant
// transitions from chaining endlessly within a frame.
void Animator::CheckTransitions(int layer) {
  LayerRun& run = _layers[static_cast<size_t>(layer)];
  const AnimatorLayer& def = _bound->layers[static_cast<size_t>(layer)];
  for (const StateTransition& t : def.anyStateTransitions) {
    if (t.destination == run.current.state && !t.canTransitionToSelf) continue;
    if (ConditionsHold(t) && ExitTimeReached(t, run.current)) {
      StartTransition(layer, t);
      return;
    }
  }
  // A layer in no state can still be brought into one by the any-state list above, but has no
  // transitions of its own.
  if (run.current.state < 0) return;
  for (const StateTransition& t : def.states[static_cast<size_t>(run.current.state)].transitions) {
    if (ExitTimeReached(t, run.current) && ConditionsHold(t)) {
      StartTransition(layer, t);
      return;
    }
  }
}

void Animator::StartTransition(int layer, const StateTransition& t) {
  // Only triggers named by this transition are cleared; others stay set for a later one. This
  // happens as the fade starts, not when it ends.
  for (const TransitionCondition& c : t.conditions)
    if (_bound->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
      _values[static_cast<size_t>(c.parameter)].i = 0;  // a trigger is used up by its transition
  LayerRun& run = _layers[static_cast<size_t>(layer)];
  StatePlay start;
  start.state = t.destination;
  start.time = start.previous = t.offset;
  if (t.duration <= 0) {
    run.current = start;
    run.next = {};
  } else {
    run.next = start;
    run.fadeElapsed = 0;
    run.fadeDuration = t.duration;
  }
}

// While fading, both states advance and both may raise events. The fade uses the size of dt, so it
// also completes when playing backwards.
void Animator::AdvanceLayer(int layer, float dt, bool collectEvents) {
  LayerRun& run = _layers[static_cast<size_t>(layer)];
  if (run.next.state >= 0) {
    AdvanceState(layer, run.current, dt, collectEvents);
    AdvanceState(layer, run.next, dt, collectEvents);
    run.fadeElapsed += std::fabs(dt);
    if (run.fadeElapsed >= run.fadeDuration) {
      run.current = run.next;
      run.next = {};
    }
  } else {
    AdvanceState(layer, run.current, dt, collectEvents);
  }
  // Transitions wait until a fade is over, but are tested in the very step that ends it. A state
  // started here is first advanced by the next Evaluate.
  if (run.next.state < 0) CheckTransitions(layer);
}

// Adds one state's clips to _layerPose, scaled by weight, and their weights to _coverage. The
// caller clears both before the first state of a layer, since the two sides of a fade add up in
// them.
void Animator::AccumulateState(int layer, const StatePlay& play, float weight) {
  if (play.state < 0 || weight <= 0) return;
  const AnimatorLayer& def = _bound->layers[static_cast<size_t>(layer)];
  const bool additive = def.blending == LayerBlending::Additive;
  const AnimatorState& st = def.states[static_cast<size_t>(play.state)];
  const double offset = StateOffset(layer, play.state);
  _clips.clear();
  Flatten(st.motion, weight);
  for (const WeightedClip& wc : _clips) {
    if (wc.clip < 0) continue;  // an empty state lets the layers below show through
    _coverage += wc.weight;
    const AnimationClip* clip =
        wc.clip >= 0 ? &_bound->clips[static_cast<size_t>(wc.clip)] : nullptr;
    const std::vector<int>* curveOf =
        clip ? &_bound->clipChannels[static_cast<size_t>(wc.clip)] : nullptr;
    const float time = clip ? clip->TimeAt(play.time + offset) : 0;
    for (int ch : def.channels) {
      const int property = ch % kCurvePropertyCount;
      const int curve = curveOf ? (*curveOf)[static_cast<size_t>(ch)] : -1;
      Vec4 value;
      // A channel of the layer that this clip does not drive still contributes: the rest pose when
      // overriding, no change when additive. Otherwise the other clips of the blend would count
      // too much there.
      if (curve < 0) {
        value = additive ? Identity(property) : _defaults[static_cast<size_t>(ch)];
      } else {
        const TransformCurve& c = clip->curves[static_cast<size_t>(curve)];
        value = c.Evaluate(time);
        if (additive) {
          // Change from the clip's first frame.
          const Vec4 first = c.Evaluate(0);
          // The turn from the first frame, in that frame's own axes: from 10 degrees to 30 degrees
          // about one axis leaves 20. Evaluate multiplies it onto the right of the pose to match.
          if (property == static_cast<int>(CurveProperty::Rotation))
            value = ToVec4(ToQuat(first).Inverse() * ToQuat(value));
          else
            value = Sub(value, first);
        }
      }
      Vec4& acc = _layerPose[static_cast<size_t>(ch)];
      // A quaternion and its negative mean the same rotation but would cancel in a sum. The
      // accumulator starts at zero, so the first value is taken with its own sign.
      if (property == static_cast<int>(CurveProperty::Rotation) && Dot4(acc, value) < 0)
        value = Mul(value, -1);  // the same rotation, on the accumulated side
      acc = Add(acc, Mul(value, wc.weight));
    }
  }
}

void Animator::Evaluate(float seconds) {
  // An operation called by an event may call back into this method; such a call does nothing, as
  // the event list is still being walked.
  if (_dispatching || !EnsureBound()) return;
  std::shared_ptr<const AnimatorController> keep = _bound;  // events may swap the controller
  const AnimatorController& c = *keep;
  RefreshReceivers();
  // Negative speeds are allowed and play backwards. A product that is not finite counts as no
  // time, so it cannot spoil the stored state times.
  const float dt = std::isfinite(seconds * speed) ? seconds * speed : 0.0f;
  _events.clear();
  // Each evaluation starts from the rest pose rather than last frame's result, so additive layers
  // do not pile up over time.
  for (size_t ch = 0; ch < _pose.size(); ++ch)
    _pose[ch] = _defaults[ch];

  for (size_t l = 0; l < c.layers.size(); ++l) {
    const int layer = static_cast<int>(l);
    const AnimatorLayer& def = c.layers[l];
    LayerRun& run = _layers[l];
    const float weight = l == 0 ? 1.0f : run.weight;
    // Layers with zero weight still advance and take transitions, using up triggers as they do, so
    // they are in the right state when faded in. They only raise no events.
    AdvanceLayer(layer, dt, weight > 0);
    if (weight <= 0 || def.channels.empty()) continue;

    for (int ch : def.channels)
      _layerPose[static_cast<size_t>(ch)] = {};
    _coverage = 0;
    float fade = 0;
    if (run.next.state >= 0)
      fade = run.fadeDuration > 0 ? std::clamp(run.fadeElapsed / run.fadeDuration, 0.0f, 1.0f) : 1;
    // A fade 0.1 s into 0.4 s gives weights 0.75 and 0.25. Without a fade the second call returns
    // at once, because there is no next state.
    AccumulateState(layer, run.current, 1 - fade);
    AccumulateState(layer, run.next, fade);

    // Only empty states played here, so the layers below stay as they are; this also guards the
    // division by _coverage.
    if (_coverage <= 1e-6f) continue;
    const bool additive = def.blending == LayerBlending::Additive;
    // Override: the playing clips' average pose, applied as far as clips (not empty states)
    // fill the layer. Additive: the weighted sum of the clips' changes.
    const float blend = additive ? weight : weight * std::min(_coverage, 1.0f);
    // When an empty state is a quarter into fading to a clip, the sum holds 0.25 of the clip.
    // Dividing by the coverage restores the full value, and blend then applies it at a quarter of
    // the layer's weight.
    const float norm = additive ? 1.0f : 1.0f / _coverage;
    for (int ch : def.channels) {
      const int property = ch % kCurvePropertyCount;
      Vec4& pose = _pose[static_cast<size_t>(ch)];
      const Vec4 value = Mul(_layerPose[static_cast<size_t>(ch)], norm);
      if (property == static_cast<int>(CurveProperty::Rotation)) {
        const Quat q = ToQuat(NormalizedQuat(value));
        if (additive)
          pose = ToVec4((ToQuat(pose) * Quat::Slerp(Quat::Identity(), q, blend)).Normalized());
        else
          pose = ToVec4(Quat::Slerp(ToQuat(pose), q, blend).Normalized());
      } else {
        pose = additive ? Add(pose, Mul(value, blend)) : Lerp4(pose, value, blend);
      }
    }
  }

  // Write the animated channels.
  for (size_t b = 0; b < _bones.size(); ++b) {
    Transform* t = _bones[b].transform.Get();
    if (!t) continue;
    const size_t base = b * kCurvePropertyCount;
    // Channels without this flag are never written, so values that other code sets on them
    // survive. Equal values skip the setter as well, leaving a still pose untouched.
    if (c.animatedChannels[base + 0]) {
      const Vec4& p = _pose[base + 0];
      const Vec3 v{p.x, p.y, p.z};
      if (!(t->GetLocalPosition() == v)) t->SetLocalPosition(v);
    }
    if (c.animatedChannels[base + 1]) {
      const Quat q = ToQuat(_pose[base + 1]);
      if (!(t->GetLocalRotation() == q)) t->SetLocalRotation(q);
    }
    if (c.animatedChannels[base + 2]) {
      const Vec4& s = _pose[base + 2];
      const Vec3 v{s.x, s.y, s.z};
      if (!(t->GetLocalScale() == v)) t->SetLocalScale(v);
    }
  }

  // Clip events, after the pose is written so that their operations see it.
  if (_events.empty()) return;
  _dispatching = true;
  // Lets the loop notice that an operation has destroyed this animator before it touches a member
  // again.
  const Ref<Animator> self(this);
  for (size_t i = 0; i < _events.size(); ++i) {
    // Copied because an operation that rebinds empties _events. The event it points to stays alive
    // through keep, and the loop then ends as the size is read anew on each pass.
    const PendingEvent pending = _events[i];
    const ClipEvent& e = *pending.event;
    if (e.functionIndex < 0 || static_cast<size_t>(e.functionIndex) + 1 >= _receiverStart.size())
      continue;
    AnimationEventArgs args;
    args.function = e.function;
    args.stringParameter = e.stringParameter;
    args.floatParameter = e.floatParameter;
    args.intParameter = e.intParameter;
    // The names in args are views into the controller, so an operation that wants to store them
    // should copy the text.
    args.clip = c.clips[static_cast<size_t>(pending.clip)].name;
    args.state = c.layers[static_cast<size_t>(pending.layer)]
                     .states[static_cast<size_t>(pending.state)]
                     .name;
    args.layer = pending.layer;
    const int from = _receiverStart[static_cast<size_t>(e.functionIndex)];
    const int to = _receiverStart[static_cast<size_t>(e.functionIndex) + 1];
    for (int r = from; r < to; ++r) {
      const Receiver receiver = _receivers[static_cast<size_t>(r)];
      Component* target = receiver.component.Get();
      // Tested just before each call, since an operation called earlier in this loop may have
      // destroyed or disabled the component.
      if (target && target->IsActiveAndEnabled()) (*receiver.call)(*target, args);
      // An operation may destroy this object, disable the animator or change its controller.
      if (!self || _bound != keep) {
        // After destruction not even the flag may be written. After a controller change the
        // remaining events and receiver ranges belong to the old controller, so they are dropped.
        if (self) _dispatching = false;
        return;
      }
    }
  }
  _dispatching = false;
  _events.clear();
}

}  // namespace engine
