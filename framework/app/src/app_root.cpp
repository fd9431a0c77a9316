#include <fw/app/app_root.h>

#include <fw/app/broadcasters.h>
#include <fw/app/installers.h>
#include <fw/app/loading_bar_widget.h>
#include <fw/app/root_vfx.h>
#include <fw/app/scene_loader.h>
#include <fw/levels/level_services.h>
#include <fw/profile/user_profile_model.h>
#include <fw/settings/vibration_controller.h>

#include <engine/core/game_object.h>
#include <engine/render/camera.h>
#include <engine/render/particle_system.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <string>

namespace fw::app {
namespace {

using engine::Color;
using engine::Vector2;
using engine::ui::RectTransform;

constexpr Vector2 kReferenceResolution{1080, 1920};

engine::ui::Canvas& MakeCanvas(engine::Scene& scene, const std::string& name) {
    engine::GameObject& object = engine::ui::CreateUiObject(scene, name);
    auto& canvas = object.AddComponent<engine::ui::Canvas>();
    canvas.SetReferenceResolution(kReferenceResolution, 0.5f);
    return canvas;
}

engine::ui::Image& AddImage(engine::GameObject& object, Color color) {
    auto& image = object.AddComponent<engine::ui::Image>();
    image.SetColor(color);
    image.SetRaycastTarget(false);
    return image;
}

engine::ui::Text& AddLabel(engine::Transform& parent, const std::string& name, const std::string& text,
                           int size, Vector2 anchorMin, Vector2 anchorMax) {
    engine::GameObject& object = engine::ui::CreateUiObject(name, parent, anchorMin, anchorMax);
    auto& label = object.AddComponent<engine::ui::Text>(text);
    label.SetFontSize(size);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label.SetColor(Color::White());
    label.SetRaycastTarget(false);
    return label;
}

void BuildSplashScene(engine::Scene& scene) {
    auto& canvas = MakeCanvas(scene, "SplashCanvas");
    engine::Transform& root = canvas.transform();
    AddImage(engine::ui::CreateUiObject("Background", root, {0, 0}, {1, 1}), Color::FromBytes(24, 18, 14));
    AddLabel(root, "Title", "Drill Run", 120, {0, 0.45f}, {1, 0.6f});
}

void BuildLoadingScene(engine::Scene& scene, float barDuration) {
    auto& canvas = MakeCanvas(scene, "LoadingCanvas");
    engine::Transform& root = canvas.transform();
    AddImage(engine::ui::CreateUiObject("Background", root, {0, 0}, {1, 1}), Color::FromBytes(24, 18, 14));
    AddLabel(root, "Title", "Drill Run", 120, {0, 0.55f}, {1, 0.7f});
    AddLabel(root, "Hint", "Loading...", 48, {0, 0.36f}, {1, 0.42f});

    engine::GameObject& bar = engine::ui::CreateUiObject("LoadingBar", root, {0.15f, 0.3f}, {0.85f, 0.33f});
    AddImage(bar, Color::FromBytes(60, 48, 40));
    engine::GameObject& fill = engine::ui::CreateUiObject("Fill", bar.transform(), {0, 0}, {1, 1});
    auto& fillImage = AddImage(fill, Color::FromBytes(255, 176, 32));
    fillImage.SetType(engine::ui::ImageType::Filled);
    fillImage.SetFillMethod(engine::ui::FillMethod::Horizontal);
    fillImage.SetFillAmount(0.0f);

    auto& widget = bar.AddComponent<LoadingBarWidget>();
    widget.fillingAnimationDuration = barDuration;
    widget.loadingFillImage = &fillImage;
}

void BuildPlaceholderGame(engine::Scene& scene) {
    engine::GameObject& cameraObject = scene.CreateGameObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.AddComponent<engine::Camera>();
    auto& canvas = MakeCanvas(scene, "GameCanvas");
    AddLabel(canvas.transform(), "Title", "Drill Run", 96, {0, 0.8f}, {1, 0.9f});
}

// The victory effect every game scene carries: two bursts the level flow plays on completion.
void BuildVictoryEffect(engine::Scene& scene) {
    engine::GameObject& root = scene.CreateGameObject("RootVfx");
    auto& view = root.AddComponent<RootVfxView>();
    engine::GameObject& effectObject = scene.CreateGameObject("VictoryEffect", &root.transform());
    auto& effect = effectObject.AddComponent<EffectView>();
    for (const char* name : {"ConfettiLeft", "ConfettiRight"}) {
        engine::GameObject& burst = scene.CreateGameObject(name, &effectObject.transform());
        auto& system = burst.AddComponent<engine::ParticleSystem>();
        system.loop = false;
        system.duration = 1.5f;
        system.emissionRate = 60.0f;
        system.SetMaxParticles(200);
        effect.effectView.push_back(&system);
    }
    view.victoryEffectView = &effect;
}

}  // namespace

AppRoot::AppRoot(engine::Player& player, AppRootOptions options)
    : player_(&player), options_(std::move(options)) {
    tweens_.Attach(player);
    eventSystem_ = std::make_unique<engine::ui::EventSystem>(player);

    resources_.RegisterTemplate(ProjectServicesInstaller::kMonoEventsBroadcasterResource,
                                [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
                                    engine::GameObject& object =
                                        scene.CreateGameObject("MonoEventsBroadcaster", parent);
                                    object.AddComponent<MonoEventsBroadcaster>();
                                    return object;
                                });

    engine::di::InstallerList project{
        std::make_shared<EngineServicesInstaller>(player, tweens_, resources_),
        std::make_shared<SaveSystemInstaller>(),
        std::make_shared<ProjectServicesInstaller>(),
        std::make_shared<profile::UserProfileInstaller>(),
        std::make_shared<settings::VibrationInstaller>(),
        std::make_shared<levels::LevelSystemInstaller>(),
        std::make_shared<SettingsInstaller>(options_.frameworkAssetsDir),
    };
    project.insert(project.end(), options_.projectInstallers.begin(), options_.projectInstallers.end());
    context_ = std::make_unique<engine::di::ProjectContext>(player, std::move(project));
    RegisterScenes();
}

AppRoot::~AppRoot() {
    // Scenes (and with them the containers) go while the tween manager and resources still exist.
    player_->Shutdown();
    context_.reset();
    eventSystem_.reset();
}

void AppRoot::RegisterScenes() {
    engine::SceneManager& scenes = player_->Scenes();
    scenes.RegisterScene(std::string(kSplashSceneName), BuildSplashScene,
                         engine::di::InstallerList{std::make_shared<SplashSceneInstaller>()});

    float barDuration = options_.loadingBarDuration;
    scenes.RegisterScene(
        std::string(SceneLoader::GetSceneNameByType(SceneType::Loading)),
        [barDuration](engine::Scene& scene) { BuildLoadingScene(scene, barDuration); },
        engine::di::InstallerList{std::make_shared<LoadingSceneInstaller>()});

    engine::di::InstallerList game{std::make_shared<GameSceneInstaller>(),
                                   std::make_shared<CommonInstaller>(), std::make_shared<RootVfxInstaller>()};
    game.insert(game.end(), options_.gameSceneInstallers.begin(), options_.gameSceneInstallers.end());
    engine::SceneBuilder buildGame = options_.buildGameScene ? options_.buildGameScene : BuildPlaceholderGame;
    scenes.RegisterScene(
        std::string(SceneLoader::GetSceneNameByType(SceneType::Game)),
        [buildGame](engine::Scene& scene) {
            buildGame(scene);
            BuildVictoryEffect(scene);
        },
        std::move(game));
}

void AppRoot::Start() {
    context_->Project();
    player_->Scenes().LoadScene(kSplashSceneName);
}

}  // namespace fw::app
