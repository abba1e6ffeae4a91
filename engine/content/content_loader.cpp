/*
 * Parses JSON text, builds a template object tree from it and connects the references between
 * objects, or returns the errors found. BuildObject walks the nodes recursively, while references
 * are only queued. ResolveReferences runs once the whole tree exists, because a reference may name
 * an object that comes later in the file. Errors are collected rather than ending the walk, and a
 * single one makes LoadTemplateFromText discard the tree. Templates named inside the file come
 * from Resources, which may start another Loader for them.
 */
#include "engine/content/content_loader.h"
#include "engine/core/json_document.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {
namespace {

/// Far more objects than any room or prop holds, far fewer than fill memory.
constexpr size_t kMostObjectsPerFile = 50000;

bool IsObjectKey(std::string_view key) {
  static constexpr std::string_view keys[] = {"name",     "tag",      "layer",     "active",
                                              "position", "rotation", "scale",     "components",
                                              "children", "template", "overrides", "comment"};
  for (std::string_view k : keys)
    if (k == key) return true;
  return false;
}

class Loader final : public LoadContext {
 public:
  Loader(Engine& engine, Resources* resources, std::string file)
      : _engine(engine), _resources(resources), _file(std::move(file)) {}

  // Adds the file and the current object and field paths, so both paths must be right at the time
  // of the call. A message then starts like: a.json: object 'Crate/Can 1'.
  void Error(std::string_view message) override {
    std::string line = _file + ": object '" + ObjectPath() + "'";
    if (!FieldPath().empty()) line += ", field '" + FieldPath() + "'";
    line += ": ";
    line += message;
    _errors.push_back(std::move(line));
  }

  void DeferReference(const ContentNode& node, std::string need,
                      std::function<bool(SceneObject*)> assign) override {
    // Both paths are stored as text, because the current ones will have moved on by the time the
    // reference is resolved.
    _deferred.push_back({node, std::move(need), std::move(assign), ObjectPath(), FieldPath()});
  }

  const std::vector<std::string>& Errors() const { return _errors; }

  std::string ObjectPath() const {
    std::string path;
    for (const std::string& name : _path)
      path += path.empty() ? name : "/" + name;
    return path;
  }

  /// Builds the object a node describes, as a template (parent == nullptr) or under a
  /// template parent.
  SceneObject* BuildObject(const ContentNode& node, SceneObject* parent,
                           const std::string& defaultName) {
    // Once the name is pushed, every way out must bring _path back to this depth, or later
    // messages would name the wrong object.
    const size_t depth = _path.size();
    if (!node.IsObject()) {
      Error("expected an object, found " + node.KindName());
      return nullptr;
    }
    std::string name = defaultName;
    if (auto n = node.Find("name"); n.Exists()) {
      if (auto s = n.AsString())
        name = *s;
      else
        Error("\"name\" must be a string");
    }
    // Pushed only now, so the errors above name the parent and those below name this object.
    _path.push_back(name);

    // Tested before anything is made, so a large copy may pass the limit and the next object is
    // refused. With a 2000-object template copied under a plain root, 25 copies bring the count to
    // 50001 and the 26th is refused. The message is recorded once.
    if (_objectsMade >= kMostObjectsPerFile) {
      if (!_tooManyObjects) Error(TooManyObjectsMessage());
      _tooManyObjects = true;
      _path.resize(depth);
      return nullptr;
    }
    SceneObject* object = nullptr;
    if (auto t = node.Find("template"); t.Exists()) {
      object = BuildTemplateCopy(t, parent);
      if (!object) {
        _path.resize(depth);
        return nullptr;
      }
      // The copy arrives with its template's name; it takes this node's name, or the default when
      // the node gives none.
      object->SetName(name);
      _objectsMade += CountTree(object->GetTransform());
    } else {
      object = parent ? _engine.CreateObject(name, parent) : _engine.CreateTemplate(name);
      ++_objectsMade;
    }

    node.ForEachMember([&](const std::string& key, const ContentNode&) {
      if (!IsObjectKey(key)) Error("unknown key \"" + key + "\"");
    });
    ApplyObjectKeys(*object, node);
    if (auto comps = node.Find("components"); comps.Exists()) LoadComponents(*object, comps);
    if (auto kids = node.Find("children"); kids.Exists()) {
      if (!kids.IsArray()) {
        Error("\"children\" must be an array");
      } else {
        for (size_t i = 0; i < kids.Size(); ++i)
          BuildObject(kids.At(i), object, "Object " + std::to_string(i));
      }
    }
    // Overrides come last, so they win over the keys and components set above, and their paths can
    // also reach objects added by "children".
    if (auto ov = node.Find("overrides"); ov.Exists()) {
      if (!node.Find("template").Exists())
        Error("\"overrides\" needs a \"template\"");
      else
        ApplyOverrides(*object, ov);
    }
    _path.resize(depth);
    return object;
  }

  /// Resolves every reference recorded while building, from `root`.
  void ResolveReferences(SceneObject& root) {
    for (const Deferred& d : _deferred) {
      // The stored paths go back as one entry each, so an error here names the place where the
      // reference was written.
      _path.assign(1, d.objectPath);
      PushField(d.fieldPath);
      SceneObject* target = nullptr;
      bool found = true;
      std::string described;
      // A null is a valid value: found stays true and assign receives a null target.
      if (d.node.IsNull()) {
        target = nullptr;
      } else if (d.node.IsString()) {
        described = *d.node.AsString();
        target = FindPath(root, described);
        found = target != nullptr;
      } else if (auto o = d.node.Find("object"); o.IsString()) {
        described = *o.AsString();
        target = FindPath(root, described);
        found = target != nullptr;
      } else if (auto t = d.node.Find("template"); t.IsString()) {
        described = "template " + *t.AsString();
        // LoadNested records its own message on failure. A file being read by LoadTemplate still
        // counts as loading here, so a reference to its own template is refused.
        target = LoadNested(*t.AsString());
        found = target != nullptr;
      } else {
        Error("a reference is a path string, {\"object\": path} or {\"template\": path}; found " +
              d.node.Dump());
        PopField();
        continue;
      }
      if (!found) {
        if (described.rfind("template ", 0) != 0) Error("dangling reference \"" + described + "\"");
      } else if (!d.assign(target)) {
        Error("\"" + described + "\" has no " + d.need);
      }
      PopField();
    }
    _deferred.clear();
  }

 private:
  struct Deferred {
    ContentNode node;
    std::string need;
    std::function<bool(SceneObject*)> assign;
    std::string objectPath;
    std::string fieldPath;
  };

  static SceneObject* FindPath(SceneObject& root, const std::string& path) {
    if (path.empty() || path == ".") return &root;
    return root.Find(path);
  }

  // The returned object is the shared one kept by Resources: BuildTemplateCopy instantiates from
  // it, and template references point straight at it.
  SceneObject* LoadNested(const std::string& resourcePath) {
    if (!_resources) {
      Error("cannot load template \"" + resourcePath + "\": no content folder");
      return nullptr;
    }
    // Without this test, A using B and B using A would recurse without end. It has to come before
    // LoadTemplate, which does not test for this itself.
    if (_resources->IsLoading(resourcePath)) {
      Error("template \"" + resourcePath + "\" refers back to itself");
      return nullptr;
    }
    Loaded<SceneObject*> t = _resources->LoadTemplate(resourcePath);
    if (!t) {
      Error("cannot load template \"" + resourcePath + "\": " + t.error);
      return nullptr;
    }
    return t.value;
  }

  SceneObject* BuildTemplateCopy(const ContentNode& t, SceneObject* parent) {
    auto path = t.AsString();
    if (!path) {
      Error("\"template\" must be a resource path string");
      return nullptr;
    }
    SceneObject* source = LoadNested(*path);
    if (!source) return nullptr;
    if (parent) return _engine.Instantiate(*source, parent, /*keepName=*/true);
    // A file whose root is itself a copy: build it under a holder, then lift it out.
    SceneObject* holder = _engine.CreateTemplate("holder");
    SceneObject* copy = _engine.Instantiate(*source, holder, /*keepName=*/true);
    // The copy has to be detached before the holder is destroyed, as it is the holder's child
    // until then.
    copy->GetTransform().SetParent(nullptr, false);
    _engine.DestroyImmediate(holder);
    return copy;
  }

  // Shared by BuildObject and ApplyOverrides. A missing key changes nothing, so a copy keeps the
  // value from its template.
  void ApplyObjectKeys(SceneObject& object, const ContentNode& node) {
    if (auto n = node.Find("tag"); n.Exists()) {
      if (auto s = n.AsString())
        object.SetTag(*s);
      else
        Error("\"tag\" must be a string");
    }
    if (auto n = node.Find("layer"); n.Exists()) {
      auto v = n.AsInteger();
      if (!v || *v < 0 || *v > 31)
        Error("\"layer\" must be a whole number from 0 to 31");
      else
        object.SetLayer(static_cast<int>(*v));
    }
    if (auto n = node.Find("active"); n.Exists()) {
      if (auto b = n.AsBool())
        object.SetActive(*b);
      else
        Error("\"active\" must be true or false");
    }
    Transform& t = object.GetTransform();
    // The codec gets this Loader as its context, so an error it reports carries the key pushed
    // here. The value passes through a local Vec3 because rotation is written as Euler angles and
    // has to become a Quat before it is set.
    auto vec = [&](const char* key, auto apply) {
      ContentNode n = node.Find(key);
      if (!n.Exists()) return;
      PushField(key);
      Vec3 v;
      FieldCodec<Vec3>::Load(v, n, *this);
      PopField();
      apply(v);
    };
    vec("position", [&](const Vec3& v) { t.SetLocalPosition(v); });
    vec("rotation", [&](const Vec3& v) { t.SetLocalRotation(Quat::Euler(v)); });
    vec("scale", [&](const Vec3& v) { t.SetLocalScale(v); });
  }

  void LoadComponents(SceneObject& object, const ContentNode& list) {
    if (!list.IsArray()) {
      Error("\"components\" must be an array");
      return;
    }
    for (size_t i = 0; i < list.Size(); ++i) {
      ContentNode c = list.At(i);
      auto typeName = c.Find("type").AsString();
      if (!c.IsObject() || !typeName) {
        Error("component " + std::to_string(i) + " needs a \"type\"");
        continue;
      }
      const TypeInfo* type = ComponentTypes::Find(*typeName);
      if (!type) {
        Error("unknown component \"" + *typeName + "\"");
        continue;
      }
      if (!type->create) {
        Error("component \"" + *typeName + "\" is abstract");
        continue;
      }
      Component* component = object.AddComponent(*type);
      if (component) LoadFields(*component, c);
    }
  }

  void LoadFields(Component& component, const ContentNode& node) {
    const TypeInfo& type = component.GetType();
    // Field addresses are worked out from this pointer, which the type supplies, rather than from
    // the Component pointer.
    void* self = type.self(&component);
    node.ForEachMember([&](const std::string& key, const ContentNode& value) {
      if (key == "type") return;
      PushField(type.name + "." + key);
      // Tested before the field table, so a field that is itself named "enabled" would never be
      // reached.
      if (key == "enabled") {
        if (auto b = value.AsBool())
          component.SetEnabled(*b);
        else
          Error("expected true or false, found " + value.KindName());
      } else if (const FieldInfo* f = type.fields->Find(key)) {
        f->kind->Load(f->address(self), value, *this);
      } else {
        Error("unknown field");
      }
      PopField();
    });
    // Called after the loop so the check sees the fields together, whatever their order in the
    // file. References queued by this load are not assigned yet at this point.
    if (type.checkLoaded) type.checkLoaded(&component, *this);
  }

  void ApplyOverrides(SceneObject& instance, const ContentNode& overrides) {
    if (!overrides.IsObject()) {
      Error("\"overrides\" must map paths to values");
      return;
    }
    const size_t depth = _path.size();
    overrides.ForEachMember([&](const std::string& path, const ContentNode& props) {
      SceneObject* target = FindPath(instance, path);
      // Reset here as well as at the end, because the early returns below leave the previous
      // entry's path in place. Inside 'Can 1', the entry "Label" is reported as 'Can 1/Label' and
      // the entry "" as 'Can 1'.
      _path.resize(depth);
      if (!path.empty()) _path.push_back(path);
      if (!target) {
        Error("override names no object inside the copy");
        return;
      }
      if (!props.IsObject()) {
        Error("an override is an object of keys and component values");
        return;
      }
      ApplyObjectKeys(*target, props);
      props.ForEachMember([&](const std::string& key, const ContentNode& value) {
        // Any other key is looked up as a component type, so "children" or "components" is not
        // read as an object key in an override.
        if (key == "name" || key == "tag" || key == "layer" || key == "active" ||
            key == "position" || key == "rotation" || key == "scale")
          return;
        Component* component = nullptr;
        for (const auto& c : target->Components())
          if (c->GetType().name == key) {
            // The first component of the type is taken, so an override cannot reach a second one
            // of the same type.
            component = c.get();
            break;
          }
        if (!component) {
          Error("override of \"" + key + "\": the object has no such component");
          return;
        }
        if (!value.IsObject()) {
          Error("override of \"" + key + "\" must be an object of field values");
          return;
        }
        LoadFields(*component, value);
      });
    });
    _path.resize(depth);
  }

  static size_t CountTree(const Transform& t) {
    size_t n = 1;
    for (const Transform* child : t.Children())
      n += CountTree(*child);
    return n;
  }
  static std::string TooManyObjectsMessage() {
    return "the file makes more than " + std::to_string(kMostObjectsPerFile) +
           " objects (copies of templates included); the rest is not built";
  }

  Engine& _engine;
  Resources* _resources;
  /// Objects made so far by this file, copies included: a small file that copies a large
  /// template many times must not fill memory.
  size_t _objectsMade = 0;
  bool _tooManyObjects = false;
  std::string _file;
  /// The names from the file's root down to the object being read; joined only for a
  /// message, so deep files cost no more than their size.
  std::vector<std::string> _path;
  std::vector<std::string> _errors;
  std::vector<Deferred> _deferred;
};

// Shows at most ten messages: 13 errors give ten of them and then "(3 more)".
std::string JoinErrors(const std::vector<std::string>& errors) {
  std::string out;
  const size_t shown = std::min<size_t>(errors.size(), 10);
  for (size_t i = 0; i < shown; ++i)
    out += (i ? "\n" : "") + errors[i];
  if (errors.size() > shown) out += "\n(" + std::to_string(errors.size() - shown) + " more)";
  return out;
}

}  // namespace

Loaded<SceneObject*> LoadTemplateFromText(Engine& engine, Resources* resources,
                                          std::string_view text, const std::string& fileName,
                                          const std::string& defaultName) {
  Loaded<SceneObject*> result;
  Result<nlohmann::json> parsed = ParseJson(text, fileName);
  if (!parsed) return Fail(parsed.error);
  // This document must stay alive until the references are resolved, since the nodes are made from
  // a pointer to it and queued ones are read then.
  const nlohmann::json& doc = parsed.value;
  Loader loader(engine, resources, fileName);
  SceneObject* root = loader.BuildObject(ContentNode(&doc), nullptr, defaultName);
  if (root) loader.ResolveReferences(*root);
  if (!loader.Errors().empty()) {
    // Only this file's tree is destroyed; templates it loaded successfully stay in Resources.
    if (root) engine.DestroyImmediate(root);
    result.error = JoinErrors(loader.Errors());
    return result;
  }
  result.value = root;
  return result;
}

}  // namespace engine
