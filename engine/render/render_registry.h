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
  std::vector<Renderer*> renderers;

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
};

}  // namespace engine
