/*
 * Keeps a process-wide list of enabled canvases, fits each root canvas to the screen, and walks
 * its object tree to lay out rects and collect graphics. Populate later hands those graphics a
 * draw list, so it draws what the last Rebuild collected. Nested canvases get no rebuild of their
 * own from RebuildAll; the walk from their root reaches their objects.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/render/screen.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

namespace {
// A function-local static is built on first use, so static initialisation order does not matter.
// The pointers are not owned; OnDisable has to remove them.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
// Counts enables, not canvases: one that is disabled and enabled again sorts after its equals.
uint64_t gEnableCounter = 0;
constexpr int kMaxDepth = 128;
}  // namespace

float Canvas::ComputeScale(int screenWidth, int screenHeight) const {
  if (scaleMode == ScaleMode::ConstantPixelSize)
    return scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
  // Written as !(x > 0) so that NaN is caught as well as zero and negative sizes.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || screenWidth <= 0 ||
      screenHeight <= 0)
    return 1.0f;
  // Blend in log space, so that halving one side and doubling the other averages to 1.
  const float logW = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
  const float logH = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
  // A 3840x1080 screen with a 1920x1080 reference gives logs 1 and 0; a match of 0.5 yields 2^0.5,
  // about 1.41.
  return std::exp2(mathf::Lerp(logW, logH, mathf::Clamp01(matchWidthOrHeight)));
}

// The search starts at the parent, so the canvas cannot find itself.
bool Canvas::IsRootCanvas() const {
  const Transform* parent = GetTransform().GetParent();
  return !parent || !parent->GetSceneObject().GetComponentInParent<Canvas>();
}

void Canvas::OnEnable() {
  _enableOrder = ++gEnableCounter;
  Enabled().push_back(this);
}

void Canvas::OnDisable() {
  std::erase(Enabled(), this);
  _graphics.clear();
}

void Canvas::RootCanvases(const Engine& engine, std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : Enabled())
    if (&c->GetEngine() == &engine && c->IsRootCanvas()) out.push_back(c);
  // The enable order is unique, so a plain sort is stable enough (and does not allocate).
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->_enableOrder < b->_enableOrder;
  });
}

void Canvas::RebuildAll(const Engine& engine) {
  // Kept between calls so that its capacity is reused.
  static thread_local std::vector<Canvas*> canvases;
  RootCanvases(engine, canvases);
  for (Canvas* c : canvases)
    c->Rebuild(Screen::Width(), Screen::Height());
}

void Canvas::ForceUpdateCanvases() {
  if (Engine::Exists()) RebuildAll(Engine::Get());
}

void Canvas::PlaceOnScreen(int screenWidth, int screenHeight) {
  _scale = ComputeScale(screenWidth, screenHeight);
  const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  Transform& t = GetTransform();
  const Vec3 centre{w * 0.5f, h * 0.5f, 0};
  if (t.GetPosition() != centre) t.SetPosition(centre);
  const Vec3 scale{_scale, _scale, 1};
  if (t.GetLocalScale() != scale) t.SetLocalScale(scale);
  // The rect is in canvas units, centred on the origin: 1920x1080 at scale 2 gives -480, -270,
  // 960, 540.
  _rect = Rect(-w * 0.5f / _scale, -h * 0.5f / _scale, w / _scale, h / _scale);
  if (auto* rt = GetSceneObject().GetComponent<RectTransform>()) rt->SetRootRect(_rect);
}

void Canvas::Awake() {
  // Gives a root canvas its scale and rect before its first Rebuild.
  if (IsRootCanvas()) PlaceOnScreen(Screen::Width(), Screen::Height());
}

void Canvas::Rebuild(int screenWidth, int screenHeight) {
  PlaceOnScreen(screenWidth, screenHeight);
  _graphics.clear();
  CanvasGroupState state;
  Visit(GetSceneObject(), _rect, state, 0);
}

void Canvas::Visit(SceneObject& object, const Rect& parentRect, const CanvasGroupState& parentGroup,
                   int depth) {
  if (!object.IsActiveInHierarchy() || depth > kMaxDepth) return;
  Rect own = parentRect;
  const bool isRoot = depth == 0;
  if (auto* rt = object.GetComponent<RectTransform>()) {
    // The root's rect was already set by PlaceOnScreen, so only descendants are laid out against a
    // parent.
    if (!isRoot) rt->ApplyLayout(parentRect);
    own = rt->GetRect();
  }
  CanvasGroupState group = parentGroup;
  // Groups are resolved in a loop of their own so that the result covers the whole object, even
  // components listed before the CanvasGroup. Only the first active one counts.
  for (const auto& c : object.Components()) {
    auto* g = dynamic_cast<const CanvasGroup*>(c.get());
    if (g && g->IsActiveAndEnabled()) {
      group = g->Apply(parentGroup);
      break;
    }
  }
  for (const auto& c : object.Components()) {
    Component* comp = c.get();
    if (!comp->IsActiveAndEnabled()) continue;
    if (auto* graphic = dynamic_cast<Graphic*>(comp)) {
      // Entries are stored parent before child, and Populate keeps that order.
      _graphics.push_back({graphic, group.alpha, group.blocksRaycasts});
    } else if (auto* layout = dynamic_cast<LayoutGroup*>(comp)) {
      // Runs before the children are visited below.
      layout->Arrange(own);
    } else if (auto* selectable = dynamic_cast<Selectable*>(comp)) {
      if (auto* slider = dynamic_cast<Slider*>(selectable))
        slider->UpdateVisuals();
      else if (auto* toggle = dynamic_cast<Toggle*>(selectable))
        toggle->UpdateVisuals();
      selectable->RefreshVisual(group.interactable);
    }
  }
  for (Transform* child : object.GetTransform().Children())
    Visit(child->GetSceneObject(), own, group, depth + 1);
}

void Canvas::Populate(UiDrawList& list, UiTextServices* text) {
  const Vec3 s = GetTransform().GetLocalScale();
  GraphicBuildContext context{list, 1.0f, s.x, text};
  for (const Entry& e : _graphics) {
    // The graphic may have been destroyed or disabled since the last Rebuild, so both are checked
    // again here.
    Graphic* g = e.graphic.Get();
    if (!g || !g->IsActiveAndEnabled()) continue;
    context.alpha = e.alpha;
    g->Populate(context);
  }
}

}  // namespace engine
