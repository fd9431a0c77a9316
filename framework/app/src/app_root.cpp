/*
 * Assembles the program: the AppRoot constructor sets up tweens, UI events, resource templates,
 * the module order, the project context and the scene registrations, then Start checks assets,
 * builds the project container and loads the splash scene. Built-in modules install before program
 * modules, and a scene's framework installers run before the modules' own. The scene builders
 * create in code the objects that the scene installers look up. Installers hold pointers to the
 * tween manager, resources and ordered module list inside AppRoot, so the containers have to go
 * first, which the destructor sees to.
 */
#include <fw/app/app_root.h>

#include <fw/app/broadcasters.h>
#include <fw/app/installers.h>
#include <fw/app/loading_bar_widget.h>
#include <fw/app/root_vfx.h>
#include <fw/app/scene_loader.h>

#include <engine/core/game_object.h>
#include <engine/render/camera.h>
#include <engine/render/particle_system.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <algorithm>
#include <functional>
#include <string>

namespace fw::app {
namespace {

// Installs one module's project bindings, tagged with its name, checking that it only uses modules it
// declared it comes after.
class ModuleInstaller final : public engine::di::Installer {
  public:
    ModuleInstaller(std::string name, std::function<bool(std::string_view)> mayUse,
                    std::function<void(engine::di::Container&)> install)
        : name_(std::move(name)), mayUse_(std::move(mayUse)), install_(std::move(install)) {}
    void InstallBindings(engine::di::Container& c) override {
        c.BeginModule(name_, mayUse_);
        // EndModule has to run on the failing path too, or bindings made afterwards would still
        // count as this module's. The exception then carries on to whoever is building the
        // container.
        try {
            install_(c);
        } catch (...) {
            c.EndModule();
            throw;
        }
        c.EndModule();
    }

  private:
    std::string name_;
    std::function<bool(std::string_view)> mayUse_;
    std::function<void(engine::di::Container&)> install_;
};

// The program's modules, installed when the project container builds, in the order AppRoot found.
class ProgramModulesInstaller final : public engine::di::Installer {
  public:
    // Keeps only the address of the list, so the vector must stay alive and in place until the
    // container has been built. AppRoot passes its own ordered_ member.
    explicit ProgramModulesInstaller(const std::vector<const engine::di::Module*>& ordered)
        : ordered_(&ordered) {}
    void InstallBindings(engine::di::Container& c) override {
        for (const engine::di::Module* module : *ordered_) {
            // A module may have no project bindings; wrapping an empty function would throw as
            // soon as ModuleInstaller called it.
            if (!module->installProject) {
                continue;
            }
            // The check captures the list pointer and module pointer by value rather than this
            // installer, so copies of it depend only on the list and the module staying alive.
            const std::vector<const engine::di::Module*>* ordered = ordered_;
            ModuleInstaller installer(
                module->name,
                [ordered, module](std::string_view other) {
                    // The engine module may be used without being declared. The other built-ins,
                    // data and app, go through ModuleMayUse just as program modules do.
                    return other == "engine" || engine::di::ModuleMayUse(*ordered, *module, other);
                },
                module->installProject);
            c.Install(installer);
        }
    }

  private:
    const std::vector<const engine::di::Module*>* ordered_;
};

// Each module's bindings for one scene's container, after the framework's own scene installers.
class ModuleSceneInstaller final : public engine::di::Installer {
  public:
    ModuleSceneInstaller(std::string scene, const std::vector<const engine::di::Module*>& ordered)
        : scene_(std::move(scene)), ordered_(&ordered) {}
    void InstallBindings(engine::di::Container& c) override {
        for (const engine::di::Module* module : *ordered_) {
            if (module->installScene) {
                // The module gets the scene's name with each call, so it decides for itself what
                // to bind where: the same function runs for splash, loading and game.
                module->installScene(c, scene_);
            }
        }
    }

  private:
    std::string scene_;
    const std::vector<const engine::di::Module*>* ordered_;
};

// A built-in module: everything it binds carries its name, and it may use the built-ins before it.
std::shared_ptr<engine::di::Installer> BuiltIn(std::string name, std::vector<std::string> before,
                                               std::shared_ptr<engine::di::Installer> installer) {
    // The inner installer is captured as a shared pointer, which keeps it alive as long as the
    // wrapper. Use of another module is allowed by exact name only: with {"engine", "data"},
    // asking for "app" through this check gives false.
    return std::make_shared<ModuleInstaller>(
        std::move(name),
        [before = std::move(before)](std::string_view other) {
            return std::find(before.begin(), before.end(), other) != before.end();
        },
        [installer](engine::di::Container& c) { c.Install(*installer); });
}

using engine::Color;
using engine::Vector2;
using engine::ui::RectTransform;

constexpr Vector2 kReferenceResolution{1080, 1920};

engine::ui::Canvas& MakeCanvas(engine::Scene& scene, const std::string& name) {
    engine::GameObject& object = engine::ui::CreateUiObject(scene, name);
    auto& canvas = object.AddComponent<engine::ui::Canvas>();
    // Every canvas built here shares the 1080 by 1920 portrait reference, so font sizes such as
    // 120 or 48 are relative to that layout, not to the device's pixels.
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
    // Anchors are fractions of the parent. The splash title, anchored from 0.45 to 0.6, takes a
    // band 15 percent of the height tall across the full width.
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

    // The bar's anchors cover 70 percent of the canvas width and 3 percent of its height. The fill
    // is its child and stretches over all of it, so moving the bar moves both.
    engine::GameObject& bar = engine::ui::CreateUiObject("LoadingBar", root, {0.15f, 0.3f}, {0.85f, 0.33f});
    AddImage(bar, Color::FromBytes(60, 48, 40));
    engine::GameObject& fill = engine::ui::CreateUiObject("Fill", bar.transform(), {0, 0}, {1, 1});
    auto& fillImage = AddImage(fill, Color::FromBytes(255, 176, 32));
    // The fill amount drives a horizontal reveal only once the image is of the Filled type. It
    // starts at zero so that the bar is empty on the first frame.
    fillImage.SetType(engine::ui::ImageType::Filled);
    fillImage.SetFillMethod(engine::ui::FillMethod::Horizontal);
    fillImage.SetFillAmount(0.0f);

    // LoadingSceneInstaller finds this widget by searching the scene, so the loading scene must
    // contain one. The fill image has to be assigned here, as the widget sits on the bar and not
    // on the fill.
    auto& widget = bar.AddComponent<LoadingBarWidget>();
    widget.fillingAnimationDuration = barDuration;
    widget.loadingFillImage = &fillImage;
}

// Stands in for the game scene when the options give no builder: a tagged main camera and a title,
// with nothing to play.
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
    // RootVfxInstaller looks this view up in the scene hierarchy, so it has to exist even in a
    // game scene that never plays the effect.
    auto& view = root.AddComponent<RootVfxView>();
    engine::GameObject& effectObject = scene.CreateGameObject("VictoryEffect", &root.transform());
    auto& effect = effectObject.AddComponent<EffectView>();
    for (const char* name : {"ConfettiLeft", "ConfettiRight"}) {
        engine::GameObject& burst = scene.CreateGameObject(name, &effectObject.transform());
        auto& system = burst.AddComponent<engine::ParticleSystem>();
        // Each burst plays once. At 60 particles a second for 1.5 seconds it emits about 90, well
        // below the cap of 200.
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

    // The template must be registered before the project container is built, because
    // ProjectServicesInstaller fetches it while installing its bindings.
    resources_.RegisterTemplate(ProjectServicesInstaller::kMonoEventsBroadcasterResource,
                                [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
                                    engine::GameObject& object =
                                        scene.CreateGameObject("MonoEventsBroadcaster", parent);
                                    object.AddComponent<MonoEventsBroadcaster>();
                                    return object;
                                });

    // The assets are dereferenced for the engine installer below, so a null option is replaced by
    // an empty set first.
    if (!options_.assets) {
        options_.assets = std::make_shared<engine::json::ConfigAssets>();
    }
    try {
        ordered_ = engine::di::OrderModules(options_.modules, BuiltInModules());
    } catch (const engine::di::ModuleError& error) {
        // A constructor has no result to return, so the ordering error is kept and Start reports
        // it before touching any module.
        orderError_ = error.what();
    }

    // The list order is the install order, and each built-in may use only those named in its
    // second argument. The names must match BuiltInModules, which OrderModules was given to place
    // the program's modules.
    engine::di::InstallerList project{
        BuiltIn("engine", {},
                std::make_shared<EngineServicesInstaller>(player, tweens_, resources_, *options_.assets)),
        BuiltIn("data", {"engine"}, std::make_shared<SaveSystemInstaller>()),
        BuiltIn("app", {"engine", "data"}, std::make_shared<ProjectServicesInstaller>()),
        std::make_shared<ProgramModulesInstaller>(ordered_),
    };
    context_ = std::make_unique<engine::di::ProjectContext>(player, std::move(project));
    RegisterScenes();
}

AppRoot::~AppRoot() {
    // Scenes (and with them the containers) go while the tween manager and resources still exist.
    player_->Shutdown();
    // The context is released explicitly, before the event system and ahead of the members that
    // its bindings refer to.
    context_.reset();
    eventSystem_.reset();
}

const std::vector<std::string>& AppRoot::BuiltInModules() {
    // A function-local static, so the returned reference stays valid for callers throughout the
    // run.
    static const std::vector<std::string> names{"engine", "data", "app"};
    return names;
}

void AppRoot::RegisterScenes() {
    engine::SceneManager& scenes = player_->Scenes();
    const std::string splash(kSplashSceneName);
    scenes.RegisterScene(splash, BuildSplashScene,
                         engine::di::InstallerList{std::make_shared<SplashSceneInstaller>(),
                                                   std::make_shared<ModuleSceneInstaller>(splash, ordered_)});

    float barDuration = options_.loadingBarDuration;
    const std::string loading(SceneLoader::GetSceneNameByType(SceneType::Loading));
    // The duration is captured by value, so the builder doesn't reach back into the options each
    // time the scene is loaded.
    scenes.RegisterScene(
        loading, [barDuration](engine::Scene& scene) { BuildLoadingScene(scene, barDuration); },
        engine::di::InstallerList{std::make_shared<LoadingSceneInstaller>(),
                                  std::make_shared<ModuleSceneInstaller>(loading, ordered_)});

    const std::string gameName(SceneLoader::GetSceneNameByType(SceneType::Game));
    engine::di::InstallerList game{std::make_shared<GameSceneInstaller>(),
                                   std::make_shared<CommonInstaller>(), std::make_shared<RootVfxInstaller>(),
                                   std::make_shared<ModuleSceneInstaller>(gameName, ordered_)};
    // The chosen builder is copied into the registration and runs on each load of the game scene.
    engine::SceneBuilder buildGame = options_.buildGameScene ? options_.buildGameScene : BuildPlaceholderGame;
    scenes.RegisterScene(
        gameName,
        [buildGame](engine::Scene& scene) {
            buildGame(scene);
            // Added after either builder, so a custom game scene gets the victory effect without
            // creating it, and RootVfxInstaller finds its view in both cases.
            BuildVictoryEffect(scene);
        },
        std::move(game));
}

// Returns nothing on success, otherwise the message of the first problem met: module order, then
// assets, then building the project container. The splash scene loads only when all three have
// passed.
std::optional<std::string> AppRoot::Start() {
    if (orderError_) {
        return orderError_;
    }
    // Every asset is read before anything is installed, so a broken one stops the start with its own
    // message instead of surfacing from inside some service's construction.
    try {
        for (const engine::di::Module* module : ordered_) {
            for (const engine::di::AssetUse& use : module->assets) {
                use.load(*options_.assets, use.name);
            }
            if (module->checkAssets) {
                module->checkAssets(*options_.assets);
            }
        }
    } catch (const engine::json::AssetError& error) {
        return std::string(error.what());
    }
    try {
        // Asking for the project container builds it, which runs the installers and creates the
        // non-lazy services; an exception from any of them becomes the returned message.
        context_->Project();
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    // Comes last because the splash scene's initer needs the SceneLoader bound in the project
    // container.
    player_->Scenes().LoadScene(kSplashSceneName);
    return std::nullopt;
}

}  // namespace fw::app
