/*
 * Turns the JSON text of an animator controller into a checked AnimatorController and hands out
 * shared, cached copies by resource path. LoadAnimatorController resolves the path, looks in the
 * cache, and on a miss sends the text through ParseAnimatorController, where a Parser fills the
 * controller section by section. Names in the text become indices into the controller's vectors,
 * so parameters and clips have to be read before the layers that refer to them. The parser keeps
 * going after a problem and gathers messages, each with the field path it was found at. Derived
 * tables are built once the whole document has passed without a message, and a controller with any
 * message is never returned or cached.
 */
#include "engine/animation/animator_controller.h"
#include "engine/core/json_document.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/content/resources.h"

namespace engine {

// The article is part of the text because ParameterRef puts it straight into a sentence, as in
// "parameter 'Speed' is a float, which does not fit here".
const char* ParameterTypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "a float";
    case AnimatorParameterType::Int:
      return "an int";
    case AnimatorParameterType::Bool:
      return "a bool";
    case AnimatorParameterType::Trigger:
      return "a trigger";
  }
  // Reached only for a value outside the four enumerators; the switch has no default label, so a
  // compiler can warn when a new type is not handled.
  return "?";
}

// A linear search that gives the first match. The parser stores the returned index in states,
// blend trees and conditions, so the order of `parameters` must not change once anything refers to
// it.
int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

// Returns -1 for an unknown name. ParseLayers also uses this to detect a repeated name, calling it
// before the new layer is added so that the layer does not find itself.
int AnimatorController::FindLayer(std::string_view layerName) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(int layer, std::string_view stateName) const {
  // The layer index is checked here, so a bad index gives the same -1 as an unknown state name
  // instead of reading outside the vector.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// During parsing this finds only clips that passed ParseClip. A state naming a clip that was
// dropped for its own errors therefore also gets an "unknown clip" message.
int AnimatorController::FindClip(std::string_view clipName) const {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == clipName) return static_cast<int>(i);
  return -1;
}

namespace {

using Json = nlohmann::json;

// Caps the report for a badly broken file. Once it is reached the error count stops growing, which
// matters to code that compares counts taken before and after a step.
constexpr size_t kMaxErrors = 50;

std::string Quote(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// Names the JSON type with its article for "expected ..., found ..." messages. The three numeric
// storage types all read as "a number"; the default covers the library's binary and discarded
// values.
std::string KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a bool";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unreadable value";
  }
}

// Reads one controller file, collecting every problem with the field path where it was found.
class Parser {
 public:
  // Keeps a reference to the controller it fills, so the controller must outlive the parser.
  Parser(std::string file, AnimatorController& out) : _file(std::move(file)), _c(out) {}

  const std::vector<std::string>& Errors() const { return _errors; }

  // Builds "file: path: message" from the scopes open at the time of the call, for example
  // "dummy.json: layers[0].weight: a layer weight lies between 0 and 1". With no scope open the
  // path part is left out. Messages past the cap are dropped silently.
  void Error(std::string_view message) {
    if (_errors.size() >= kMaxErrors) return;
    std::string line = _file;
    if (!_path.empty()) line += ": " + _path;
    line += ": ";
    line += message;
    _errors.push_back(std::move(line));
  }

  // A nested field for messages: Scope s(*this, "layers[0]");
  class Scope {
   public:
    // Remembers the path length, then appends the segment, with a dot unless it is an index.
    // "layers" followed by "[0]" and "states" gives "layers[0].states". The segment must not be
    // empty, since its first character is read; it is copied at once, so passing a temporary
    // string is fine.
    Scope(Parser& p, std::string_view segment) : _p(p), _mark(p._path.size()) {
      if (!p._path.empty() && segment.front() != '[') p._path += '.';
      p._path += segment;
    }
    // Cuts the path back to the remembered length. This works because scopes are locals that end
    // in reverse order; copying is disabled since a second destructor could cut the path at the
    // wrong time.
    ~Scope() { _p._path.resize(_mark); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Parser& _p;
    size_t _mark;
  };

  // Parameters and clips come first because ParameterRef and FindClip look names up in what has
  // been stored so far. Both sections may be absent; 'layers' may not.
  void Parse(const Json& root) {
    if (!root.is_object()) {
      Error("an animator controller is a JSON object, found " + KindOf(root));
      return;
    }
    CheckKeys(root, {"parameters", "clips", "layers"});
    if (auto* p = Member(root, "parameters")) ParseParameters(*p);
    if (auto* c = Member(root, "clips")) ParseClips(*c);
    const Json* layers = Member(root, "layers");
    if (!layers) {
      Error("'layers' is missing: a controller needs at least one layer");
      return;
    }
    ParseLayers(*layers);
    // Finish uses stored indices without checking for failed lookups, so it must run only when no
    // message was recorded.
    if (_errors.empty()) Finish();
  }

 private:
  // The pointer refers into the parsed document and stays valid only as long as that document
  // lives unchanged. Null means the key is absent; a key present with the value null gives a
  // non-null pointer.
  const Json* Member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  // Reports misspelt keys that would otherwise be ignored without notice. `obj` must be an object,
  // because key() is only valid on object iterators; callers test this first.
  void CheckKeys(const Json& obj, std::initializer_list<std::string_view> allowed) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& key = it.key();
      // A "comment" key is accepted in every object checked here, since JSON has no comment syntax
      // of its own.
      if (key == "comment") continue;
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        std::string list;
        for (std::string_view a : allowed)
          list += (list.empty() ? "" : ", ") + std::string(a);
        Error("unknown key " + Quote(key) + " (known here: " + list + ")");
      }
    }
  }

  // Returns true only when `out` was written. An absent or unusable value leaves `out` as it was,
  // so the default in the target struct stands. False alone does not tell the two cases apart; the
  // second one has recorded an error.
  bool ReadNumber(const Json& obj, const char* key, float& out, bool required = false) {
    const Json* v = Member(obj, key);
    if (!v) {
      if (required) Error(std::string("'") + key + "' is missing");
      return false;
    }
    // Opened after the missing-key test, so "'x' is missing" is reported at the parent object and
    // a wrong value is reported at the field itself.
    Scope s(*this, key);
    if (!v->is_number()) {
      Error("expected a number, found " + KindOf(*v));
      return false;
    }
    const double d = v->get<double>();
    if (!std::isfinite(d)) {
      Error("the number is not finite");
      return false;
    }
    out = static_cast<float>(d);
    return true;
  }

  bool ReadBool(const Json& obj, const char* key, bool& out) {
    const Json* v = Member(obj, key);
    if (!v) return false;
    Scope s(*this, key);
    if (!v->is_boolean()) {
      Error("expected true or false, found " + KindOf(*v));
      return false;
    }
    out = v->get<bool>();
    return true;
  }

  bool ReadString(const Json& obj, const char* key, std::string& out, bool required = false) {
    const Json* v = Member(obj, key);
    if (!v) {
      if (required) Error(std::string("'") + key + "' is missing");
      return false;
    }
    Scope s(*this, key);
    if (!v->is_string()) {
      Error("expected a string, found " + KindOf(*v));
      return false;
    }
    out = v->get<std::string>();
    return true;
  }

  // Null means either absent or of the wrong type, and only the latter is reported here. An empty
  // array comes back non-null, so callers that need entries must check for that themselves.
  const Json* ReadArray(const Json& obj, const char* key) {
    const Json* v = Member(obj, key);
    if (!v) return nullptr;
    if (!v->is_array()) {
      Scope s(*this, key);
      Error("expected an array, found " + KindOf(*v));
      return nullptr;
    }
    return v;
  }

  // A parameter by name, of one of the allowed types; -1 (and an error) otherwise.
  static unsigned Bit(AnimatorParameterType t) { return 1u << static_cast<unsigned>(t); }

  // `types`: a mask of Bit(type) values the field accepts.
  int ParameterRef(const Json& obj, const char* key, unsigned types, bool required) {
    // Returns -1 in three cases: the field is absent, the name is unknown, or the type is not in
    // the mask. An absent field is an error only if `required` is set.
    std::string name;
    if (!ReadString(obj, key, name, required)) return -1;
    Scope s(*this, key);
    const int index = _c.FindParameter(name);
    if (index < 0) {
      Error("unknown parameter " + Quote(name));
      return -1;
    }
    const auto type = _c.parameters[static_cast<size_t>(index)].type;
    // Each type owns one bit, so Bit(Float) | Bit(Int) accepts either of those and gives zero here
    // for a bool or trigger.
    if ((types & Bit(type)) == 0) {
      Error("parameter " + Quote(name) + " is " + ParameterTypeName(type) +
            ", which does not fit here");
      return -1;
    }
    return index;
  }

  // ---- Parameters ----

  void ParseParameters(const Json& list) {
    Scope s(*this, "parameters");
    if (!list.is_array()) {
      Error("expected an array, found " + KindOf(list));
      return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      Scope si(*this, "[" + std::to_string(i) + "]");
      const Json& p = list[i];
      if (!p.is_object()) {
        Error("expected an object, found " + KindOf(p));
        continue;
      }
      CheckKeys(p, {"name", "type", "default"});
      AnimatorParameter param;
      if (!ReadString(p, "name", param.name, true)) continue;
      if (param.name.empty()) {
        Error("a parameter needs a name");
        continue;
      }
      // Names must be unique because later lookups go by name and would only ever find the first
      // one.
      if (_c.FindParameter(param.name) >= 0) {
        Error("parameter " + Quote(param.name) + " is declared twice");
        continue;
      }
      std::string type;
      if (!ReadString(p, "type", type, true)) continue;
      if (type == "float")
        param.type = AnimatorParameterType::Float;
      else if (type == "int")
        param.type = AnimatorParameterType::Int;
      else if (type == "bool")
        param.type = AnimatorParameterType::Bool;
      else if (type == "trigger")
        param.type = AnimatorParameterType::Trigger;
      else {
        Scope st(*this, "type");
        Error("unknown type " + Quote(type) + " (float, int, bool or trigger)");
        // The parameter is not stored, so later fields that name it are reported as unknown too. A
        // bad default, by contrast, still lets the parameter be stored and avoids those follow-on
        // messages.
        continue;
      }
      if (const Json* d = Member(p, "default")) {
        Scope sd(*this, "default");
        // All defaults share one float field: true becomes 1 and false becomes 0, for triggers as
        // well as bools.
        if (param.type == AnimatorParameterType::Bool ||
            param.type == AnimatorParameterType::Trigger) {
          if (d->is_boolean())
            param.defaultValue = d->get<bool>() ? 1.0f : 0.0f;
          else
            Error("expected true or false, found " + KindOf(*d));
        } else if (param.type == AnimatorParameterType::Int) {
          // Tests how the number was written, not its value: 2 is accepted, while 2.0 is held as a
          // floating-point number and refused.
          if (d->is_number_integer())
            param.defaultValue = static_cast<float>(d->get<int64_t>());
          else
            Error("expected a whole number, found " + KindOf(*d));
        } else if (d->is_number() && std::isfinite(d->get<double>())) {
          param.defaultValue = d->get<float>();
        } else {
          Error("expected a number, found " + KindOf(*d));
        }
      }
      _c.parameters.push_back(std::move(param));
    }
  }

  // ---- Clips ----

  void ParseClips(const Json& clips) {
    Scope s(*this, "clips");
    if (!clips.is_object()) {
      Error("expected an object of named clips, found " + KindOf(clips));
      return;
    }
    // The JSON library keeps object members sorted by key by default, so clip indices follow the
    // order of the names, not their order in the file. Keys are unique, hence no test for repeated
    // clip names.
    for (auto it = clips.begin(); it != clips.end(); ++it) {
      Scope sc(*this, Quote(it.key()));
      AnimationClip clip;
      clip.name = it.key();
      if (ParseClip(it.value(), clip)) _c.clips.push_back(std::move(clip));
    }
  }

  bool ParseClip(const Json& j, AnimationClip& clip) {
    if (!j.is_object()) {
      Error("expected an object, found " + KindOf(j));
      return false;
    }
    CheckKeys(j, {"length", "loop", "curves", "events"});
    // Success is judged by whether the error count grew, which also catches errors recorded by
    // nested calls such as CheckKeys and ParseCurve.
    const size_t errorsBefore = _errors.size();
    ReadBool(j, "loop", clip.loop);
    // Time of the latest key in any accepted curve. Curves are read before 'length' because this
    // value both checks a given length and replaces a missing one.
    float lastKey = 0;
    if (const Json* curves = ReadArray(j, "curves")) {
      Scope s(*this, "curves");
      for (size_t i = 0; i < curves->size(); ++i) {
        Scope si(*this, "[" + std::to_string(i) + "]");
        TransformCurve curve;
        if (!ParseCurve((*curves)[i], curve)) continue;
        // One curve per bone and property is required: Finish stores a single curve index for each
        // clip and channel, so a second curve would overwrite the first.
        for (const TransformCurve& other : clip.curves)
          if (other.path == curve.path && other.property == curve.property)
            Error("bone " + Quote(curve.path) + " has two curves for the same property");
        // Times increase within a curve, so the last one is the largest. back() is valid because
        // ParseCurve returns true only with at least one key.
        lastKey = std::max(lastKey, curve.times.back());
        clip.curves.push_back(std::move(curve));
      }
    }
    // The small tolerance absorbs rounding: for a length of 1 s, a key at 1.000005 s passes and
    // one at 1.0001 s does not.
    if (ReadNumber(j, "length", clip.length)) {
      Scope sl(*this, "length");
      if (clip.length <= 0)
        Error("a clip's length must be above 0");
      else if (lastKey > clip.length + 1e-5f)
        Error("a key lies at " + std::to_string(lastKey) + " s, after the end of the clip");
    } else {
      // Without a length the clip ends at its last key: curves ending at 0.5 s and 1.2 s give 1.2
      // s. A clip whose only keys lie at 0 has no usable length and needs one stated.
      clip.length = lastKey;
      if (clip.length <= 0) Error("'length' is missing and no key lies after 0 s");
    }
    if (const Json* events = ReadArray(j, "events")) {
      Scope s(*this, "events");
      for (size_t i = 0; i < events->size(); ++i) {
        Scope si(*this, "[" + std::to_string(i) + "]");
        const Json& e = (*events)[i];
        if (!e.is_object()) {
          Error("expected an object, found " + KindOf(e));
          continue;
        }
        CheckKeys(e, {"time", "function", "float", "int", "string"});
        ClipEvent ev;
        const bool hasTime = ReadNumber(e, "time", ev.time, true);
        if (!ReadString(e, "function", ev.function, true)) continue;
        if (ev.function.empty()) Error("'function' is empty");
        // Must come after the length is settled above. The time test is skipped when no time was
        // read, so a missing time is not reported twice.
        if (hasTime && (ev.time < 0 || ev.time > clip.length + 1e-5f)) {
          Scope st(*this, "time");
          Error("an event's time must lie within the clip (0 to " + std::to_string(clip.length) +
                " s)");
        }
        ReadNumber(e, "float", ev.floatParameter);
        float asFloat = 0;
        if (ReadNumber(e, "int", asFloat)) ev.intParameter = static_cast<int>(asFloat);
        ReadString(e, "string", ev.stringParameter);
        clip.events.push_back(std::move(ev));
      }
      // Events may be listed in any order in the file. The sort is stable, so events at the same
      // time keep their order from the file.
      std::stable_sort(clip.events.begin(), clip.events.end(),
                       [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    return _errors.size() == errorsBefore;
  }

  bool ParseCurve(const Json& j, TransformCurve& curve) {
    if (!j.is_object()) {
      Error("expected an object, found " + KindOf(j));
      return false;
    }
    CheckKeys(j, {"path", "property", "interpolation", "keys"});
    const size_t errorsBefore = _errors.size();
    ReadString(j, "path", curve.path);
    std::string property;
    // The property has to be known before the keys are read, since it decides whether their three
    // numbers are stored directly or converted to a quaternion.
    if (ReadString(j, "property", property, true)) {
      Scope s(*this, "property");
      if (property == "position")
        curve.property = CurveProperty::Position;
      else if (property == "rotation")
        curve.property = CurveProperty::Rotation;
      else if (property == "scale")
        curve.property = CurveProperty::Scale;
      else
        Error("unknown property " + Quote(property) + " (position, rotation or scale)");
    }
    std::string interpolation;
    if (ReadString(j, "interpolation", interpolation)) {
      Scope s(*this, "interpolation");
      if (interpolation == "linear")
        curve.interpolation = Interpolation::Linear;
      else if (interpolation == "smooth")
        curve.interpolation = Interpolation::Smooth;
      else if (interpolation == "step")
        curve.interpolation = Interpolation::Step;
      else
        Error("unknown interpolation " + Quote(interpolation) + " (linear, smooth or step)");
    }
    const Json* keys = ReadArray(j, "keys");
    if (!keys) {
      // ReadArray has already reported 'keys' of a wrong type, so only the absent case needs a
      // message here.
      if (!Member(j, "keys")) Error("'keys' is missing");
      return false;
    }
    Scope s(*this, "keys");
    if (keys->empty()) {
      Error("a curve needs at least one key");
      return false;
    }
    for (size_t i = 0; i < keys->size(); ++i) {
      Scope si(*this, "[" + std::to_string(i) + "]");
      float t = 0;
      Vec3 v;
      if (!ParseKey((*keys)[i], t, v)) continue;
      if (t < 0) {
        Error("a key's time cannot be negative");
        continue;
      }
      // Equal times are refused too, so no two neighbouring keys are zero seconds apart. The
      // comparison is with the last accepted key: for 0, 0.5, 0.5, 0.6 the third is dropped and
      // 0.6 is then checked against 0.5.
      if (!curve.times.empty() && t <= curve.times.back()) {
        Error("key times must increase (this key is at " + std::to_string(t) +
              " s, the one before at " + std::to_string(curve.times.back()) + " s)");
        continue;
      }
      // Position and scale leave the fourth component at 0; for rotations all four are replaced by
      // the quaternion.
      Vec4 value{v.x, v.y, v.z, 0};
      if (curve.property == CurveProperty::Rotation) {
        value = ToVec4(Quat::Euler(v));
        // Keep each key on the side of the previous one, so blending turns the short way.
        if (!curve.values.empty()) {
          const Vec4& prev = curve.values.back();
          // A quaternion and its negation describe the same rotation, so flipping the sign changes
          // no key's pose. After (0, 0, 0, 1), a key of (0, 0.1, 0, -0.995) has a dot product of
          // -0.995 and is stored as (0, -0.1, 0, 0.995). The comparison uses the stored value of
          // the previous key, flipped or not, so the whole chain stays consistent.
          if (prev.x * value.x + prev.y * value.y + prev.z * value.z + prev.w * value.w < 0)
            value = {-value.x, -value.y, -value.z, -value.w};
        }
      }
      curve.times.push_back(t);
      curve.values.push_back(value);
    }
    // The second test is needed even though dropped keys record errors: once the error list is
    // full the count no longer changes, and the caller goes on to read the last key time.
    return _errors.size() == errorsBefore && !curve.times.empty();
  }

  // A key: [time, x, y, z] or {"time": t, "value": [x, y, z]}; rotations in Euler degrees.
  bool ParseKey(const Json& k, float& t, Vec3& v) {
    // Both notations end in the same `t` and `v`. `v` is written only after all its components
    // have been checked.
    const Json* value = nullptr;
    float comps[3];
    if (k.is_array()) {
      if (k.size() != 4) {
        Error("a key is [time, x, y, z]; found " + std::to_string(k.size()) + " values");
        return false;
      }
      for (size_t i = 0; i < 4; ++i)
        if (!k[i].is_number() || !std::isfinite(k[i].get<double>())) {
          Error("a key is [time, x, y, z] of finite numbers; item " + std::to_string(i) + " is " +
                KindOf(k[i]));
          return false;
        }
      t = k[0].get<float>();
      v = {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()};
      return true;
    }
    if (!k.is_object()) {
      Error("a key is [time, x, y, z] or {\"time\": t, \"value\": [x, y, z]}; found " + KindOf(k));
      return false;
    }
    CheckKeys(k, {"time", "value"});
    // Whether a time is negative or out of order is not tested here; ParseCurve does that for both
    // notations.
    if (!ReadNumber(k, "time", t, true)) return false;
    value = Member(k, "value");
    if (!value) {
      Error("'value' is missing");
      return false;
    }
    Scope s(*this, "value");
    if (!value->is_array() || value->size() != 3) {
      Error("expected [x, y, z], found " + KindOf(*value));
      return false;
    }
    for (size_t i = 0; i < 3; ++i) {
      if (!(*value)[i].is_number() || !std::isfinite((*value)[i].get<double>())) {
        Error("expected [x, y, z] of finite numbers");
        return false;
      }
      comps[i] = (*value)[i].get<float>();
    }
    v = {comps[0], comps[1], comps[2]};
    return true;
  }

  // ---- Layers, states, transitions ----

  void ParseLayers(const Json& list) {
    Scope s(*this, "layers");
    if (!list.is_array()) {
      Error("expected an array, found " + KindOf(list));
      return;
    }
    if (list.empty()) Error("a controller needs at least one layer");
    for (size_t i = 0; i < list.size(); ++i) {
      Scope si(*this, "[" + std::to_string(i) + "]");
      const Json& l = list[i];
      if (!l.is_object()) {
        Error("expected an object, found " + KindOf(l));
        continue;
      }
      CheckKeys(l, {"name", "weight", "blending", "defaultState", "states", "anyState"});
      AnimatorLayer layer;
      ReadString(l, "name", layer.name, true);
      // The name must be present but may be empty, in which case the position supplies one: the
      // third layer becomes "Layer 2".
      if (layer.name.empty()) layer.name = "Layer " + std::to_string(i);
      if (_c.FindLayer(layer.name) >= 0) Error("layer " + Quote(layer.name) + " appears twice");
      if (ReadNumber(l, "weight", layer.defaultWeight) &&
          (layer.defaultWeight < 0 || layer.defaultWeight > 1)) {
        Scope sw(*this, "weight");
        Error("a layer weight lies between 0 and 1");
      }
      std::string blending;
      if (ReadString(l, "blending", blending)) {
        Scope sb(*this, "blending");
        if (blending == "override")
          layer.blending = LayerBlending::Override;
        else if (blending == "additive")
          layer.blending = LayerBlending::Additive;
        else
          Error("unknown blending " + Quote(blending) + " (override or additive)");
      }
      // Stored before its body is parsed, and the body is then filled in through a reference. That
      // reference stays valid because nothing below ParseLayerBody adds a layer.
      _c.layers.push_back(std::move(layer));
      ParseLayerBody(l, _c.layers.back());
    }
  }

  void ParseLayerBody(const Json& l, AnimatorLayer& layer) {
    const Json* states = ReadArray(l, "states");
    if (!states || states->empty()) {
      // True when 'states' is absent or is an empty array. When it has the wrong type, ReadArray
      // has already reported it and returned null, so nothing is added.
      if (!Member(l, "states") || states) Error("a layer needs at least one state in 'states'");
      return;
    }
    // Names first: transitions may lead to states listed later.
    {
      Scope s(*this, "states");
      for (size_t i = 0; i < states->size(); ++i) {
        Scope si(*this, "[" + std::to_string(i) + "]");
        AnimatorState st;
        const Json& j = (*states)[i];
        if (!j.is_object()) {
          Error("expected an object, found " + KindOf(j));
        } else if (ReadString(j, "name", st.name, true)) {
          for (const AnimatorState& other : layer.states)
            if (other.name == st.name) Error("state " + Quote(st.name) + " appears twice");
        }
        // A state is stored even for an entry that is not an object or has no name, so that
        // states[i] matches entry i of the JSON array in the second pass.
        layer.states.push_back(std::move(st));
      }
    }
    std::string defaultState;
    if (ReadString(l, "defaultState", defaultState)) {
      Scope sd(*this, "defaultState");
      // Looked up only after the names are in, so the default may be any state of the layer
      // wherever it is listed.
      layer.defaultState = FindIn(layer, defaultState);
      if (layer.defaultState < 0) {
        Error("unknown state " + Quote(defaultState));
        // Keeps the index in range for the rest of the parse; the recorded error still rejects the
        // controller.
        layer.defaultState = 0;
      }
    }
    {
      Scope s(*this, "states");
      for (size_t i = 0; i < states->size(); ++i) {
        const Json& j = (*states)[i];
        if (!j.is_object()) continue;
        // The reference is safe to hold because ParseState adds motions and transitions, but no
        // states to this layer.
        AnimatorState& st = layer.states[i];
        Scope si(*this, "[" + std::to_string(i) + "] (" + Quote(st.name) + ")");
        ParseState(j, layer, st);
      }
    }
    if (const Json* any = ReadArray(l, "anyState")) {
      Scope s(*this, "anyState");
      ParseTransitions(*any, layer, layer.anyStateTransitions);
    }
  }

  // Searches one layer only, so a transition cannot lead to a state of another layer.
  int FindIn(const AnimatorLayer& layer, std::string_view name) const {
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
  }

  void ParseState(const Json& j, AnimatorLayer& layer, AnimatorState& st) {
    CheckKeys(j, {"name", "clip", "blendTree", "speed", "speedParameter", "cycleOffset",
                  "cycleOffsetParameter", "transitions"});
    ReadNumber(j, "speed", st.speed);
    ReadNumber(j, "cycleOffset", st.cycleOffset);
    // ParameterRef returns -1 for an absent field, so the test keeps the struct's own default from
    // being overwritten when the key is not there.
    if (Member(j, "speedParameter"))
      st.speedParameter =
          ParameterRef(j, "speedParameter", Bit(AnimatorParameterType::Float), false);
    if (Member(j, "cycleOffsetParameter"))
      st.cycleOffsetParameter =
          ParameterRef(j, "cycleOffsetParameter", Bit(AnimatorParameterType::Float), false);
    // A state may have neither a clip nor a blend tree; it then gets no motion node, and Finish
    // skips it when gathering channels.
    const bool hasClip = Member(j, "clip") != nullptr;
    const bool hasTree = Member(j, "blendTree") != nullptr;
    if (hasClip && hasTree) Error("a state plays either a 'clip' or a 'blendTree', not both");
    if (hasClip) {
      std::string clip;
      if (ReadString(j, "clip", clip)) {
        Scope s(*this, "clip");
        const int index = _c.FindClip(clip);
        if (index < 0) {
          Error("unknown clip " + Quote(clip));
        } else {
          // Takes the size before the push, which is the index the new node is about to get.
          st.motion = static_cast<int>(_c.motions.size());
          MotionNode node;
          node.clip = index;
          _c.motions.push_back(node);
        }
      }
    } else if (hasTree) {
      Scope s(*this, "blendTree");
      // The root node is reserved first and filled by index, because ParseBlendTree appends
      // further nodes behind it.
      st.motion = static_cast<int>(_c.motions.size());
      _c.motions.emplace_back();
      ParseBlendTree(*Member(j, "blendTree"), st.motion, 0);
    }
    if (const Json* t = ReadArray(j, "transitions")) {
      Scope s(*this, "transitions");
      ParseTransitions(*t, layer, st.transitions);
    }
  }

  // Fills the reserved node and appends its children to the one flat `motions` vector. Nodes are
  // addressed by index throughout, since each resize, here or in a nested call, may move the
  // vector and leave references dangling.
  void ParseBlendTree(const Json& j, int nodeIndex, int depth) {
    if (!j.is_object()) {
      Error("expected an object, found " + KindOf(j));
      return;
    }
    // Limits the recursion depth. The root is depth 0, so nine levels of trees, 0 to 8, are
    // accepted.
    if (depth > 8) {
      Error("blend trees nest too deeply");
      return;
    }
    CheckKeys(j, {"parameter", "children"});
    const int parameter = ParameterRef(j, "parameter", Bit(AnimatorParameterType::Float), true);
    _c.motions[static_cast<size_t>(nodeIndex)].parameter = parameter;
    const Json* children = ReadArray(j, "children");
    if (!children || children->empty()) {
      Error("a blend tree needs at least one entry in 'children'");
      return;
    }
    const int first = static_cast<int>(_c.motions.size());
    // Reserves all children at once so that they are adjacent, as firstChild and childCount
    // require. With the root at 0 and three children at 1 to 3, a tree inside child 2 puts its own
    // children at 4 and up, never between siblings.
    _c.motions.resize(_c.motions.size() + children->size());
    _c.motions[static_cast<size_t>(nodeIndex)].firstChild = first;
    _c.motions[static_cast<size_t>(nodeIndex)].childCount = static_cast<int>(children->size());
    Scope s(*this, "children");
    for (size_t i = 0; i < children->size(); ++i) {
      Scope si(*this, "[" + std::to_string(i) + "]");
      const Json& c = (*children)[i];
      const int childIndex = first + static_cast<int>(i);
      if (!c.is_object()) {
        Error("expected an object, found " + KindOf(c));
        continue;
      }
      CheckKeys(c, {"threshold", "clip", "blendTree"});
      float threshold = 0;
      // Strictly increasing thresholds mean neighbouring children never share one: 0, 1.5, 4 is
      // fine, while 0, 1.5, 1.5 is reported at the third child.
      if (ReadNumber(c, "threshold", threshold, true) && i > 0 &&
          threshold <= _c.motions[static_cast<size_t>(childIndex - 1)].threshold) {
        Scope st(*this, "threshold");
        Error("thresholds must increase from child to child");
      }
      _c.motions[static_cast<size_t>(childIndex)].threshold = threshold;
      // The clip is tried first, so a child that holds both keys uses its 'clip' and its
      // 'blendTree' is not parsed.
      if (Member(c, "clip")) {
        std::string clip;
        if (ReadString(c, "clip", clip)) {
          Scope sc(*this, "clip");
          const int index = _c.FindClip(clip);
          if (index < 0) Error("unknown clip " + Quote(clip));
          _c.motions[static_cast<size_t>(childIndex)].clip = index;
        }
      } else if (const Json* tree = Member(c, "blendTree")) {
        Scope st(*this, "blendTree");
        ParseBlendTree(*tree, childIndex, depth + 1);
      } else {
        Error("a child names a 'clip' or holds a 'blendTree'");
      }
    }
  }

  // Serves both a state's own transitions and the layer's any-state list. Every destination is
  // resolved in `layer`, whose state names must already be filled in.
  void ParseTransitions(const Json& list, const AnimatorLayer& layer,
                        std::vector<StateTransition>& out) {
    for (size_t i = 0; i < list.size(); ++i) {
      Scope si(*this, "[" + std::to_string(i) + "]");
      const Json& j = list[i];
      if (!j.is_object()) {
        Error("expected an object, found " + KindOf(j));
        continue;
      }
      CheckKeys(j, {"to", "conditions", "exitTime", "hasExitTime", "duration", "offset",
                    "canTransitionToSelf"});
      StateTransition t;
      std::string to;
      if (ReadString(j, "to", to, true)) {
        Scope st(*this, "to");
        t.destination = FindIn(layer, to);
        if (t.destination < 0)
          Error("unknown state " + Quote(to) + " in layer " + Quote(layer.name));
      }
      // Giving an exit time switches its use on, so 'hasExitTime' need not be written beside it.
      if (ReadNumber(j, "exitTime", t.exitTime)) {
        t.hasExitTime = true;
        if (t.exitTime < 0) {
          Scope se(*this, "exitTime");
          Error("an exit time cannot be negative");
        }
      }
      // Read after 'exitTime' so that an explicit value wins: an exitTime of 0.9 with hasExitTime
      // false ignores the exit time and then needs conditions.
      ReadBool(j, "hasExitTime", t.hasExitTime);
      if (ReadNumber(j, "duration", t.duration) && t.duration < 0) {
        Scope sd(*this, "duration");
        Error("a duration cannot be negative");
      }
      if (ReadNumber(j, "offset", t.offset) && (t.offset < 0 || t.offset > 1)) {
        Scope so(*this, "offset");
        Error("an offset lies between 0 and 1");
      }
      ReadBool(j, "canTransitionToSelf", t.canTransitionToSelf);
      if (const Json* conditions = ReadArray(j, "conditions")) {
        Scope sc(*this, "conditions");
        for (size_t k = 0; k < conditions->size(); ++k) {
          Scope sk(*this, "[" + std::to_string(k) + "]");
          TransitionCondition c;
          if (ParseCondition((*conditions)[k], c)) t.conditions.push_back(c);
        }
      }
      // Looks at the list as written and not at t.conditions. If every condition in it was faulty,
      // t.conditions is empty, but those faults are already reported and a claim that conditions
      // are missing would mislead.
      const Json* listed = Member(j, "conditions");
      if (!t.hasExitTime && (!listed || (listed->is_array() && listed->empty())))
        Error(
            "a transition needs 'conditions' or an 'exitTime'; without either it would fire "
            "every frame");
      out.push_back(std::move(t));
    }
  }

  bool ParseCondition(const Json& j, TransitionCondition& c) {
    if (!j.is_object()) {
      Error("expected an object, found " + KindOf(j));
      return false;
    }
    CheckKeys(j, {"parameter", "mode", "threshold"});
    std::string mode;
    if (!ReadString(j, "mode", mode, true)) return false;
    using T = AnimatorParameterType;
    // Starts with the types that 'if' and 'trigger' accept; the other modes replace the mask.
    // These two words are synonyms and give the same mode, so either works on a bool or a trigger.
    unsigned types = Bit(T::Bool) | Bit(T::Trigger);
    bool needsThreshold = false;
    if (mode == "if" || mode == "trigger") {
      c.mode = ConditionMode::If;
    } else if (mode == "ifNot") {
      c.mode = ConditionMode::IfNot;
      types = Bit(T::Bool);
    } else if (mode == "greater" || mode == "less") {
      c.mode = mode == "greater" ? ConditionMode::Greater : ConditionMode::Less;
      types = Bit(T::Float) | Bit(T::Int);
      needsThreshold = true;
    } else if (mode == "equals" || mode == "notEqual") {
      c.mode = mode == "equals" ? ConditionMode::Equals : ConditionMode::NotEqual;
      // Exact comparison is limited to ints; for a float parameter the file has to use 'greater'
      // or 'less'.
      types = Bit(T::Int);
      needsThreshold = true;
    } else {
      Scope sm(*this, "mode");
      Error("unknown mode " + Quote(mode) +
            " (if, ifNot, trigger, greater, less, equals or notEqual)");
      return false;
    }
    c.parameter = ParameterRef(j, "parameter", types, true);
    // A threshold is required by the comparing modes and refused by the others, so a number that
    // would have no effect is pointed out.
    if (needsThreshold)
      ReadNumber(j, "threshold", c.threshold, true);
    else if (Member(j, "threshold"))
      Error("mode " + Quote(mode) + " takes no 'threshold'");
    // A missing threshold does not make this false; the error it recorded is enough to reject the
    // controller.
    return c.parameter >= 0;
  }

  // ---- Derived tables ----

  void CollectClips(int motion, std::vector<int>& clips, int& leaves) const {
    // Walks the tree depth first and adds an entry per leaf. A clip used by two leaves is listed
    // and counted twice, because each leaf counts separately towards maxClipsPerState.
    const MotionNode& m = _c.motions[static_cast<size_t>(motion)];
    if (m.clip >= 0) {
      clips.push_back(m.clip);
      ++leaves;
      return;
    }
    for (int i = 0; i < m.childCount; ++i)
      CollectClips(m.firstChild + i, clips, leaves);
  }

  // Builds the lookup tables from clips to bones, channels and event functions. Bones come first,
  // since the channel count depends on them, and layers last, since they read clipChannels.
  void Finish() {
    std::map<std::string, int> functions;
    for (AnimationClip& clip : _c.clips) {
      for (TransformCurve& curve : clip.curves) {
        // Bones are numbered in the order their paths first appear. The index is computed before
        // the push, so for a new path the end position is exactly the slot the push fills.
        auto it = std::find(_c.bones.begin(), _c.bones.end(), curve.path);
        curve.bone = static_cast<int>(it - _c.bones.begin());
        if (it == _c.bones.end()) _c.bones.push_back(curve.path);
      }
      for (ClipEvent& e : clip.events) {
        // The size is evaluated before the insertion, so the first new name gets 0, the next 1,
        // matching its position in eventFunctions. A known name is not inserted again and gives
        // back its earlier index.
        auto [it, added] = functions.emplace(e.function, static_cast<int>(functions.size()));
        if (added) _c.eventFunctions.push_back(e.function);
        e.functionIndex = it->second;
      }
    }
    const int channels = _c.ChannelCount();
    // One row per clip and one column per channel, holding the index of the curve in that clip, or
    // -1 where the clip does not animate the channel.
    _c.clipChannels.assign(_c.clips.size(), std::vector<int>(static_cast<size_t>(channels), -1));
    for (size_t ci = 0; ci < _c.clips.size(); ++ci) {
      const auto& curves = _c.clips[ci].curves;
      for (size_t k = 0; k < curves.size(); ++k) {
        // Each bone owns a run of consecutive channels, one per property. With three properties,
        // bone 2 owns channels 6 to 8.
        const int channel =
            curves[k].bone * kCurvePropertyCount + static_cast<int>(curves[k].property);
        _c.clipChannels[ci][static_cast<size_t>(channel)] = static_cast<int>(k);
      }
    }
    _c.animatedChannels.assign(static_cast<size_t>(channels), false);
    for (AnimatorLayer& layer : _c.layers) {
      // Marks a channel if any state of this layer can reach a clip that animates it, whichever
      // state is playing.
      std::vector<bool> used(static_cast<size_t>(channels), false);
      for (const AnimatorState& st : layer.states) {
        if (st.motion < 0) continue;
        std::vector<int> clips;
        int leaves = 0;
        CollectClips(st.motion, clips, leaves);
        layer.maxClipsPerState = std::max(layer.maxClipsPerState, leaves);
        for (int clip : clips)
          for (int ch = 0; ch < channels; ++ch)
            if (_c.clipChannels[static_cast<size_t>(clip)][static_cast<size_t>(ch)] >= 0)
              used[static_cast<size_t>(ch)] = true;
      }
      // Going through the flags in order leaves layer.channels sorted and free of duplicates, even
      // when many clips share a channel. animatedChannels becomes the union over all layers.
      for (int ch = 0; ch < channels; ++ch)
        if (used[static_cast<size_t>(ch)]) {
          layer.channels.push_back(ch);
          _c.animatedChannels[static_cast<size_t>(ch)] = true;
        }
    }
  }

  std::string _file;
  AnimatorController& _c;
  std::string _path;
  std::vector<std::string> _errors;
};

// A local static is created on first use, so loads made during the start-up of other globals still
// find a constructed map.
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
  return cache;
}

}  // namespace

// Returns either a finished controller or an error text, not both. A partly filled controller is
// released when the function returns with an error.
ControllerLoad ParseAnimatorController(std::string_view text, const std::string& fileName) {
  ControllerLoad result;
  Result<Json> parsed = ParseJson(text, fileName);
  if (!parsed) {
    result.error = parsed.error;
    return result;
  }
  const Json& doc = parsed.value;
  auto controller = std::make_shared<AnimatorController>();
  controller->name = fileName;
  Parser parser(fileName, *controller);
  parser.Parse(doc);
  if (!parser.Errors().empty()) {
    // Joins the messages one per line, with no newline at the end.
    for (const std::string& e : parser.Errors()) {
      if (!result.error.empty()) result.error += '\n';
      result.error += e;
    }
    return result;
  }
  result.controller = std::move(controller);
  return result;
}

ControllerLoad LoadAnimatorController(const Resources& resources, std::string_view resourcePath) {
  ControllerLoad result;
  const auto file = resources.Resolve(resourcePath);
  if (!file) {
    result.error = "no animator controller file for '" + std::string(resourcePath) + "' under " +
                   resources.Root().string();
    return result;
  }
  // Normalising makes different spellings such as "a/./b.json" and "a/b.json" share one entry. It
  // works on the text of the path alone and does not resolve symbolic links.
  const std::string key = file->lexically_normal().string();
  // A hit returns the same immutable object to every caller without reading the file, so changes
  // on disk show up only after ClearAnimatorControllerCache.
  if (auto it = Cache().find(key); it != Cache().end()) {
    result.controller = it->second;
    return result;
  }
  const auto text = resources.LoadText(resourcePath);
  if (!text) {
    result.error = file->string() + ": cannot be read";
    return result;
  }
  result = ParseAnimatorController(*text, file->string());
  // Failures are not cached, so the next load reads the file again and can succeed once it has
  // been corrected.
  if (result.Ok()) Cache().emplace(key, result.controller);
  return result;
}

void ClearAnimatorControllerCache() {
  // Drops only the cache's own references. Controllers still held elsewhere live on, and a later
  // load of the same path creates a separate object.
  Cache().clear();
}

}  // namespace engine
