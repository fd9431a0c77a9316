// Stacked windows through a scene container, and the scene wiring of states and managed windows.
#include <fw/states/scene_states_manager.h>
#include <fw/ui/window_commands.h>
#include <fw/ui/window_views.h>
#include <fw/ui/windows_controller.h>
#include <fw/ui/windows_manager.h>

#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/render/animator.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Scene;
using engine::di::Container;
using engine::di::InstallerList;
using fw::ui::BaseWindowController;
using fw::ui::ViewTemplate;
using fw::ui::WindowsController;
using fw::ui::WindowType;

// Views that remember whether they take input; plain views hide by hiding their object.
class RecordingView : public fw::ui::BaseWindowView {
  public:
    // Hides without any animation and returns a finished task, which lets the tests with plain
    // views check results without stepping the world.
    engine::Task<void> Hide() override {
        gameObject().SetActive(false);
        return engine::CompletedTask();
    }
    void SetViewInteractable(bool value) override { interactable = value; }
    // Starts as true, so a test that reads false knows the window system has switched input off.
    bool interactable = true;
    // Holds the marker of the template that built the view, which tells apart two templates for
    // the same class.
    std::string madeBy;
};
class MainView : public RecordingView {};
class SettingsView : public RecordingView {};
// Has a controller but no template in the fixture's list, for the case of a missing view.
class OrphanView : public RecordingView {};
class AnimatedView : public fw::ui::BaseAnimatedWindowView {
  public:
    // Only the input switch is recorded here. Showing and hiding stay with the base class, since
    // its timing is what the animated tests check.
    void SetViewInteractable(bool value) override { interactable = value; }
    bool interactable = true;
};

// The counters are global because the window system creates the controllers itself and the tests
// have no hand in it. The fixture resets both before each test.
int gInitialized = 0;
int gDisposed = 0;

template <class V>
class CountingController : public BaseWindowController<V> {
  protected:
    void DoInitialize() override { ++gInitialized; }
    void DoDispose() override { ++gDisposed; }
};
class MainController : public CountingController<MainView> {};
class SettingsController : public CountingController<SettingsView> {};
class OrphanController : public CountingController<OrphanView> {};
class AnimatedController : public CountingController<AnimatedView> {};
// Deliberately derives from nothing, so it lacks the window role and must be refused.
class NotAWindow {};

// Makes a template that builds an object with one view of class V. The marker serves as object
// name and as the view's madeBy, and is captured by value because the lambda outlives this call.
template <class V>
ViewTemplate Template(std::string marker) {
    return ViewTemplate::Of<V>([marker](Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& object = engine::ui::CreateUiObject(scene, marker, parent);
        object.AddComponent<V>().madeBy = marker;
        return object;
    });
}

// Builds a view with real show and hide clips, so that opening and closing take the given number
// of seconds.
ViewTemplate AnimatedTemplate(float show, float hide) {
    return ViewTemplate::Of<AnimatedView>(
        [show, hide](Scene& scene, engine::Transform* parent) -> GameObject& {
            GameObject& object = engine::ui::CreateUiObject(scene, "Animated", parent);
            auto controller = std::make_shared<engine::AnimatorController>("window");
            controller->AddParameter("show", engine::AnimatorParameterType::Trigger);
            controller->AddParameter("hide", engine::AnimatorParameterType::Trigger);
            controller->AddState(
                "show", std::make_shared<engine::AnimationClip>(engine::AnimationClip{"show", show}));
            controller->AddState(
                "hide", std::make_shared<engine::AnimationClip>(engine::AnimationClip{"hide", hide}));
            auto& animator = object.AddComponent<engine::Animator>(controller);
            auto& screen = object.AddComponent<fw::ui::ScreenAnimator>();
            screen.windowAnimators.emplace_back(&animator);
            // The lengths are taken from the animators listed so far, so this call has to follow
            // the line that adds one.
            screen.ComputeLengths();
            // The view is added last, when the screen animator is already on the same object.
            object.AddComponent<AnimatedView>();
            return object;
        });
}

platform::headless::TestWorldOptions Frames(double delta) {
    platform::headless::TestWorldOptions options;
    options.frameDelta = delta;
    return options;
}

class StackedWindows : public ::testing::Test {
  protected:
    // Sets up the whole chain: templates go into the view container, the container into the
    // installer, and the installer into the scene registration. Loading the scene then yields a
    // scene container, from which the windows controller is resolved. The project context is
    // created before the load, so that the scene can get its container from it.
    StackedWindows() {
        gInitialized = 0;
        gDisposed = 0;
        // MainView is listed twice on purpose, and OrphanView not at all. The animated view takes
        // 0.3 seconds to show and 0.2 to hide.
        views = std::make_shared<fw::ui::WindowsViewContainer>(
            std::vector<ViewTemplate>{Template<MainView>("main"), Template<SettingsView>("settings"),
                                      Template<MainView>("second main"), AnimatedTemplate(0.3f, 0.2f)});
        installer = std::make_shared<fw::ui::WindowsSystemInstaller>(views, nullptr);
        context = std::make_unique<engine::di::ProjectContext>(world.Player(), InstallerList{});
        world.Scenes().RegisterScene(
            "Ui",
            [this](Scene& scene) {
                GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
                root.AddComponent<engine::ui::Canvas>();
                viewsRoot = engine::ui::AsRect(
                    engine::ui::CreateUiObject(scene, "Views", &root.transform()).transform());
                // The installer is older than the scene, so the parent for the views is handed
                // over here, as soon as it exists.
                installer->SetViewsRoot(viewsRoot);
            },
            InstallerList{installer});
        scene = world.LoadScene("Ui");
        container = context->ForScene(*scene);
        windows = &container->Resolve<WindowsController>();
    }

    // Finds the view through its controller. The result is null when there is no controller of
    // that class yet, and also when the controller exists without a view.
    template <class C>
    auto* View() {
        C* controller = windows->GetController<C>();
        return controller != nullptr ? controller->WindowView() : nullptr;
    }

    // Declared first and therefore destroyed last, after the context that was built on this
    // world's player.
    platform::headless::TestWorld world{Frames(0.1)};
    std::shared_ptr<fw::ui::WindowsViewContainer> views;
    std::shared_ptr<fw::ui::WindowsSystemInstaller> installer;
    std::unique_ptr<engine::di::ProjectContext> context;
    // This pointer and the three below own nothing. They refer to the loaded scene and its
    // container, so they must not be used after another scene has replaced it.
    Scene* scene = nullptr;
    Container* container = nullptr;
    WindowsController* windows = nullptr;
    engine::ui::RectTransform* viewsRoot = nullptr;
};

TEST_F(StackedWindows, CommandsShowHideAndStackWindows) {
    auto show = container->Resolve<fw::ui::ShowWindowCommandProvider>().Create();
    auto showModal = container->Resolve<fw::ui::ShowModalWindowCommandProvider>().Create();
    auto hide = container->Resolve<fw::ui::HideWindowCommandProvider>().Create();
    auto hideModal = container->Resolve<fw::ui::HideModalWindowCommandProvider>().Create();

    // Plain views finish inside the call, so the returned task can be checked without stepping.
    EXPECT_TRUE(show->Execute<MainController>().IsCompletedSuccessfully());
    MainView* main = View<MainController>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->madeBy, "main");  // a class listed twice keeps its first template
    EXPECT_TRUE(main->gameObject().ActiveSelf());
    EXPECT_TRUE(main->interactable);
    EXPECT_EQ(main->transform().Parent(), viewsRoot);

    // Show over an open window hides it; it stays on the stack.
    EXPECT_TRUE(show->Execute(WindowType::Of<SettingsController>()).IsCompletedSuccessfully());
    SettingsView* settings = View<SettingsController>();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(main->gameObject().ActiveSelf());
    EXPECT_FALSE(main->interactable);
    // The hidden window still counts, because it has to come back when the one above is closed.
    EXPECT_EQ(windows->OpenedCount(), 2u);
    EXPECT_EQ(settings->transform().GetSiblingIndex(), viewsRoot->ChildCount() - 1);  // drawn on top

    // Hiding the top shows the one below again.
    EXPECT_TRUE(hide->Execute().IsCompletedSuccessfully());
    // The view is only deactivated and not destroyed, so this pointer stays valid and is used
    // again below.
    EXPECT_FALSE(settings->gameObject().ActiveSelf());
    EXPECT_TRUE(main->gameObject().ActiveSelf());
    EXPECT_TRUE(main->interactable);
    EXPECT_EQ(windows->OpenedCount(), 1u);

    // A modal leaves the window below visible, and hiding it leaves that window alone.
    EXPECT_TRUE(showModal->Execute<SettingsController>().IsCompletedSuccessfully());
    EXPECT_TRUE(main->gameObject().ActiveSelf());
    EXPECT_TRUE(settings->gameObject().ActiveSelf());
    EXPECT_TRUE(hideModal->Execute().IsCompletedSuccessfully());
    EXPECT_FALSE(settings->gameObject().ActiveSelf());
    EXPECT_TRUE(main->gameObject().ActiveSelf());
    // The modal has left the stack, so the window below is the top again.
    EXPECT_EQ(windows->TopWindow(), windows->GetController<MainController>());

    // Controllers and views are made once and reused; a command can run again.
    EXPECT_TRUE(showModal->Execute<SettingsController>().IsCompletedSuccessfully());
    EXPECT_EQ(View<SettingsController>(), settings);
    // Settings has been shown three times by now, once normally and twice as a modal, but each of
    // the two controllers was initialised only once.
    EXPECT_EQ(gInitialized, 2);
}

TEST_F(StackedWindows, HidingAnEmptyStackCompletesAtOnce) {
    // With nothing open, hiding is a harmless request that finishes at once, so callers need not
    // check the count first.
    EXPECT_TRUE(windows->HideModalWindow().IsCompletedSuccessfully());
    EXPECT_TRUE(windows->HideWindow().IsCompletedSuccessfully());
    EXPECT_EQ(windows->OpenedCount(), 0u);
}

TEST_F(StackedWindows, ShowingAClassWithoutTheWindowRoleThrowsAndChangesNothing) {
    ASSERT_TRUE(windows->ShowWindow<MainController>().IsCompletedSuccessfully());
    MainView* main = View<MainController>();
    // Runs the same check on both entry points: 0 for a normal window, 1 for a modal.
    for (int modal = 0; modal < 2; ++modal) {
        try {
            engine::Task<void> task =
                modal == 1 ? windows->ShowModalWindow<NotAWindow>() : windows->ShowWindow<NotAWindow>();
            // Reached only when the call returns normally. The exception has to come out of the
            // call itself, not out of the task it would return.
            ADD_FAILURE() << "no exception";
        } catch (const fw::ui::InvalidWindowError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "You're trying to show the invalid window : " + fw::states::FullTypeName<NotAWindow>() +
                          ". Type must contains IWindowController");
        }
    }
    // The refusal must come before the stack is touched, or the open main window would already be
    // hidden.
    EXPECT_EQ(windows->OpenedCount(), 1u);
    EXPECT_TRUE(main->gameObject().ActiveSelf());
}

TEST_F(StackedWindows, ViewsContainerReportsDuplicatesAndMissingViews) {
    // A missing view does not fail the call: the task completes, and the problem appears only in
    // the log.
    EXPECT_TRUE(windows->ShowWindow<OrphanController>().IsCompletedSuccessfully());
    // The views factory reads the container when it is first needed.
    EXPECT_TRUE(world.Log().Contains(
        "Windows container already has view with type : " + fw::states::FullTypeName<MainView>(),
        engine::LogLevel::Error));
    // The null comes from the missing view. The log check below confirms that it was looked up and
    // not found.
    EXPECT_EQ(View<OrphanController>(), nullptr);
    EXPECT_TRUE(world.Log().Contains(
        "Windows container does not contain view with type : " + fw::states::FullTypeName<OrphanView>(),
        engine::LogLevel::Error));
}

TEST_F(StackedWindows, AnimatedViewTakesInputAfterItsShowAndHidesAfterItsHide) {
    engine::Task<void> shown = windows->ShowWindow<AnimatedController>();
    AnimatedView* view = View<AnimatedController>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->gameObject().ActiveSelf());
    // The view is visible from the start, but takes no input until its show animation has ended.
    EXPECT_FALSE(view->interactable);
    // This is 0.2 of the 0.3 seconds, and the next two frames bring it to 0.4, past the end.
    world.Step(2);
    EXPECT_FALSE(shown.IsDone());
    world.Step(2);
    EXPECT_TRUE(shown.IsCompletedSuccessfully());
    EXPECT_TRUE(view->interactable);

    engine::Task<void> hidden = windows->HideWindow();
    // Input stops as soon as the hide starts, not when it ends, so the closing window cannot be
    // tapped again.
    EXPECT_FALSE(view->interactable);
    EXPECT_TRUE(view->gameObject().ActiveSelf());  // visible while it animates out
    world.Step(3);
    EXPECT_TRUE(hidden.IsCompletedSuccessfully());
    EXPECT_FALSE(view->gameObject().ActiveSelf());
}

TEST_F(StackedWindows, AnAnimatedViewShownAgainWhileItHidesStaysShown) {
    engine::Task<void> first = windows->ShowWindow<AnimatedController>();
    // 0.4 seconds let the first show of 0.3 finish, so the view is fully open before it is
    // covered.
    world.Step(4);
    AnimatedView* view = View<AnimatedController>();
    ASSERT_NE(view, nullptr);

    // Opening a window over it and closing that one again before its hide animation has ended.
    engine::Task<void> over = windows->ShowWindow<MainController>();
    // No frame passes between the two calls, so the older 0.2 second hide is still pending when
    // the view is shown again. When that hide ends, it must not deactivate a view that has since
    // returned to the top.
    engine::Task<void> back = windows->HideWindow();
    // One second outlasts both the older hide and the new show, so a late effect of either would
    // be visible below.
    world.Step(10);
    ASSERT_TRUE(back.IsCompletedSuccessfully());
    EXPECT_EQ(windows->TopWindow(), windows->GetController<AnimatedController>());
    EXPECT_TRUE(view->gameObject().ActiveSelf()) << "the top window was hidden by its older hide";
    EXPECT_TRUE(view->interactable);

    // A hide that nothing overtakes still hides it.
    engine::Task<void> hidden = windows->HideWindow();
    world.Step(3);
    EXPECT_FALSE(view->gameObject().ActiveSelf());
}

TEST_F(StackedWindows, AViewHiddenBeforeItsShowEndedTakesNoInputWhileItAnimatesOut) {
    engine::Task<void> shown = windows->ShowWindow<AnimatedController>();  // 0.3 s in
    AnimatedView* view = View<AnimatedController>();
    ASSERT_NE(view, nullptr);
    // The show ends at 0.3 seconds, while the hide starts at 0.2 and ends at 0.4. In between, the
    // finished show must not turn input back on.
    world.Step(2);
    engine::Task<void> hidden = windows->HideWindow();  // 0.2 s out, so it ends after the show
    bool tookInputWhileHiding = false;
    // Steps one frame at a time, because input that came on for a single frame would be missed by
    // a check at the end.
    while (!hidden.IsDone() && view->gameObject().ActiveSelf()) {
        world.Step();
        // The flag keeps a hit from any frame. Frames in which the object is already inactive do
        // not count.
        tookInputWhileHiding |= view->gameObject().ActiveSelf() && view->interactable;
    }
    // The show that was overtaken still completes, so code waiting for it goes on.
    EXPECT_TRUE(shown.IsCompletedSuccessfully());
    EXPECT_FALSE(tookInputWhileHiding) << "a second tap on the closing window would pop the one below";
    EXPECT_FALSE(view->interactable);

    // Shown again, it takes input once that show has ended.
    engine::Task<void> again = windows->ShowWindow<AnimatedController>();
    world.Step(4);
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_TRUE(view->interactable);
}

TEST_F(StackedWindows, ControllersAreDisposedWithTheirContainer) {
    ASSERT_TRUE(windows->ShowWindow<MainController>().IsCompletedSuccessfully());
    ASSERT_TRUE(windows->ShowModalWindow<SettingsController>().IsCompletedSuccessfully());
    EXPECT_EQ(gDisposed, 0);
    world.RegisterScene("Empty", [](Scene&) {});
    // Loading another scene replaces the first one and ends its container, which must dispose both
    // controllers, the open window and the modal alike.
    world.LoadScene("Empty");
    EXPECT_EQ(gDisposed, 2);
}

// ---- scene wiring: states and managed windows get each other from the scene's container ----

class WiredState : public fw::states::SceneState<fw::states::DefaultSceneStateParams>,
                   public engine::di::Injectable<WiredState> {};

// Stands in for the core and counts updates, so the test can tell whether a frame reached it.
class CoreStub : public fw::states::ICoreManager {
  public:
    void CreateReferences() override {}
    void Initialize() override {}
    void Update() override { ++updates; }
    int updates = 0;
};

TEST(SceneWiring, StatesAndWindowsManagerAreInjectedFromTheSceneContainer) {
    platform::headless::TestWorld world;
    // Declared before the context and therefore destroyed after it. The container only refers to
    // this object and does not own it.
    CoreStub core;
    engine::di::ProjectContext context(world.Player(), InstallerList{});
    class GameInstaller : public engine::di::Installer {
      public:
        explicit GameInstaller(CoreStub& core) : core_(&core) {}
        void InstallBindings(Container& c) override {
            // Binds the existing object, while the next two bindings look up components that the
            // scene builder has already placed in the hierarchy.
            c.Bind<fw::states::ICoreManager>().FromInstance(*core_);
            c.Bind<fw::ui::WindowsManager>().From(engine::di::ComponentInHierarchy()).AsSingle();
            // The binding names the base class SceneStatesManager, but the scene holds a
            // GameStatesManager. The lookup has to accept the derived component, as the checks
            // against machine below show.
            c.Bind<fw::states::SceneStatesManager>().From(engine::di::ComponentInHierarchy()).AsSingle();
        }

      private:
        CoreStub* core_;
    };
    fw::ui::WindowsManager* manager = nullptr;
    fw::states::GameStatesManager* machine = nullptr;
    WiredState* state = nullptr;
    world.Scenes().RegisterScene(
        "Game",
        [&](Scene& scene) {
            GameObject& root = scene.CreateGameObject("Root");
            machine = &root.AddComponent<fw::states::GameStatesManager>();
            machine->SetInitialState<WiredState>();
            GameObject& stateObject = scene.CreateGameObject("Wired", &root.transform());
            // The object is switched off before the state is added, so the state does not wake on
            // its own and is left for the machine to activate.
            stateObject.SetActive(false);
            state = &stateObject.AddComponent<WiredState>();
            manager = &engine::ui::CreateUiObject(scene, "Windows").AddComponent<fw::ui::WindowsManager>();
        },
        InstallerList{std::make_shared<GameInstaller>(core)});
    world.LoadScene("Game");
    EXPECT_EQ(state->CoreApi, &core);
    EXPECT_EQ(state->WindowManager, manager);
    EXPECT_EQ(state->StateManager, machine);
    // The links go both ways: the state knows the windows manager and the machine, and the windows
    // manager knows the machine too.
    EXPECT_EQ(manager->StatesManager, machine);
    EXPECT_EQ(manager->CoreApi, &core);
    EXPECT_TRUE(state->IsActivated());  // the machine woke after injection
    world.Step();
    // One frame must give exactly one core update. A count of 0 would mean that the active state
    // does not pass updates on.
    EXPECT_EQ(core.updates, 1);
}

}  // namespace
