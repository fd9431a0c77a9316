/*
 * Drives WindowsManager inside a headless scene and checks how windows are shown, stacked, frozen,
 * closed and reused. The fixture's scene callback builds the manager, a dimmer, a button and
 * hidden window objects, and keeps raw pointers to them for the tests to compare against;
 * TransientWindow comes from a config template instead. Show and Close are checked right after the
 * call, whereas input taps, close conditions and the destruction of a closed transient window are
 * checked after world.Step(). Every test gets a fresh fixture, so counts and layers start over.
 */
#include <fw/ui/windows_manager.h>

#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Scene;
using engine::Vector2;
using fw::ui::WindowController;
using fw::ui::WindowsManager;
using fw::ui::WindowTemplate;

class PlainWindow : public WindowController {};
class OtherWindow : public WindowController {};
// Top() false makes Show place it under the current top window instead of above it.
class LowWindow : public WindowController {
  public:
    bool Top() const override { return false; }
};
// While it is open, the window below stops taking input.
class LockingWindow : public WindowController {
  public:
    bool LockInteractable() const override { return true; }
};
// Not unique, so closing destroys the object instead of keeping it for reuse. The fixture
// therefore holds no pointer to it.
class TransientWindow : public WindowController {
  public:
    bool Unique() const override { return false; }
};
class NoTapWindow : public WindowController {
  public:
    bool OutsideTap() const override { return false; }
};
// Has neither an object in the scene nor a template, so every lookup for it has to fail.
class MissingWindow : public WindowController {};

// A window object as a designer lays it out: its own canvas and input group, hidden until shown.
template <class W>
W& AddWindow(Scene& scene, engine::Transform* parent, const std::string& name) {
    GameObject& object = engine::ui::CreateUiObject(scene, name, parent);
    object.SetActive(false);
    object.AddComponent<engine::ui::Canvas>();
    // Locking is visible through this group: the tests read its Interactable and BlocksRaycasts
    // flags.
    object.AddComponent<engine::ui::CanvasGroup>();
    return object.AddComponent<W>();
}

// Half of a 1080 x 1920 screen in each direction.
constexpr Vector2 kButtonPoint{540.0f, 960.0f};  // the centre of the screen, where the UI button sits
// Must stay clear of the button, the one object the fixture gives an Image; the closing tap cases
// rely on hitting no UI here.
constexpr Vector2 kEmptyPoint{100.0f, 100.0f};

class ManagedWindows : public ::testing::Test {
  protected:
    ManagedWindows() {
        // An entry without a controller: finding the TransientWindow template must work with this
        // one in the same config.
        config->Add(WindowTemplate::Plain([](Scene& scene, engine::Transform* parent) -> GameObject& {
            return engine::ui::CreateUiObject(scene, "Decoration", parent);
        }));
        config->Add(
            WindowTemplate::Of<TransientWindow>([](Scene& scene, engine::Transform* parent) -> GameObject& {
                return AddWindow<TransientWindow>(scene, parent, "Transient").gameObject();
            }));
        // The callback captures this and fills in the pointers below, so they are null until the
        // scene is built. The config is already set by its member initializer at this point.
        world.RegisterScene("Windows", [this](Scene& scene) {
            GameObject& root = engine::ui::CreateUiObject(scene, "Manager");
            root.AddComponent<engine::ui::Canvas>();
            manager = &root.AddComponent<WindowsManager>();
            manager->SetConfig(config);
            // The manager-wide switch; a window can still refuse through its own OutsideTap(), as
            // NoTapWindow does.
            manager->SetOutsideTap(true);

            GameObject& dimmer = engine::ui::CreateUiObject(scene, "Dimmer", &root.transform());
            dimmer.AddComponent<engine::ui::Canvas>();
            // Starts hidden, matching a manager with no open windows; the dimmer test checks this
            // before its first Show.
            dimmer.SetActive(false);
            manager->SetFadePanel(engine::ui::AsRect(dimmer.transform()));
            manager->SetFadeScreen(true);

            // A UI element in the middle of the screen: taps on it are not outside taps.
            GameObject& button = engine::ui::CreateUiObject(scene, "Button", &root.transform());
            button.AddComponent<engine::ui::Image>();

            plain = &AddWindow<PlainWindow>(scene, &root.transform(), "Plain");
            other = &AddWindow<OtherWindow>(scene, &root.transform(), "Other");
            low = &AddWindow<LowWindow>(scene, &root.transform(), "Low");
            locking = &AddWindow<LockingWindow>(scene, &root.transform(), "Locking");
            noTap = &AddWindow<NoTapWindow>(scene, &root.transform(), "NoTap");
        });
        // Has to build the scene before the constructor returns, since tests use the pointers
        // without stepping the world first.
        world.LoadScene("Windows");
    }

    engine::GameObject* Dimmer() const { return &manager->FadePanel()->gameObject(); }

    // Declared first and so destroyed last, after the config handle below. The raw pointers refer
    // to objects in its scene and own nothing.
    platform::headless::TestWorld world;
    std::shared_ptr<fw::ui::WindowsManagerConfig> config = std::make_shared<fw::ui::WindowsManagerConfig>();
    WindowsManager* manager = nullptr;
    PlainWindow* plain = nullptr;
    OtherWindow* other = nullptr;
    LowWindow* low = nullptr;
    LockingWindow* locking = nullptr;
    NoTapWindow* noTap = nullptr;
};

// Each Show takes the highest open layer plus one: 2, then 3, then 4. Layer 1 is left to the
// dimmer.
TEST_F(ManagedWindows, WindowsStackFromSortingOrderTwo) {
    EXPECT_EQ(manager->Show<PlainWindow>(), plain);
    auto* transient = manager->Show<TransientWindow>();  // built from its template
    ASSERT_NE(transient, nullptr);
    EXPECT_EQ(manager->Show<OtherWindow>(), other);
    EXPECT_EQ(plain->Layer(), 2);
    EXPECT_EQ(transient->Layer(), 3);
    EXPECT_EQ(other->Layer(), 4);
    EXPECT_EQ(manager->Upper(), other);
    EXPECT_EQ(manager->Count(), 3u);
    for (WindowController* w : std::vector<WindowController*>{plain, transient, other}) {
        EXPECT_TRUE(w->OverrideSorting());
        EXPECT_TRUE(w->gameObject().ActiveSelf());
        EXPECT_EQ(w->Manager(), manager);
        EXPECT_EQ(w->transform().Parent(), &manager->transform());
        EXPECT_TRUE(w->IsShowed());
        EXPECT_FALSE(w->IsClosed());
    }
}

TEST_F(ManagedWindows, NonTopWindowGoesBelowTheCurrentTop) {
    manager->Show<PlainWindow>();
    manager->Show<LowWindow>();
    // Plain holds layer 2, so the low window lands one under it, at 1, and Plain stays the upper
    // window.
    EXPECT_EQ(low->Layer(), 1);
    EXPECT_EQ(manager->Upper(), plain);
}

TEST_F(ManagedWindows, UpperPrefersTheEarliestOfEqualLayers) {
    manager->Show<PlainWindow>();
    manager->Show<OtherWindow>();
    // Show hands out rising layers, here 2 and 3, so the tie at 7 has to be set by hand. Plain was
    // shown first and must win it.
    plain->SetLayer(7);
    other->SetLayer(7);
    EXPECT_EQ(manager->Upper(), plain);
}

TEST_F(ManagedWindows, DimmerCoversTheScreenWhileAnyWindowIsOpen) {
    int allClosed = 0;
    // The handler refers to the local counter, so the connection is declared after it and is
    // released before the counter goes away.
    const engine::ScopedConnection onAllClosed =
        manager->OnAllClosed().Connect([&allClosed] { ++allClosed; });
    EXPECT_FALSE(Dimmer()->ActiveSelf());

    manager->Show<PlainWindow>();
    EXPECT_TRUE(Dimmer()->ActiveSelf());
    EXPECT_EQ(Dimmer()->GetComponent<engine::ui::Canvas>()->SortingOrder(), 1);
    manager->Show<OtherWindow>();

    // Closing the lower window first leaves one open, so the dimmer must stay and the all-closed
    // event must not fire yet.
    plain->Close();
    EXPECT_TRUE(Dimmer()->ActiveSelf());
    EXPECT_EQ(allClosed, 0);
    other->Close();
    EXPECT_FALSE(Dimmer()->ActiveSelf());
    EXPECT_EQ(allClosed, 1);
    EXPECT_EQ(manager->Upper(), nullptr);
}

TEST_F(ManagedWindows, AWindowShownAgainWhileOpenCountsOnce) {
    int allClosed = 0;
    const engine::ScopedConnection onAllClosed2 =
        manager->OnAllClosed().Connect([&allClosed] { ++allClosed; });
    manager->Show<PlainWindow>();
    manager->Show<PlainWindow>();  // e.g. a state entered twice shows its window twice
    EXPECT_EQ(manager->Count(), 1u);
    EXPECT_EQ(plain->Layer(), 2);

    // One Close has to undo both Shows; a second entry for the same window would leave the count
    // at 1 and the dimmer on.
    plain->Close();
    EXPECT_EQ(manager->Count(), 0u);
    EXPECT_EQ(manager->Upper(), nullptr);
    EXPECT_FALSE(Dimmer()->ActiveSelf()) << "the dimmer would stay over a screen without windows";
    EXPECT_EQ(allClosed, 1);

    // Shown again over another window, it moves to the top.
    manager->Show<PlainWindow>();
    manager->Show<OtherWindow>();
    manager->Show<PlainWindow>();
    EXPECT_EQ(manager->Count(), 2u);
    EXPECT_EQ(manager->Upper(), plain);
    // Plain takes 2 and Other 3; showing Plain again gives it 3 + 1 = 4, not its old layer back.
    EXPECT_EQ(plain->Layer(), 4);
}

TEST_F(ManagedWindows, UniqueWindowsAreReusedOthersAreBuiltAgain) {
    manager->Show<PlainWindow>();
    manager->Close<PlainWindow>();
    EXPECT_FALSE(plain->gameObject().ActiveSelf());
    EXPECT_TRUE(plain->IsClosed());
    EXPECT_TRUE(plain->IsShowed());  // stays true after closing
    EXPECT_EQ(manager->Show<PlainWindow>(), plain);
    EXPECT_FALSE(plain->IsClosed());
    manager->Close<PlainWindow>();
    // Plain was closed twice but is held once, because showing it again takes it out of the closed
    // set.
    EXPECT_EQ(manager->ClosedUniqueCount(), 1u);

    auto* first = manager->Show<TransientWindow>();
    // The raw pointer dangles once the object is destroyed. The weak reference can still tell that
    // it expired and keeps the id for the comparison below.
    engine::WeakRef<TransientWindow> firstRef(first);
    first->Close();
    world.Step();  // the closed object is destroyed at the end of the frame
    EXPECT_TRUE(firstRef.Expired());
    auto* second = manager->Show<TransientWindow>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Id(), firstRef.Id());
    // Plain and the first transient window are both closed, so stacking begins at 2 again.
    EXPECT_EQ(second->Layer(), 2);
}

TEST_F(ManagedWindows, LockingWindowFreezesTheWindowBelowUntilItCloses) {
    manager->Show<PlainWindow>();
    manager->Show<LockingWindow>();
    auto* group = plain->gameObject().GetComponent<engine::ui::CanvasGroup>();
    EXPECT_FALSE(group->Interactable());
    EXPECT_FALSE(group->BlocksRaycasts());

    locking->Close();
    EXPECT_TRUE(group->Interactable());
    EXPECT_TRUE(group->BlocksRaycasts());
}

TEST_F(ManagedWindows, AWindowClosedUnderALockComesBackTakingInput) {
    // A flow that closes its windows oldest first closes the frozen one while the lock is still on top.
    manager->Show<PlainWindow>();
    manager->Show<LockingWindow>();
    // Plain leaves the stack while frozen, so closing the lock afterwards no longer finds it
    // below. Its input flags must be restored some other way before it is used again.
    plain->Close();
    locking->Close();

    EXPECT_EQ(manager->Show<PlainWindow>(), plain);
    auto* group = plain->gameObject().GetComponent<engine::ui::CanvasGroup>();
    EXPECT_TRUE(group->Interactable()) << "the reused window would ignore every tap";
    EXPECT_TRUE(group->BlocksRaycasts());

    // The lock still freezes it when it is shown again, and releases it at close.
    manager->Show<LockingWindow>();
    EXPECT_FALSE(group->Interactable());
    locking->Close();
    EXPECT_TRUE(group->Interactable());
}

struct TapCase {
    const char* name;
    bool showNoTapWindow;  // the top window ignores outside taps
    Vector2 where;
    bool touch;  // a held touch, else a mouse press
    bool closes;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

class OutsideTaps : public ManagedWindows, public ::testing::WithParamInterface<TapCase> {};

TEST_P(OutsideTaps, CloseTheTopWindowOnlyOutsideTheUi) {
    const TapCase& c = GetParam();
    manager->Show<PlainWindow>();
    // The two branches have different pointer types, so both are cast to the common base for the
    // conditional to compile.
    WindowController* top = c.showNoTapWindow ? static_cast<WindowController*>(manager->Show<NoTapWindow>())
                                              : static_cast<WindowController*>(plain);
    // Rules out a window that closes by itself, which would make the closing cases pass without
    // any tap.
    world.Step();  // no input: nothing happens
    ASSERT_FALSE(top->IsClosed());
    if (c.touch) {
        world.Touch(0, c.where, engine::TouchPhase::Began);
    } else {
        world.MouseDown(c.where);
    }
    world.Step();
    EXPECT_EQ(top->IsClosed(), c.closes);
    // Closing cases open Plain alone, so nothing may remain. The NoTap case has two windows and
    // expects the top one to stay.
    if (c.closes) {
        EXPECT_EQ(manager->Count(), 0u);
    }
}

// The lambda turns each name into part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OutsideTaps,
                         ::testing::Values(TapCase{"TouchOnEmptyArea", false, kEmptyPoint, true, true},
                                           TapCase{"MousePressOnEmptyArea", false, kEmptyPoint, false, true},
                                           TapCase{"TouchOnUi", false, kButtonPoint, true, false},
                                           TapCase{"WindowIgnoringTaps", true, kEmptyPoint, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagedWindows, EachShowingReactsToOneOutsideTapAtMost) {
    int taps = 0;
    // Connected before Show, so showing the window must keep handlers that are already there: the
    // first tap has to both count and close.
    const engine::ScopedConnection onOutsideTap =
        plain->OnOutsideTap().Connect([&taps] { ++taps; });  // as set in the editor, ahead of the show's own
    manager->Show<PlainWindow>();
    plain->DoOutsideTap();
    plain->DoOutsideTap();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(plain->IsClosed());
}

TEST_F(ManagedWindows, MissingWindowTypeIsReported) {
    // Drops messages logged while the scene was set up, so the count below covers this test alone.
    world.Log().Clear();
    EXPECT_EQ(manager->Show<MissingWindow>(), nullptr);
    EXPECT_FALSE(manager->IsShowed<MissingWindow>());
    EXPECT_THROW(manager->Close<MissingWindow>(), fw::ui::WindowNotFoundError);
    // Covers the three calls above. GetWindow comes after the count, so whether it logs is not
    // checked.
    EXPECT_EQ(world.Log().Count("View not found: MissingWindow"), 3u);
    EXPECT_EQ(manager->GetWindow<MissingWindow>(), nullptr);

    // A closed window is inactive, so it counts as not shown.
    manager->Show<PlainWindow>();
    EXPECT_TRUE(manager->IsShowed<PlainWindow>());
    EXPECT_EQ(manager->GetWindow<PlainWindow>(), plain);
    plain->Close();
    EXPECT_FALSE(manager->IsShowed<PlainWindow>());
    EXPECT_EQ(manager->GetWindow<PlainWindow>(), nullptr);
}

TEST_F(ManagedWindows, WindowEventsFireOnceAndAreDroppedAtClose) {
    std::vector<std::string> seen;
    const engine::ScopedConnection onShowed =
        plain->OnShowed().Connect([&seen] { seen.push_back("showed"); });
    const engine::ScopedConnection onClosed =
        plain->OnClosed().Connect([&seen] { seen.push_back("closed"); });
    const engine::ScopedConnection onResult =
        plain->OnResult().Connect([&seen, this](const fw::ui::WindowResult& r) {
            seen.push_back(r.Controller == plain ? "result from window" : "result from elsewhere");
        });
    manager->Show<PlainWindow>();
    plain->SendResult();
    plain->Close();
    // The connections are still in scope, yet the first close has dropped the handlers, so this
    // second round adds nothing to the list.
    manager->Show<PlainWindow>();
    plain->SendResult();
    plain->Close();
    EXPECT_EQ(seen, (std::vector<std::string>{"showed", "result from window", "closed"}));
}

TEST_F(ManagedWindows, CloseConditionClosesTheWindowOnTheNextFrame) {
    bool done = false;
    manager->Show<PlainWindow>();
    // The condition reads the local flag by reference, so changing it later is enough. It is
    // evaluated during Step: the first one sees false and leaves the window open.
    plain->SetCloseCondition([&done] { return done; });
    world.Step();
    EXPECT_FALSE(plain->IsClosed());
    done = true;
    world.Step();
    EXPECT_TRUE(plain->IsClosed());
    EXPECT_EQ(manager->Count(), 0u);
}

}  // namespace
