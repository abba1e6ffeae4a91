#pragma once
// The enabled cameras, lights and renderers, kept up to date by their OnEnable / OnDisable.
// Internal to the render module.

#include <algorithm>
#include <vector>

namespace engine {

class Camera;
class Light;
class Renderer;

struct RenderRegistry {
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;

  /// The enabled renderers in the order they were enabled. Each knows its place, so that a
  /// room's hundreds switching off or on do not each search the list: one that leaves leaves
  /// a hole, closed up (the order kept) when the list is next read.
  std::vector<Renderer*>& Renderers() {
    if (_rendererHoles) CloseRendererHoles();
    return _renderers;
  }
  void AddRenderer(Renderer& r);
  void RemoveRenderer(Renderer& r);

  static RenderRegistry& Get() {
    static RenderRegistry registry;
    return registry;
  }
  template <class T>
  static void Add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* item) {
    std::erase(list, item);
  }

 private:
  void CloseRendererHoles();
  std::vector<Renderer*> _renderers;
  bool _rendererHoles = false;
};

}  // namespace engine
