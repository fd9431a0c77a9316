// Two worlds (two Players on two headless backends) alive in one process: each sees only its own
// cameras, lights, renderers, render settings, canvases and scheduler, and either can be destroyed while
// the other keeps working.
#include <engine/render/camera.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/tasks/scheduler.h>
#include <engine/ui/ui.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Vector2;
using platform::headless::TestWorld;

struct ClickCounter : engine::Component, engine::ui::IPointerClickHandler {
    int clicks = 0;
    void OnPointerClick(engine::ui::PointerEventData&) override { ++clicks; }
};

// Notes which scheduler is current while its world's frame runs.
struct SchedulerProbe : engine::Component {
    engine::MainThreadScheduler* seen = nullptr;
    void Update() override { seen = engine::MainThreadScheduler::Current(); }
};

// One world with a main camera, a light, a renderer and a canvas with a clickable image over the
// bottom-left 200 x 200 pixels (the same place in both worlds, so a leaking hit test would show).
struct World {
    std::unique_ptr<TestWorld> test;
    engine::Camera* camera = nullptr;
    engine::Light* light = nullptr;
    engine::Renderer* renderer = nullptr;
    ClickCounter* button = nullptr;
    SchedulerProbe* probe = nullptr;
    std::unique_ptr<engine::ui::EventSystem> events;

    World(const std::string& name, int width, int height) {
        platform::headless::TestWorldOptions options;
        options.screen.width = width;
        options.screen.height = height;
        test = std::make_unique<TestWorld>(options);
        test->RegisterScene("Main", [this, name](engine::Scene& scene) {
            engine::GameObject& cam = scene.CreateGameObject(name + " Camera");
            cam.SetTag("MainCamera");
            camera = &cam.AddComponent<engine::Camera>();
            light = &scene.CreateGameObject(name + " Sun").AddComponent<engine::Light>();
            engine::GameObject& box = scene.CreateGameObject(name + " Box");
            box.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Cube());
            renderer = &box.AddComponent<engine::MeshRenderer>();
            probe = &scene.CreateGameObject(name + " Probe").AddComponent<SchedulerProbe>();

            engine::GameObject& root = engine::ui::CreateUiObject(scene, name + " Canvas");
            root.AddComponent<engine::ui::Canvas>();
            engine::GameObject& image = engine::ui::CreateUiObject(name + " Button", root.transform());
            auto& rect = static_cast<engine::ui::RectTransform&>(image.transform());
            rect.SetAnchors({0, 0}, {0, 0});
            rect.SetPivot({0, 0});
            rect.SetSizeDelta({200, 200});
            image.AddComponent<engine::ui::Image>();
            button = &image.AddComponent<ClickCounter>();
        });
        EXPECT_NE(test->LoadScene("Main"), nullptr);
        events = std::make_unique<engine::ui::EventSystem>(test->Player());
    }
    ~World() {
        events.reset();
        test.reset();
    }

    engine::RenderWorld& Render() { return engine::RenderWorld::Of(test->Scenes()); }
    std::vector<std::string> HitNames(Vector2 at) {
        std::vector<std::string> names;
        for (const engine::ui::RaycastResult& hit : events->RaycastAll(at)) {
            names.push_back(hit.gameObject->Name());
        }
        return names;
    }
};

void ExpectOnlyItsOwn(World& w, const std::string& name) {
    engine::RenderWorld& render = w.Render();
    EXPECT_EQ(render.Cameras(), std::vector<engine::Camera*>{w.camera}) << name;
    EXPECT_EQ(render.MainCamera(), w.camera) << name;
    EXPECT_EQ(render.Lights(), std::vector<engine::Light*>{w.light}) << name;
    EXPECT_EQ(render.Renderers(), std::vector<engine::Renderer*>{w.renderer}) << name;
    EXPECT_EQ(engine::ui::UiSystem::Of(w.test->Scenes())->CanvasCount(), 1u) << name;
    EXPECT_EQ(engine::ui::EventSystem::Of(w.test->Scenes()), w.events.get()) << name;
    EXPECT_EQ(w.HitNames({50, 50}), std::vector<std::string>{name + " Button"}) << name;
}

TEST(TwoWorlds, EachSeesOnlyItsOwnObjectsSettingsScreenAndScheduler) {
    World a("A", 800, 400);
    World b("B", 400, 800);
    ExpectOnlyItsOwn(a, "A");
    ExpectOnlyItsOwn(b, "B");
    EXPECT_NE(engine::ui::UiSystem::Of(a.test->Scenes()), engine::ui::UiSystem::Of(b.test->Scenes()));

    // A camera measures its own world's screen.
    EXPECT_FLOAT_EQ(a.camera->Aspect(), 2.0f);
    EXPECT_FLOAT_EQ(b.camera->Aspect(), 0.5f);

    // Render settings written in one world stay there.
    a.Render().Settings().fog = true;
    a.Render().Quality().shadowDistance = 5.0f;
    EXPECT_FALSE(b.Render().Settings().fog);
    EXPECT_FLOAT_EQ(b.Render().Quality().shadowDistance, engine::QualitySettings{}.shadowDistance);

    // A click in one world reaches only that world's UI.
    a.test->Click({50, 50});
    b.test->Step(2);
    EXPECT_EQ(a.button->clicks, 1);
    EXPECT_EQ(b.button->clicks, 0);

    // Each world's frame runs its flows on its own scheduler, though B was made last.
    a.test->Step();
    EXPECT_EQ(a.probe->seen, &a.test->Player().Scheduler());
    b.test->Step();
    EXPECT_EQ(b.probe->seen, &b.test->Player().Scheduler());

    // Disabling in one world removes from that world's lists only.
    a.light->SetEnabled(false);
    EXPECT_TRUE(a.Render().Lights().empty());
    EXPECT_EQ(b.Render().Lights(), std::vector<engine::Light*>{b.light});
}

class TwoWorldsDestroyed : public ::testing::TestWithParam<bool> {};

TEST_P(TwoWorldsDestroyed, TheOtherKeepsWorking) {
    const bool destroyFirstMade = GetParam();
    auto first = std::make_unique<World>("A", 800, 400);
    auto second = std::make_unique<World>("B", 800, 400);
    std::unique_ptr<World>& gone = destroyFirstMade ? first : second;
    World& kept = destroyFirstMade ? *second : *first;
    const std::string keptName = destroyFirstMade ? "B" : "A";
    gone.reset();

    // Outside any frame the survivor's scheduler is the current one again, never the dead world's.
    EXPECT_EQ(engine::MainThreadScheduler::Current(), &kept.test->Player().Scheduler());
    ExpectOnlyItsOwn(kept, keptName);
    kept.test->Click({50, 50});
    EXPECT_EQ(kept.button->clicks, 1);
    EXPECT_EQ(kept.probe->seen, &kept.test->Player().Scheduler());

    // Objects made after the other world went join the survivor's lists.
    engine::Scene& scene = *kept.test->Scenes().GetActiveScene();
    auto& extra = scene.CreateGameObject("Extra").AddComponent<engine::Light>();
    EXPECT_EQ(kept.Render().Lights(), (std::vector<engine::Light*>{kept.light, &extra}));
}

INSTANTIATE_TEST_SUITE_P(Order, TwoWorldsDestroyed, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FirstMade" : "LastMade"; });

}  // namespace
