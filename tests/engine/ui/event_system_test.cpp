/*
 * Checks how pointers reach interface elements and when they are left to the game behind them. The
 * fixture puts one button on a canvas and a probe in the world that fires on release unless the
 * pointer counts as over the interface, so many tests check both sides of a gesture: what the
 * button received and whether a shot was fired. Pointer input is queued on the test world and
 * takes effect at the next Step, in which the event system notifies elements before the probe's
 * Update runs. Further tests cover selection, drags, cancelled presses and canvas groups.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/pointer_events.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// Fires a single-shot weapon the way the game's input does: in its Update, on the frame the
// primary pointer goes up, unless the pointer is over the interface. Also notes, every frame
// the pointer is held, whether it counted as over the interface.
class AimProbe : public Component {
  BRAKKON_COMPONENT(AimProbe)

 public:
  // Must be set before the first Update: calling an empty std::function throws.
  std::function<bool()> overInterface;
  std::vector<Vec2> shots;
  std::vector<bool> heldOver;
  // Optional and owned by the test; it is left null unless a test compares the release with other
  // notifications.
  std::vector<std::string>* order = nullptr;

  void Update() override {
    const Input& in = GetEngine().GetInput();
    // Asked once per frame, so the held record and the decision to fire rest on the same answer.
    const bool over = overInterface();
    if (in.PointerHeld()) heldOver.push_back(over);
    if (in.PointerUp()) {
      if (order) order->push_back("release step");
      if (!over) shots.push_back(in.PointerPosition());
    }
  }
};

// Records the drag calls it receives in order, with the position of each drag step, so tests can
// compare whole sequences.
class DragProbe : public Component, public PointerDownReceiver, public DragReceiver {
  BRAKKON_COMPONENT(DragProbe)

 public:
  std::vector<std::string> log;
  std::vector<Vec2> positions;
  // Returned by UseDragThreshold; while true, a drag waits until the pointer has moved far enough.
  bool threshold = true;
  void OnPointerDown(const PointerEvent&) override { log.push_back("down"); }
  void OnBeginDrag(const PointerEvent&) override { log.push_back("begin"); }
  void OnDrag(const PointerEvent& e) override {
    log.push_back("drag");
    positions.push_back(e.position);
  }
  void OnEndDrag(const PointerEvent&) override { log.push_back("end"); }
  bool UseDragThreshold() const override { return threshold; }
};

class EventSystemTest : public UiFixture {
 protected:
  EventSystemTest() {
    button = MakeButton("Fire", {100, 100, 200, 100});
    button->onClick.Subscribe([this] { ++clicks; });
    probe = world.Spawn("Input")->AddComponent<AimProbe>();
    // Set before the Step below, which runs the probe's first Update.
    probe->overInterface = [this] { return PointerOverInterface(); };
    world.Step();
  }
  // The button covers x 100 to 300 and y 100 to 200. The second point has no element under it
  // unless a test puts one there.
  static constexpr Vec2 kOnButton{150, 150};
  static constexpr Vec2 kOnRoom{600, 450};

  Button* button = nullptr;
  AimProbe* probe = nullptr;
  int clicks = 0;
};

// ---- Is a pointer over an element? ----

TEST_F(EventSystemTest, MouseOverAnElementIsReported) {
  struct Case {
    Vec2 at;
    bool over;
  };
  // Edges count as inside: both (100, 100) and (300, 200) are over the button, while one pixel
  // beyond, at x 99 or y 201, is not.
  const Case cases[] = {
      {{150, 150}, true},  {{100, 100}, true},  {{300, 200}, true}, {{99, 150}, false},
      {{150, 201}, false}, {{600, 450}, false}, {{0, 0}, false},
  };
  for (const Case& c : cases) {
    world.Move(c.at);
    world.Step();
    EXPECT_EQ(events->IsPointerOverGameObject(), c.over) << c.at.x << ", " << c.at.y;
    // Calling without an id must mean the mouse, so both forms are held to the same answer.
    EXPECT_EQ(events->IsPointerOverGameObject(EventSystem::kMousePointerId), c.over);
  }
}

TEST_F(EventSystemTest, GraphicThatIsNotARaycastTargetIsNotOver) {
  // The image is still drawn and the button still enabled; this flag alone removes it from pointer
  // tests.
  button->GetComponent<Image>()->raycastTarget = false;
  world.Move(kOnButton);
  world.Step();
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

// A window closed to nothing (zero size, or scaled to zero) must not take the touches at its
// centre: a tap on the room there would be swallowed.
TEST_F(EventSystemTest, ElementWithNoAreaIsNotOver) {
  Button* closed = MakeButton("Closed", {600, 450, 0, 0});
  Button* shrunk = MakeButton("Shrunk", {500, 400, 200, 100});
  // The rectangle keeps its layout size of 200 x 100 around (600, 450), the same centre as the
  // zero-sized button; only the scale takes its area away.
  shrunk->GetTransform().SetLocalScale({0, 0, 1});
  world.Step();
  for (Vec2 at : {Vec2{600, 450}, Vec2{600, 451}}) {
    world.Move(at);
    world.Step();
    EXPECT_FALSE(events->IsPointerOverGameObject()) << at.x << ", " << at.y;
  }
  EXPECT_NE(closed, nullptr);
}

TEST_F(EventSystemTest, InactiveOrDisabledElementIsNotOver) {
  world.Move(kOnButton);
  world.Step();
  // Confirms that the pointer is over the button first, since the later checks for false would
  // otherwise pass for the wrong reason.
  ASSERT_TRUE(events->IsPointerOverGameObject());
  button->GetComponent<Image>()->SetEnabled(false);
  world.Step();
  EXPECT_FALSE(events->IsPointerOverGameObject());
  button->GetComponent<Image>()->SetEnabled(true);
  // The image is enabled again beforehand, so that the inactive object is the sole reason for the
  // second miss.
  button->GetSceneObject().SetActive(false);
  world.Step();
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, TouchesAreReportedPerFinger) {
  world.Press(kOnButton, true, 0);
  // Finger ids need not be consecutive: 0 and 3 are looked up by id, not by position in a list.
  world.Press(kOnRoom, true, 3);
  world.Step();
  EXPECT_TRUE(events->IsPointerOverGameObject(0));
  EXPECT_FALSE(events->IsPointerOverGameObject(3));
  EXPECT_FALSE(events->IsPointerOverGameObject(7)) << "no such finger";
  EXPECT_EQ(events->GetPointerTarget(0), &button->GetSceneObject());

  // The fingers swap places, so both answers must flip independently.
  world.Move(kOnRoom, true, 0);
  world.Move(kOnButton, true, 3);
  world.Step();
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  EXPECT_TRUE(events->IsPointerOverGameObject(3));
}

TEST_F(EventSystemTest, TouchCountsInTheFrameItEndsAndIsForgottenAfter) {
  world.Press(kOnButton, true, 2);
  world.Step();
  world.Release(kOnButton, true, 2);
  world.Step();
  // Game code that acts on the release asks in this very frame, so the finger's last target has to
  // survive until the next one.
  EXPECT_TRUE(events->IsPointerOverGameObject(2)) << "the frame the finger lifts";
  world.Step();
  EXPECT_FALSE(events->IsPointerOverGameObject(2));
}

TEST_F(EventSystemTest, MouseThatWasNeverUsedIsNotOverAnything) {
  // An element in the corner where the untouched mouse position lies.
  Element("Corner", {0, 0, 50, 50});
  // A touch elsewhere must not bring the unused mouse to life at its default position, where the
  // corner element would catch it.
  world.Press(kOnRoom, true, 0);
  world.Step();
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, TopmostElementIsTheLastDrawn) {
  SceneObject* panel = Element("Panel", {0, 0, 400, 300});
  SceneObject* onPanel = Element("OnPanel", {10, 10, 50, 50}, panel);
  world.Move({20, 20});
  world.Step();
  // A child is drawn after its parent and so lies on top of it.
  EXPECT_EQ(events->GetPointerTarget(EventSystem::kMousePointerId), onPanel);
  world.Move({150, 150});  // the button was made first, so the panel covers it
  world.Step();
  EXPECT_EQ(events->GetPointerTarget(EventSystem::kMousePointerId), panel);
}

TEST_F(EventSystemTest, HigherSortingOrderCanvasTakesThePointer) {
  SceneObject* overlayObject = world.Spawn("Overlay");
  overlayObject->AddComponent<RectTransform>();
  auto* overlay = overlayObject->AddComponent<Canvas>();
  overlay->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  // Covers the whole 800 x 600 screen, so the sorting order alone decides whether the button can
  // be reached.
  SceneObject* cover = Element("Cover", {0, 0, 800, 600}, overlayObject);
  overlay->sortingOrder = -1;
  world.Move(kOnButton);
  world.Step();
  EXPECT_EQ(events->GetPointerTarget(-1), &button->GetSceneObject());
  // Changed while running: the canvases must be ordered afresh, not just once when they are
  // created.
  overlay->sortingOrder = 1;
  world.Step();
  EXPECT_EQ(events->GetPointerTarget(-1), cover);
}

// ---- Selection ----

enum class Target { InteractableButton, DisabledButton, PlainImage, Nothing, ButtonInLockedGroup };

// One press target and whether it should become the selection; where it should not, the earlier
// selection must be cleared.
struct SelectionCase {
  const char* name;
  Target target;
  bool selectsTarget;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.name;
}

class UiSelectionTest : public EventSystemTest,
                        public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(UiSelectionTest, PressSelectsOnlyInteractableSelectablesAndOtherwiseClears) {
  Button* other = MakeButton("Other", {400, 100, 100, 100});
  Element("Image", {400, 300, 100, 100});
  SceneObject* locked = Element("Locked", {550, 100, 200, 100});
  locked->AddComponent<CanvasGroup>()->interactable = false;
  // Child coordinates are relative to the parent, so this button spans x 550 to 650 on the screen
  // and the press at x 575 hits it. Its own interactable flag stays true; the locked group
  // overrides it.
  Button* lockedButton = MakeButton("LockedButton", {0, 0, 100, 100}, locked);
  world.Step();

  // Something is selected beforehand.
  world.Tap(kOnButton, true);
  // Starts from a real selection, so that a null result later proves clearing and not just that
  // nothing was ever selected.
  ASSERT_EQ(events->GetCurrentSelectedGameObject(), &button->GetSceneObject());

  Vec2 at{};
  SceneObject* expected = nullptr;
  switch (GetParam().target) {
    case Target::InteractableButton:
      at = {450, 150};
      expected = &other->GetSceneObject();
      break;
    case Target::DisabledButton:
      // Disabled only for this case; the other rows need the same button working or do not touch
      // it.
      other->interactable = false;
      at = {450, 150};
      break;
    case Target::PlainImage:
      at = {450, 350};
      break;
    case Target::Nothing:
      at = kOnRoom;
      break;
    case Target::ButtonInLockedGroup:
      at = {575, 150};
      break;
  }
  (void)lockedButton;
  world.Press(at, true);
  world.Step();
  // Checked while the finger is still down: selection happens on the press and does not wait for a
  // click.
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), GetParam().selectsTarget ? expected : nullptr);
  world.Release(at, true);
  world.Step();
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), GetParam().selectsTarget ? expected : nullptr)
      << "releasing keeps the selection";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, UiSelectionTest,
    ::testing::Values(SelectionCase{"InteractableButton", Target::InteractableButton, true},
                      SelectionCase{"DisabledButton", Target::DisabledButton, false},
                      SelectionCase{"PlainImage", Target::PlainImage, false},
                      SelectionCase{"Nothing", Target::Nothing, false},
                      SelectionCase{"ButtonInLockedGroup", Target::ButtonInLockedGroup, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(EventSystemTest, SelectionStaysAfterReleaseUntilTheNextPressElsewhere) {
  world.Tap(kOnButton, true);
  world.Step(5);
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), &button->GetSceneObject());
  // No finger is down here. The rule used by the probe counts a selected interface object as over,
  // even when no pointer is near it.
  EXPECT_TRUE(PointerOverInterface()) << "a selected interface object counts as over";
  // The press alone is enough to deselect; no release follows.
  world.Press(kOnRoom, true);
  world.Step();
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, DestroyedSelectionReadsAsNone) {
  world.Tap(kOnButton, true);
  ASSERT_NE(events->GetCurrentSelectedGameObject(), nullptr);
  // The event system still refers to the button when it is destroyed, so the getter has to return
  // null instead of a dead object.
  world->Destroy(button->GetSceneObject());
  world.Step();
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), nullptr);
  EXPECT_FALSE(PointerOverInterface());
}

// ---- The input rules built on the event system ----

TEST_F(EventSystemTest, TapOnTheRoomFiresOnceOnReleaseAtTheReleasePoint) {
  world.Press(kOnRoom, true);
  world.Step();
  // Moves between press and release, so the shot's position shows which of the two points was
  // used.
  world.Move({610, 440}, true);
  world.Step();
  EXPECT_TRUE(probe->shots.empty());
  world.Release({610, 440}, true);
  world.Step();
  ASSERT_EQ(probe->shots.size(), 1u);
  EXPECT_EQ(probe->shots[0], (Vec2{610, 440}));
  // Further frames without input must not repeat the release.
  world.Step(3);
  EXPECT_EQ(probe->shots.size(), 1u);
}

TEST_F(EventSystemTest, TapThatEndsOverAButtonDoesNotFire) {
  world.Tap(kOnButton, true);
  EXPECT_TRUE(probe->shots.empty()) << "tap on the button";
  EXPECT_EQ(clicks, 1);

  // A press in the room dragged onto the button (the selection was cleared by the press).
  world.Press(kOnRoom, true);
  world.Step();
  // The press in the room left nothing selected, so only the finger's position over the button can
  // hold the shot back at the release.
  world.Move(kOnButton, true);
  world.Step();
  world.Release(kOnButton, true);
  world.Step();
  EXPECT_TRUE(probe->shots.empty());
  EXPECT_EQ(clicks, 1) << "the press did not start on the button";
}

TEST_F(EventSystemTest, DragFromAButtonIntoTheRoomDoesNotFireWhileTheButtonIsSelected) {
  world.Press(kOnButton, true);
  world.Step();
  world.Move(kOnRoom, true);
  world.Step();
  // The position no longer protects the button's drag: the selection made by the press is the only
  // thing that stops this shot.
  EXPECT_FALSE(events->IsPointerOverGameObject(0)) << "the finger is over the room";
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), &button->GetSceneObject());
  world.Release(kOnRoom, true);
  world.Step();
  EXPECT_TRUE(probe->shots.empty());
  EXPECT_EQ(clicks, 0) << "released away from the button";

  // The next tap on the room deselects the button on its press and fires on its release.
  world.Tap(kOnRoom, true);
  // This press clears the selection before its own release is judged, so the same spot that was
  // silent above now fires.
  EXPECT_EQ(probe->shots.size(), 1u);
}

TEST_F(EventSystemTest, SelectedObjectOffTheInterfaceLayerDoesNotCount) {
  // The gesture is the same as in the drag from the button into the room, but off the interface
  // layer the selection is ignored and the shot goes out.
  button->GetSceneObject().SetLayer(0);
  world.Press(kOnButton, true);
  world.Step();
  world.Move(kOnRoom, true);
  world.Step();
  world.Release(kOnRoom, true);
  world.Step();
  EXPECT_EQ(probe->shots.size(), 1u);
}

TEST_F(EventSystemTest, HoldSlidingOntoTheInterfaceAndBackFollowsTheFinger) {
  Element("Panel", {400, 0, 400, 200});  // a plain panel, not selectable
  world.Press(kOnRoom, true);
  world.Step();
  // The panel covers y 0 to 200, so y 100 is on it. As it cannot be selected, the answer returns
  // to false when the finger leaves.
  world.Move({600, 100}, true);
  world.Step();
  world.Move(kOnRoom, true);
  world.Step();
  EXPECT_EQ(probe->heldOver, (std::vector<bool>{false, true, false}));
}

TEST_F(EventSystemTest, MouseFollowsTheSameRules) {
  // Leaving out the touch flag sends the tap as mouse input.
  world.Tap(kOnRoom);
  ASSERT_EQ(probe->shots.size(), 1u);
  world.Tap(kOnButton);
  EXPECT_EQ(probe->shots.size(), 1u);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ButtonNotificationsComeBeforeTheFrameStep) {
  std::vector<std::string> order;
  probe->order = &order;
  auto* notifications = button->GetSceneObject().AddComponent<PointerEvents>();
  notifications->onPointerUp.Subscribe([&](const PointerEvent&) { order.push_back("button up"); });
  // Both entries come from the same release, so the order shows that elements hear of it before
  // component updates run. A handler can therefore change what the probe sees in that frame.
  world.Tap(kOnButton, true);
  EXPECT_EQ(order, (std::vector<std::string>{"button up", "release step"}));
}

// ---- Pointer notifications ----

TEST_F(EventSystemTest, DownUpAndClickGoToTheElementPressed) {
  auto* rec = button->GetSceneObject().AddComponent<Recorder>();
  // A mouse can hover, so it enters the button before pressing. It also stays there after the
  // click, which is why no exit is logged.
  world.Move(kOnButton);
  world.Step();
  world.Press(kOnButton);
  world.Step();
  world.Release(kOnButton);
  world.Step();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "down", "up", "click"}));

  rec->log.clear();
  world.Press(kOnButton);
  world.Step();
  world.Release(kOnRoom);  // moved off before release: up but no click
  world.Step();
  // No second enter, since the mouse had not left. The up still goes to the pressed element
  // although the pointer is elsewhere, and the exit comes before it.
  EXPECT_EQ(rec->log, (std::vector<std::string>{"down", "exit", "up"}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressOnAChildWithoutReceiverGoesToTheNearestParentReceiver) {
  auto* rec = button->GetSceneObject().AddComponent<Recorder>();
  Element("Label", {10, 10, 50, 30}, &button->GetSceneObject());
  // Hits the label, which covers x 110 to 160 and y 110 to 140 and has no receiver, so the button
  // above it takes the press.
  world.Tap({115, 115}, true);
  EXPECT_EQ(clicks, 1);
  // A touch ceases to exist when lifted, so unlike the mouse it ends with an exit.
  EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
}

TEST_F(EventSystemTest, DragBeginsPastTheThresholdAndEndsOnRelease) {
  SceneObject* pad = Element("Pad", {400, 300, 300, 200});
  auto* drag = pad->AddComponent<DragProbe>();
  // Moving 5 pixels stays below this and leaves the press as it was; moving 20 passes it.
  events->dragThreshold = 10;
  world.Press({500, 400}, true);
  world.Step();
  world.Move({505, 400}, true);
  world.Step();
  EXPECT_EQ(drag->log, (std::vector<std::string>{"down"}));
  EXPECT_FALSE(events->IsPointerDragging(0));
  world.Move({520, 400}, true);
  world.Step();
  EXPECT_TRUE(events->IsPointerDragging(0));
  world.Move({100, 50}, true);  // drags continue outside the element
  world.Step();
  world.Release({100, 50}, true);
  world.Step();
  // The first move past the threshold gives both begin and drag, the next gives one more drag, and
  // the release adds only end.
  EXPECT_EQ(drag->log, (std::vector<std::string>{"down", "begin", "drag", "drag", "end"}));
  EXPECT_EQ(drag->positions.back(), (Vec2{100, 50}));
}

TEST_F(EventSystemTest, DragTakenByAParentEndsTheChildsPressWithoutAClick) {
  SceneObject* list = Element("List", {400, 100, 300, 400});
  auto* drag = list->AddComponent<DragProbe>();
  Button* item = MakeButton("Item", {0, 0, 300, 100}, list);
  int itemClicks = 0;
  item->onClick.Subscribe([&] { ++itemClicks; });
  auto* rec = item->GetSceneObject().AddComponent<Recorder>();
  world.Press({500, 150}, true);
  world.Step();
  world.Move({500, 180}, true);
  world.Step();
  // Back at the starting point, so the release is over the item again. The press was already given
  // up to the drag and must not turn into a click.
  world.Move({500, 150}, true);
  world.Step();
  world.Release({500, 150}, true);
  world.Step();
  EXPECT_EQ(itemClicks, 0);
  // The up arrives when the list takes the drag, so the item does not remain pressed.
  EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "down", "up", "exit"}));
  // There is no down: the press went to the item, the nearest receiver, and the list joins only
  // with the drag.
  EXPECT_EQ(drag->log, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
}

TEST_F(EventSystemTest, ClearedInputCancelsAPressWithoutAClick) {
  auto* rec = button->GetSceneObject().AddComponent<Recorder>();
  world.Press(kOnButton, true);
  world.Step();
  // The pointer disappears without a release event. The button still gets up and exit, so it is
  // not left pressed, but no click.
  world->GetInput().Clear();
  world.Step();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "down", "up", "exit"}));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
}

TEST_F(EventSystemTest, TapWithinOneFrameIsAPressAndARelease) {
  world.Press(kOnButton, true);
  world.Release(kOnButton, true);
  // Both events are waiting when this single Step runs, so they must be handled one after the
  // other; looking at the final state alone would miss the press.
  world.Step();
  EXPECT_EQ(clicks, 1);
}

// ---- Canvas groups and touches ----

TEST_F(EventSystemTest, GroupThatDoesNotBlockLetsTouchesThroughToTheRoom) {
  auto* group = button->GetSceneObject().AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  world.Tap(kOnButton, true);
  EXPECT_EQ(clicks, 0);
  // The room sees the tap because the button is neither hit nor selected; either would have
  // stopped the shot.
  EXPECT_EQ(probe->shots.size(), 1u) << "the tap reached the room";
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, GroupThatDoesNotBlockLetsTouchesThroughToElementsBelow) {
  // Made after the button, so it is drawn on top and would take the tap if its group blocked.
  SceneObject* overlay = Element("Overlay", {0, 0, 800, 600});
  overlay->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  world.Tap(kOnButton, true);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, NestedGroupsCombine) {
  struct Case {
    bool parentBlocks, childBlocks, childIgnoresParent, over;
  };
  // A child is hit when its own group blocks and the parent blocks too or is ignored. So false,
  // true, true is over, while true, false, true is not: ignoring the parent cannot undo the
  // child's own setting.
  const Case cases[] = {
      {true, true, false, true}, {false, true, false, false}, {true, false, false, false},
      {false, true, true, true}, {true, false, true, false},
  };
  SceneObject* outer = Element("Outer", {0, 0, 800, 600}, nullptr, false);
  SceneObject* inner = Element("Inner", {0, 0, 800, 600}, outer, false);
  auto* parentGroup = outer->AddComponent<CanvasGroup>();
  auto* childGroup = inner->AddComponent<CanvasGroup>();
  SceneObject* target = Element("Target", {500, 400, 100, 100}, inner);
  // The groups are changed in place, with no pointer movement after the first case, so each Step
  // must test the resting pointer again.
  for (const Case& c : cases) {
    parentGroup->blocksRaycasts = c.parentBlocks;
    childGroup->blocksRaycasts = c.childBlocks;
    childGroup->ignoreParentGroups = c.childIgnoresParent;
    world.Move({550, 450});
    world.Step();
    EXPECT_EQ(events->GetPointerTarget(-1) == target, c.over)
        << c.parentBlocks << c.childBlocks << c.childIgnoresParent;
  }
}

TEST_F(EventSystemTest, NonInteractableGroupStillBlocksButNothingReacts) {
  auto* group = button->GetSceneObject().AddComponent<CanvasGroup>();
  group->interactable = false;
  world.Press(kOnButton, true);
  world.Step();
  // Blocking and reacting are separate: the finger is over the button, which also holds back the
  // shot, but it neither selects nor clicks.
  EXPECT_TRUE(events->IsPointerOverGameObject(0));
  EXPECT_EQ(events->GetCurrentSelectedGameObject(), nullptr);
  world.Release(kOnButton, true);
  world.Step();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(probe->shots.empty());
}

TEST_F(EventSystemTest, FadedOutHudTakesNoTouchesAndFadedInTakesThemAgain) {
  SceneObject* hud = Element("Hud", {0, 0, 800, 600}, nullptr, false);
  auto* group = hud->AddComponent<CanvasGroup>();
  // The new parent starts at (0, 0), so the button keeps its place on the screen.
  button->GetTransform().SetParent(&hud->GetTransform(), false);
  group->alpha = 0;
  // Fading alone is not relied on here; blocking and interaction are switched off together with
  // the alpha.
  group->blocksRaycasts = false;
  group->interactable = false;
  world.Tap(kOnButton, true);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->shots.size(), 1u);
  group->alpha = 1;
  group->blocksRaycasts = true;
  group->interactable = true;
  world.Tap(kOnButton, true);
  EXPECT_EQ(clicks, 1);
  // Still the single shot from the faded tap: once the group is back, the button takes the touch
  // again.
  EXPECT_EQ(probe->shots.size(), 1u);
}

TEST(EventSystemWithoutUiSystem, ProcessesPointersInItsUpdate) {
  // The screen size is shared global state, so it is saved here and put back at the end for the
  // tests that follow.
  const int w = Screen::Width(), h = Screen::Height();
  Screen::SetSize(800, 600);
  {
    // Lives in an inner block, so that the world is destroyed before the screen size is restored.
    TestWorld world;
    auto* events = world.Spawn("EventSystem")->AddComponent<EventSystem>();
    SceneObject* canvasObject = world.Spawn("Canvas");
    canvasObject->AddComponent<Canvas>()->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    SceneObject* e = world.Spawn("Button", canvasObject);
    auto* rt = e->AddComponent<RectTransform>();
    // With default anchors the 100 x 100 button is centred on the 800 x 600 screen, so (400, 300)
    // is its middle.
    rt->sizeDelta = {100, 100};  // centred on the screen
    e->AddComponent<Image>();
    int clicks = 0;
    e->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
    world.Step();
    world.Tap({400, 300}, true);
    EXPECT_EQ(clicks, 1);
    world.Move({400, 300});
    world.Step();
    EXPECT_TRUE(events->IsPointerOverGameObject());
  }
  Screen::SetSize(w, h);
}

}  // namespace
}  // namespace engine::testing
