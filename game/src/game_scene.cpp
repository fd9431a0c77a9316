#include <drill/game_scene.h>

#include <drill/drill_model.h>
#include <drill/run_states.h>
#include <drill/run_windows.h>
#include <drill/scenery.h>

#include <fw/app/core_manager.h>
#include <fw/states/scene_states_manager.h>
#include <fw/ui/windows_manager.h>

#include <engine/core/game_object.h>
#include <engine/render/animator.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/particle_system.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>
#include <engine/ui/ui_system.h>

#include <cmath>
#include <string>

namespace drill {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::ui::RectTransform;

constexpr Vector2 kReferenceResolution{1080, 1920};

// ---- 3D helpers ---------------------------------------------------------------------------------------

struct Assets {
    std::shared_ptr<engine::Mesh> cube = engine::MeshPrimitives::Cube(1.0f);
    std::shared_ptr<engine::Mesh> cylinder = engine::MeshPrimitives::Cylinder(0.5f, 1.0f, 24, true);
    std::shared_ptr<engine::Mesh> tube = engine::MeshPrimitives::Cylinder(0.5f, 1.0f, 32, false);
    std::shared_ptr<engine::Material> ground = Tinted("Ground", Color::FromBytes(120, 84, 52));
    std::shared_ptr<engine::Material> steel = Tinted("Steel", Color::FromBytes(170, 176, 186));
    std::shared_ptr<engine::Material> paint = Tinted("RigPaint", Color::FromBytes(236, 176, 38));
    std::shared_ptr<engine::Material> earth = EarthMaterial();

    static std::shared_ptr<engine::Material> Tinted(const char* name, Color color) {
        auto m = engine::Material::Create("Standard", name);
        m->SetMainColor(color);
        return m;
    }
    static std::shared_ptr<engine::Material> EarthMaterial() {
        auto m = Tinted("Earth", Color::White());
        // Earth strata: brown bands along the bore with speckles, so the scroll is visible.
        auto texture = engine::Texture2D::Create(64, 64, "EarthTexture");
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float band = 0.8f + 0.2f * std::sin(static_cast<float>(x) * 0.9f);
                const float speck = ((x * 37 + y * 91) % 11 == 0) ? 0.6f : 1.0f;
                const float k = band * speck;
                texture->SetPixel(x, y, Color(0.55f * k, 0.38f * k, 0.22f * k, 1.0f));
            }
        }
        texture->Apply();
        m->SetMainTexture(texture);
        return m;
    }
};

GameObject& Child(GameObject& parent, const std::string& name, Vector3 localPosition = {}) {
    GameObject& object = parent.GetScene().CreateGameObject(name, &parent.transform());
    object.transform().SetLocalPosition(localPosition);
    return object;
}

GameObject& Solid(GameObject& parent, const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                  const std::shared_ptr<engine::Material>& material, Vector3 localPosition, Vector3 scale) {
    GameObject& object = Child(parent, name, localPosition);
    object.transform().SetLocalScale(scale);
    object.AddComponent<engine::MeshFilter>(mesh);
    object.AddComponent<engine::MeshRenderer>(material);
    return object;
}

std::shared_ptr<engine::AnimatorController> RigController(const char* name, bool withSpeed) {
    auto controller = std::make_shared<engine::AnimatorController>(name);
    controller->AddParameter(std::string(DrillAnimatorController::Animation_Run),
                             engine::AnimatorParameterType::Bool);
    if (withSpeed) {
        controller->AddParameter(std::string(DrillAnimatorController::Animation_Speed),
                                 engine::AnimatorParameterType::Float, 0.0f);
    }
    auto idle = std::make_shared<engine::AnimationClip>(engine::AnimationClip{"Idle", 1.0f, true});
    auto run = std::make_shared<engine::AnimationClip>(engine::AnimationClip{"Run", 0.5f, true});
    controller->AddState("Idle", idle);
    controller->AddState("Run", run);
    engine::AnimatorTransition start{"Idle", "Run", {{engine::AnimatorConditionMode::If, "IsRuning", 0.0f}}};
    engine::AnimatorTransition stop{
        "Run", "Idle", {{engine::AnimatorConditionMode::IfNot, "IsRuning", 0.0f}}};
    controller->AddTransition(start);
    controller->AddTransition(stop);
    return controller;
}

// A part that spins about its own axis `spin`: an empty pivot (the rotated object) holding the mesh turned so
// that the mesh's long axis lies along the spin axis.
engine::Transform& Spinning(GameObject& parent, const std::string& name, const Assets& assets,
                            const std::shared_ptr<engine::Material>& material, Vector3 localPosition,
                            Vector3 spin, Vector3 scale) {
    GameObject& pivot = Child(parent, name, localPosition);
    GameObject& mesh = Solid(pivot, "Mesh", assets.cylinder, material, {}, scale);
    // The cylinder mesh runs along Y.
    if (spin == Vector3::Forward()) {
        mesh.transform().SetLocalRotation(Quaternion::Euler(90.0f, 0, 0));
    } else if (spin == Vector3::Right()) {
        mesh.transform().SetLocalRotation(Quaternion::Euler(0, 0, 90.0f));
    }
    return pivot.transform();
}

DrillType& BuildHead(GameObject& rotatorObject, const DrillHeadConfig& head, const Assets& assets) {
    GameObject& object = Child(rotatorObject, head.name, {0, 0, -1.5f});
    DrillType* type = nullptr;
    switch (head.kind) {
        case DrillKind::Standart: {
            auto& drill = object.AddComponent<StandartDrill>();
            drill.rotationPart =
                Spinning(object, "Bit", assets, assets.steel, {}, Vector3::Forward(), {0.9f, 2.2f, 0.5f});
            type = &drill;
            break;
        }
        case DrillKind::Machine: {
            auto& drill = object.AddComponent<MachineDrill>();
            for (int i = 0; i < 3; ++i) {
                drill.rotationPart.emplace_back(Spinning(
                    object, "Cutter" + std::to_string(i), assets, assets.steel,
                    {-0.8f + 0.8f * static_cast<float>(i), 0, 0}, Vector3::Right(), {0.7f, 0.6f, 0.7f}));
            }
            type = &drill;
            break;
        }
        case DrillKind::Custom: {
            auto& drill = object.AddComponent<CustomDrill>();
            drill.rotationPart =
                Spinning(object, "Bit", assets, assets.steel, {}, Vector3::Forward(), {0.6f, 1.8f, 0.6f});
            for (int i = 0; i < 2; ++i) {
                drill.wheelsY.emplace_back(Spinning(object, "WheelY" + std::to_string(i), assets,
                                                    assets.paint, {i == 0 ? -0.9f : 0.9f, 0, 0.4f},
                                                    Vector3::Up(), {0.5f, 0.2f, 0.5f}));
            }
            drill.wheelX = Spinning(object, "WheelX", assets, assets.paint, {0, 0.9f, 0.4f}, Vector3::Right(),
                                    {0.5f, 0.2f, 0.5f});
            type = &drill;
            break;
        }
    }
    type->rotateCoeff = head.rotateCoeff;
    return *type;
}

void BuildRig(engine::Scene& scene, const GameConfig& config, const Assets& assets, LevelHolder& holder) {
    GameObject& rig = scene.CreateGameObject("Rig");
    auto& container = rig.AddComponent<DrillContainer>();
    GameObject& mover = Child(rig, "Mover", config.rig.startPosition);
    container.SetMover(&mover.transform());
    holder.SetDrill(&mover.transform());

    GameObject& body =
        Solid(mover, "Container", assets.cube, assets.paint, {0, -0.4f, 1.2f}, {1.6f, 1.2f, 2.0f});
    GameObject& cart = Solid(mover, "Cart", assets.cube, assets.paint, {0, -1.2f, 1.2f}, {2.2f, 0.4f, 2.6f});
    GameObject& arc = Solid(mover, "Arc", assets.cylinder, assets.steel, {0, 0.6f, 0.6f}, {0.3f, 0.3f, 2.4f});
    DrillAnimatorControllerConfig& animation = container.drillAnimatorControllerConfig;
    animation.Container = body.AddComponent<engine::Animator>(RigController("Container", false));
    animation.Cart = cart.AddComponent<engine::Animator>(RigController("Cart", false));
    animation.Arc = arc.AddComponent<engine::Animator>(RigController("Arc", true));
    animation.ArcSpeedMultiplyer = config.rig.arcSpeedMultiplyer;
    animation.EarthSpeedMultiplyer = config.rig.earthSpeedMultiplyer;

    for (int i = 0; i < config.rig.earthParticleSystems; ++i) {
        GameObject& earth =
            Child(mover, "EarthParticles" + std::to_string(i), {i % 2 == 0 ? -1.2f : 1.2f, 0, -1.5f});
        earth.transform().SetLocalRotation(Quaternion::Euler(0, i % 2 == 0 ? -120.0f : 120.0f, 0));
        auto& particles = earth.AddComponent<engine::ParticleSystem>();
        particles.SetMaxParticles(64);
        particles.emissionRate = 24.0f;
        particles.startLifetime = 1.2f;
        particles.startSpeed = 3.0f;
        particles.startSize = 0.3f;
        particles.startColor = Color::FromBytes(110, 80, 50);
        particles.randomSeed = 17u + static_cast<std::uint32_t>(i);
        animation.Earth.emplace_back(particles);
    }

    // The bore around the rig; the camera looks down it from inside.
    GameObject& cylinder =
        Solid(mover, "EarthCylinder", assets.tube, assets.earth, {0, 0, -40.0f}, {10.0f, 100.0f, 10.0f});
    cylinder.transform().SetLocalRotation(Quaternion::Euler(90.0f, 0, 0));
    animation.EarthCylinder = cylinder.AddComponent<EarthCylinderAnimation>();

    GameObject& rotatorObject = Child(mover, "DrillRotator");
    auto& rotator = rotatorObject.AddComponent<DrillRotator>();
    std::vector<DrillType*> heads;
    for (std::size_t i = 0; i < config.rig.heads.size(); ++i) {
        DrillType& head = BuildHead(rotatorObject, config.rig.heads[i], assets);
        // Only the first head is mounted visibly; switching shows the others.
        head.gameObject().SetActive(i == 0);
        heads.push_back(&head);
    }
    rotator.SetDrillTypes(std::move(heads));
    container.SetDrillRotator(&rotator);

    GameObject& camera = Child(mover, "Main Camera", {0, 3.6f, 6.5f});
    camera.transform().SetLocalRotation(Quaternion::LookRotation(Vector3{0, -3.6f, -9.5f}));
    auto& cam = camera.AddComponent<engine::Camera>();
    cam.clearFlags = engine::CameraClearFlags::SolidColor;
    cam.farClipPlane = 200.0f;
}

LevelHolder& BuildLevel(engine::Scene& scene, const GameConfig& config, const Assets& assets) {
    GameObject& level = scene.CreateGameObject("Level");
    auto& holder = level.AddComponent<LevelHolder>();
    std::vector<LevelPart*> parts;
    const LevelLayoutConfig& layout = config.layout;
    for (int i = 0; i < layout.segmentCount; ++i) {
        const float z = layout.firstSegmentZ - static_cast<float>(i) * layout.segmentSpacing;
        GameObject& segment = Child(level, "Segment" + std::to_string(i), {0, 0, z});
        // Rock ledges along the bore: they pass the rig and come round again as segments recycle.
        const float len = layout.segmentSpacing;
        Solid(segment, "LedgeLeft", assets.cube, assets.ground, {-3.9f, -1.0f, -len * 0.25f},
              {1.2f, 1.5f, len * 0.4f});
        Solid(segment, "LedgeRight", assets.cube, assets.ground, {3.9f, 1.0f, -len * 0.75f},
              {1.2f, 1.5f, len * 0.4f});
        Solid(segment, "LedgeTop", assets.cube, assets.ground, {1.0f, 3.9f, -len * 0.5f},
              {1.5f, 1.2f, len * 0.3f});
        parts.push_back(&segment.AddComponent<LevelPart>());
    }
    holder.SetLevelParts(std::move(parts));
    return holder;
}

engine::Recipe CarRecipe(const CarTemplateConfig& car, std::shared_ptr<engine::Mesh> mesh,
                         std::shared_ptr<engine::Material> material) {
    return [car, mesh, material](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& object = scene.CreateGameObject(car.name, parent);
        object.AddComponent<Car>().speed = car.speed;
        GameObject& body = scene.CreateGameObject("Body", &object.transform());
        body.transform().SetLocalScale(car.size);
        body.AddComponent<engine::MeshFilter>(mesh);
        body.AddComponent<engine::MeshRenderer>(material);
        return object;
    };
}

void BuildTraffic(engine::Scene& scene, const GameConfig& config, const Assets& assets, std::uint32_t seed) {
    GameObject& traffic = scene.CreateGameObject("Traffic");
    auto& launcher = traffic.AddComponent<CarLouncher>();
    GameObject& left = Child(traffic, "RoadLeft", config.carLauncher.left);
    GameObject& right = Child(traffic, "RoadRight", config.carLauncher.right);
    launcher.SetRoad(&left.transform(), &right.transform());
    launcher.SetCreateTimes(config.carLauncher.minTimeCreate, config.carLauncher.maxTimeCreate);
    launcher.SetSeed(seed);
    std::vector<engine::Recipe> cars;
    const Color colors[] = {Color::FromBytes(200, 40, 40), Color::FromBytes(40, 90, 200)};
    for (std::size_t i = 0; i < config.carLauncher.cars.size(); ++i) {
        cars.push_back(CarRecipe(config.carLauncher.cars[i], assets.cube,
                                 Assets::Tinted(config.carLauncher.cars[i].name.c_str(), colors[i % 2])));
    }
    launcher.SetCars(std::move(cars));
}

// ---- UI helpers ---------------------------------------------------------------------------------------

GameObject& Rect(engine::Transform& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax) {
    GameObject& object = engine::ui::CreateUiObject(name, parent);
    auto& rect = static_cast<RectTransform&>(object.transform());
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
    return object;
}

engine::ui::Image& Fill(GameObject& object, Color color, bool raycast) {
    auto& image = object.AddComponent<engine::ui::Image>();
    image.SetColor(color);
    image.SetRaycastTarget(raycast);
    return image;
}

engine::ui::Text& Label(engine::Transform& parent, const std::string& name, const std::string& text, int size,
                        Vector2 anchorMin = {0, 0}, Vector2 anchorMax = {1, 1}) {
    GameObject& object = Rect(parent, name, anchorMin, anchorMax);
    auto& label = object.AddComponent<engine::ui::Text>(text);
    label.SetFontSize(size);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label.SetRaycastTarget(false);
    return label;
}

// A window's top object: its own canvas and an input group.
GameObject& WindowRoot(engine::Scene& scene, engine::Transform& manager, const std::string& name) {
    GameObject& object = engine::ui::CreateUiObject(scene, name, &manager);
    object.AddComponent<engine::ui::Canvas>().SetReferenceResolution(kReferenceResolution, 0.5f);
    object.AddComponent<engine::ui::CanvasGroup>();
    return object;
}

engine::ui::Button& MakeButton(engine::Transform& parent, const std::string& name, const std::string& caption,
                               Vector2 anchorMin, Vector2 anchorMax, Color color) {
    GameObject& object = Rect(parent, name, anchorMin, anchorMax);
    auto& image = Fill(object, color, true);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.SetTargetGraphic(&image);
    Label(object.transform(), "Label", caption, 56);
    return button;
}

engine::ui::Slider& MakeSlider(engine::Transform& parent, const std::string& name, Vector2 anchorMin,
                               Vector2 anchorMax, engine::ui::SliderDirection direction, bool interactive,
                               engine::ui::Image** fillOut = nullptr) {
    GameObject& object = Rect(parent, name, anchorMin, anchorMax);
    Fill(object, Color(0, 0, 0, 0.45f), interactive);
    GameObject& fill = Rect(object.transform(), "Fill", {0, 0}, {1, 1});
    auto& fillImage = Fill(fill, Color::FromBytes(250, 196, 40), false);
    auto& slider = object.AddComponent<engine::ui::Slider>();
    slider.SetDirection(direction);
    slider.SetFillRect(static_cast<RectTransform*>(&fill.transform()));
    slider.SetInteractable(interactive);
    if (fillOut != nullptr) {
        *fillOut = &fillImage;
    }
    return slider;
}

void BuildLevelInfoWindow(engine::Scene& scene, engine::Transform& manager, const RunWindowsConfig& config) {
    GameObject& root = WindowRoot(scene, manager, "LevelInfoWindow");
    auto& window = root.AddComponent<LevelInfoWindow>();
    auto& distance = MakeSlider(root.transform(), "DistanceBar", {0.1f, 0.92f}, {0.9f, 0.95f},
                                engine::ui::SliderDirection::LeftToRight, false);
    auto& speed = MakeSlider(root.transform(), "SpeedSlider", {0.8f, 0.2f}, {0.92f, 0.62f},
                             engine::ui::SliderDirection::BottomToTop, true);
    speed.SetMinValue(config.speedMinValue);
    speed.SetMaxValue(config.speedMaxValue);
    speed.SetValueWithoutNotify(config.speedMinValue);
    auto& button = MakeButton(root.transform(), "ChangeDrillButton", "DRILL", {0.33f, 0.05f}, {0.67f, 0.12f},
                              Color::FromBytes(60, 150, 220));
    GameObject& leverObject = Rect(root.transform(), "Lever", {0.82f, 0.64f}, {0.9f, 0.74f});
    Fill(leverObject, Color::FromBytes(220, 60, 40), false);
    auto& lever = leverObject.AddComponent<Lever>();
    lever.minAngle = config.leverMinAngle;
    lever.maxAngle = config.leverMaxAngle;
    lever.Reset();
    window.SetReferences(&distance, &speed, &button, &lever);
    root.SetActive(false);
}

void BuildWinWindow(engine::Scene& scene, engine::Transform& manager, const RunWindowsConfig& config) {
    GameObject& root = WindowRoot(scene, manager, "WinWindow");
    auto& window = root.AddComponent<WinWindow>();
    Fill(Rect(root.transform(), "Dim", {0, 0}, {1, 1}), Color(0, 0, 0, 0.5f), false);
    Label(root.transform(), "Title", "DEPTH REACHED", 96, {0.1f, 0.55f}, {0.9f, 0.65f});
    auto& button = MakeButton(root.transform(), "WinButton", "NEXT", {0.3f, 0.3f}, {0.7f, 0.38f},
                              Color::FromBytes(70, 180, 90));
    window.SetWinButton(&button);
    window.transition.SetTarget(root.GetComponent<engine::ui::CanvasGroup>());
    window.transition.SetTransitionTime(config.winFadeTime);
    window.transition.SetTransitionDelay(config.winFadeDelay);
    root.SetActive(false);
}

UpgradeButton& BuildUpgrade(engine::Transform& parent, const std::string& name, float top,
                            const std::shared_ptr<engine::Material>& grey) {
    GameObject& object = Rect(parent, name, {0.15f, top - 0.1f}, {0.85f, top});
    auto& upgrade = object.AddComponent<UpgradeButton>();
    auto& background = Fill(object, Color::FromBytes(60, 60, 70), true);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.SetTargetGraphic(&background);
    GameObject& iconObject = Rect(object.transform(), "Icon", {0.02f, 0.1f}, {0.22f, 0.9f});
    auto& icon = Fill(iconObject, Color::FromBytes(250, 196, 40), false);
    auto& price = Label(object.transform(), "Price", "0", 48, {0.6f, 0}, {1, 1});
    auto& level = Label(object.transform(), "Upgrade", "0", 48, {0.25f, 0}, {0.6f, 1});
    upgrade.SetReferences(&button, &price, &level, grey, {&background, &icon});
    return upgrade;
}

void BuildRestWindow(engine::Scene& scene, engine::Transform& manager) {
    GameObject& root = WindowRoot(scene, manager, "RestWindow");
    auto& window = root.AddComponent<RestWindow>();
    auto grey = engine::Material::Create("UI/Grayscale", "UpgradeGrayscale");
    grey->SetFloat("_GrayscaleAmount", 0.0f);
    UpgradeButton& speed = BuildUpgrade(root.transform(), "SpeedUpgrade", 0.7f, grey);
    UpgradeButton& nitro = BuildUpgrade(root.transform(), "NitroUpgrade", 0.57f, grey);
    UpgradeButton& income = BuildUpgrade(root.transform(), "IncomeUpgrade", 0.44f, grey);
    auto& toBattle = MakeButton(root.transform(), "ToBattleButton", "DRILL ON", {0.3f, 0.15f}, {0.7f, 0.23f},
                                Color::FromBytes(70, 180, 90));
    window.SetReferences(&speed, &nitro, &income, &toBattle);
    root.SetActive(false);
}

void BuildFallWindow(engine::Scene& scene, engine::Transform& manager) {
    GameObject& root = WindowRoot(scene, manager, "FallWindow");
    auto& window = root.AddComponent<FallWindow>();
    engine::ui::Image* fill = nullptr;
    auto& gauge = MakeSlider(root.transform(), "NitroGauge", {0.1f, 0.85f}, {0.9f, 0.88f},
                             engine::ui::SliderDirection::LeftToRight, false, &fill);
    auto& nitroSlider = gauge.gameObject().AddComponent<NitroSlider>();
    nitroSlider.SetReferences(&gauge, engine::Gradient::Between(Color::Red(), Color::Green()), fill);
    GameObject& buttonObject = Rect(root.transform(), "NitroButton", {0.35f, 0.06f}, {0.65f, 0.16f});
    Fill(buttonObject, Color::FromBytes(230, 90, 30), true);
    auto& nitroButton = buttonObject.AddComponent<NitroButton>();
    Label(buttonObject.transform(), "Label", "NITRO", 56);
    auto& distance = Label(root.transform(), "DistanceText", "0m", 72, {0.3f, 0.75f}, {0.7f, 0.82f});
    window.SetReferences(&nitroSlider, &nitroButton, &distance);
    root.SetActive(false);
}

void BuildWindows(engine::Scene& scene, const GameConfig& config) {
    GameObject& windows = scene.CreateGameObject("Windows");
    windows.AddComponent<GameSceneWindowsManager>();
    BuildLevelInfoWindow(scene, windows.transform(), config.windows);
    BuildWinWindow(scene, windows.transform(), config.windows);
    BuildRestWindow(scene, windows.transform());
    BuildFallWindow(scene, windows.transform());
}

void BuildStates(engine::Scene& scene) {
    GameObject& states = scene.CreateGameObject("States");
    states.AddComponent<GameSceneStates>();
    Child(states, "InitState").AddComponent<InitState>();
    Child(states, "StartState").AddComponent<StartState>();
    Child(states, "RunState").AddComponent<RunState>();
    Child(states, "FinishState").AddComponent<FinishState>();
    for (std::size_t i = 0; i < states.ChildCount(); ++i) {
        states.Child(i).SetActive(false);
    }
}

}  // namespace

// ---- installers ---------------------------------------------------------------------------------------

void CoreSceneInstaller::InstallBindings(engine::di::Container& container) {
    container.Bind<fw::ui::WindowsManager>().From(engine::di::ComponentInHierarchy()).AsSingle();
    container.Bind<fw::states::SceneStatesManager>().From(engine::di::ComponentInHierarchy()).AsSingle();
}

void ContainersInstaller::InstallBindings(engine::di::Container& container) {
    container.Bind<fw::app::ICoreGameplay, ICoreGameplay>().To<CoreGameplay>().AsSingle();
    container.Bind<fw::states::ICoreManager>().To<fw::app::CoreManager>().AsSingle();
    container.Bind<LevelHolder>().From(engine::di::ComponentInHierarchy()).AsSingle();
    container.Bind<DrillContainer>().From(engine::di::ComponentInHierarchy()).AsSingle();
}

void GameScriptableInstaller::InstallBindings(engine::di::Container& container) {
    container.Bind<CoreGameplayConfigs>().FromInstance(std::make_shared<CoreGameplayConfigs>(config_->core));
    container.Bind<fw::ui::WindowsManagerConfig>().FromInstance(
        std::make_shared<fw::ui::WindowsManagerConfig>());
    container.Bind<CoreConfig>().FromInstance(std::make_shared<CoreConfig>());
    container.Bind<GameConfig>().FromInstance(std::make_shared<GameConfig>(*config_));
}

// ---- scene --------------------------------------------------------------------------------------------

void BuildGameScene(engine::Scene& scene, const GameConfig& config, const GameSceneOptions& options) {
    const Assets assets;
    GameObject& light = scene.CreateGameObject("Directional Light");
    light.transform().SetRotation(Quaternion::Euler(50.0f, -30.0f, 0));
    light.AddComponent<engine::Light>();

    LevelHolder& holder = BuildLevel(scene, config, assets);
    BuildRig(scene, config, assets, holder);
    BuildTraffic(scene, config, assets, options.seed);
    // Windows before the states: the machine opens the run window while the scene wakes.
    BuildWindows(scene, config);
    BuildStates(scene);
}

GameSceneSetup MakeGameSceneSetup(std::shared_ptr<const GameConfig> config, GameSceneOptions options) {
    GameSceneSetup setup;
    setup.build = [config, options](engine::Scene& scene) { BuildGameScene(scene, *config, options); };
    setup.installers = {std::make_shared<CoreSceneInstaller>(), std::make_shared<ContainersInstaller>(),
                        std::make_shared<GameScriptableInstaller>(config)};
    return setup;
}

}  // namespace drill
