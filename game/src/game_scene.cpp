#include <drill/game_scene.h>

#include <drill/drill_model.h>
#include <drill/run_audio.h>
#include <drill/run_camera.h>
#include <drill/run_states.h>
#include <drill/run_windows.h>
#include <drill/scenery.h>

#include <drill/art/art_kit.h>
#include <drill/art/materials.h>
#include <drill/art/mesh_builder.h>
#include <drill/art/palette.h>

#include <fw/app/core_manager.h>
#include <fw/states/scene_states_manager.h>
#include <fw/ui/windows_manager.h>

#include <engine/core/game_object.h>
#include <engine/render/animator.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/particle_system.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>
#include <engine/ui/ui_system.h>

#include <cmath>
#include <optional>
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

using L = SceneLayout;

GameObject& Child(GameObject& parent, const std::string& name, Vector3 localPosition = {}) {
    GameObject& object = parent.GetScene().CreateGameObject(name, &parent.transform());
    object.transform().SetLocalPosition(localPosition);
    return object;
}

GameObject& Shown(GameObject& parent, const std::string& name, const art::Model& model,
                  Vector3 localPosition = {}) {
    GameObject& object = Child(parent, name, localPosition);
    art::AttachModel(object, model);
    return object;
}

// A plain block of the primitive cube, centred between `from` and `to`.
GameObject& Block(GameObject& parent, const std::string& name, const std::shared_ptr<engine::Mesh>& cube,
                  const std::shared_ptr<engine::Material>& material, Vector3 from, Vector3 to) {
    GameObject& object = Child(parent, name, (from + to) * 0.5f);
    object.transform().SetLocalScale(
        {std::fabs(to.x - from.x), std::fabs(to.y - from.y), std::fabs(to.z - from.z)});
    object.AddComponent<engine::MeshFilter>(cube);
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

// The kit's earth texture turned a quarter: its strata run along U, the direction the earth cylinder
// scrolls, so on a drum across the bore the layers lie flat and stream down past the head. Made once per
// process, like the kit's own textures; its pixels are made when it is first drawn.
const std::shared_ptr<engine::Texture2D>& StrataAlongU(art::ArtKit& art) {
    static std::shared_ptr<engine::Texture2D> turned;
    const std::shared_ptr<engine::Texture2D>& source = art.EarthTexture();
    if (!turned || turned->Width() != source->Height() || turned->Height() != source->Width()) {
        turned = engine::Texture2D::Create(source->Height(), source->Width(), "EarthStrataAlongU");
        // Turned when first drawn, so a headless run never generates the earth texture at all.
        turned->SetPixelSource([source](engine::Texture2D& target) {
            target.Reinitialize(source->Height(), source->Width());
            for (int y = 0; y < source->Height(); ++y) {
                for (int x = 0; x < source->Width(); ++x) {
                    target.SetPixel32(y, x, source->GetPixel32(x, y));
                }
            }
            target.Apply();
        });
    }
    return turned;
}

// Where the rock face stands in front of the rig: just behind the mouth's frame at the start.
constexpr float kFaceZ = -3.7f;

// The face for the shaft's radius, its heap centred on the head's axis. Made once per process.
const art::Model& RockFaceModel(art::ArtKit& art) {
    static std::optional<art::Model> model;
    if (!model) {
        art::RockFaceOptions options;
        options.radius = L::kShaftRadius + 0.4f;
        options.bit = {art.Layout().drillHead.x, art.Layout().drillHead.y - L::kShaftAxisY};
        model = art.Resolve(art::MakeRockFace(options));
    }
    return *model;
}

art::DrillHeadKind ArtKindOf(DrillKind kind) {
    switch (kind) {
        case DrillKind::Standart:
            return art::DrillHeadKind::Standart;
        case DrillKind::Machine:
            return art::DrillHeadKind::Machine;
        case DrillKind::Custom:
            return art::DrillHeadKind::Custom;
    }
    return art::DrillHeadKind::Standart;
}

// The head's static mount on its object, each moving part a child modelled about the axis the head's
// Rotate turns it on.
DrillType& BuildHead(GameObject& rotatorObject, const DrillHeadConfig& head, art::ArtKit& art) {
    GameObject& object = Child(rotatorObject, head.name, art.Layout().drillHead);
    const art::DrillHeadModel& model = art.DrillHead(ArtKindOf(head.kind));
    art::AttachModel(object, model.mount);
    auto part = [&object](const art::ModelPart& p) -> engine::Transform& {
        return Shown(object, p.name, p.model, p.position).transform();
    };
    DrillType* type = nullptr;
    switch (head.kind) {
        case DrillKind::Standart: {
            auto& drill = object.AddComponent<StandartDrill>();
            for (const art::ModelPart& p : model.rotating) {
                drill.rotationPart = part(p);
            }
            type = &drill;
            break;
        }
        case DrillKind::Machine: {
            auto& drill = object.AddComponent<MachineDrill>();
            for (const art::ModelPart& p : model.rotating) {
                drill.rotationPart.emplace_back(part(p));
            }
            type = &drill;
            break;
        }
        case DrillKind::Custom: {
            auto& drill = object.AddComponent<CustomDrill>();
            for (const art::ModelPart& p : model.rotating) {
                drill.rotationPart = part(p);
            }
            for (const art::ModelPart& p : model.wheelsY) {
                drill.wheelsY.emplace_back(part(p));
            }
            for (const art::ModelPart& p : model.wheelsX) {
                drill.wheelX = part(p);
            }
            type = &drill;
            break;
        }
    }
    type->rotateCoeff = head.rotateCoeff;
    return *type;
}

struct RigParts {
    engine::Transform* mover;
    engine::Transform* camera;
};

RigParts BuildRig(engine::Scene& scene, const GameConfig& config, art::ArtKit& art) {
    const art::RigLayout& layout = art.Layout();
    GameObject& rig = scene.CreateGameObject("Rig");
    auto& container = rig.AddComponent<DrillContainer>();
    GameObject& mover = Child(rig, "Mover", config.rig.startPosition);
    container.SetMover(&mover.transform());

    Shown(mover, "Body", art.RigBody(), layout.body);
    GameObject& box = Shown(mover, "Container", art.Container(), layout.container);
    GameObject& cart = Shown(mover, "Cart", art.Cart(), layout.cart);
    GameObject& arc = Shown(mover, "Arc", art.Arc(), layout.arc);
    DrillAnimatorControllerConfig& animation = container.drillAnimatorControllerConfig;
    animation.Container = box.AddComponent<engine::Animator>(RigController("Container", false));
    animation.Cart = cart.AddComponent<engine::Animator>(RigController("Cart", false));
    animation.Arc = arc.AddComponent<engine::Animator>(RigController("Arc", true));
    for (GameObject* part : {&box, &arc}) {
        part->AddComponent<RigJudder>();
    }
    animation.ArcSpeedMultiplyer = config.rig.arcSpeedMultiplyer;
    animation.EarthSpeedMultiplyer = config.rig.earthSpeedMultiplyer;

    // Spoil thrown back on both sides of the head while it cuts.
    for (int i = 0; i < config.rig.earthParticleSystems; ++i) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        GameObject& earth = Child(mover, "EarthParticles" + std::to_string(i), {1.1f * side, -0.6f, -2.2f});
        earth.transform().SetLocalRotation(Quaternion::Euler(-35.0f, 150.0f * side, 0));
        auto& particles = earth.AddComponent<engine::ParticleSystem>();
        particles.SetMaxParticles(64);
        particles.emissionRate = 30.0f;
        particles.startLifetime = 0.9f;
        particles.startSpeed = 4.5f;
        particles.startSize = 0.35f;
        particles.coneAngle = 30.0f;
        particles.startColor = art::palette::kEarthDust;
        particles.randomSeed = 17u + static_cast<std::uint32_t>(i);
        animation.Earth.emplace_back(particles);
    }

    // The rock face the head cuts into, across the bore just ahead of the bit: a heap of broken rock
    // round the bit with the pit it turns in, the strata on the face drifting up past it while it drills.
    // At the start it plugs the mouth's opening, just behind the frame.
    GameObject& cylinder = Shown(mover, "EarthCylinder", RockFaceModel(art), {0, L::kShaftAxisY, kFaceZ});
    cylinder.GetComponent<engine::MeshRenderer>()->SetSharedMaterial(
        art::MakeEarthMaterial(StrataAlongU(art), 1.0f, 1.0f));
    animation.EarthCylinder = cylinder.AddComponent<EarthCylinderAnimation>();

    GameObject& rotatorObject = Child(mover, "DrillRotator");
    auto& rotator = rotatorObject.AddComponent<DrillRotator>();
    std::vector<DrillType*> heads;
    for (std::size_t i = 0; i < config.rig.heads.size(); ++i) {
        DrillType& head = BuildHead(rotatorObject, config.rig.heads[i], art);
        // Only the first head is mounted visibly; switching shows the others.
        head.gameObject().SetActive(i == 0);
        heads.push_back(&head);
    }
    rotator.SetDrillTypes(std::move(heads));
    container.SetDrillRotator(&rotator);

    GameObject& camera = scene.CreateGameObject("Main Camera");
    auto& cam = camera.AddComponent<engine::Camera>();
    cam.clearFlags = engine::CameraClearFlags::Skybox;
    cam.nearClipPlane = 0.3f;
    cam.farClipPlane = 220.0f;
    cam.backgroundColor = art.SceneLook().background;
    camera.AddComponent<RunCamera>().Follow(&mover.transform(), config.rig.startPosition.z);
    return {&mover.transform(), &camera.transform()};
}

// Ground segments: each a section of the bore, recycled ahead of the rig by the holder.
BoreCulling& BuildLevel(engine::Scene& scene, const GameConfig& config, art::ArtKit& art,
                        const RigParts& rig) {
    GameObject& level = scene.CreateGameObject("Level");
    auto& holder = level.AddComponent<LevelHolder>();
    holder.SetDrill(rig.mover);
    auto& culling = level.AddComponent<BoreCulling>();
    culling.SetRig(rig.mover);
    culling.SetViewer(rig.camera);
    std::vector<LevelPart*> parts;
    const LevelLayoutConfig& layout = config.layout;
    const float length = art.Options().shaft.length;
    for (int i = 0; i < layout.segmentCount; ++i) {
        const float z = layout.firstSegmentZ - static_cast<float>(i) * layout.segmentSpacing;
        GameObject& segment = Child(level, "Segment" + std::to_string(i), {0, 0, z});
        GameObject& bore = Shown(segment, "Bore", art.ShaftSegment(), {0, L::kShaftAxisY, L::kSegmentLead});
        // Sections line up end to end whatever spacing the layout asks for.
        bore.transform().SetLocalScale({1, 1, layout.segmentSpacing / length});
        culling.AddSection(bore.GetComponent<engine::MeshRenderer>(), 0.0f, layout.segmentSpacing);
        parts.push_back(&segment.AddComponent<LevelPart>());
    }
    holder.SetLevelParts(std::move(parts));
    return culling;
}

// Trees and boulders round the cliff, all in one mesh coloured per vertex, so they cost one draw.
std::shared_ptr<engine::Mesh> MakeProps(float top) {
    art::MeshBuilder b;
    const Color bark = Color::FromBytes(122, 84, 56);
    const Color leaves[] = {art::palette::kGrass, art::palette::kGrassDark, Color::FromBytes(150, 206, 80)};
    auto tree = [&](float x, float y, float z, float size, int shade) {
        b.PushFrame({x, y, z}, {}, {size, size, size});
        b.Cylinder(0.22f, 0.16f, 0.0f, 1.4f, 6, bark);
        b.Sphere({0, 2.0f, 0}, 1.05f, 10, leaves[shade % 3]);
        b.Sphere({0.45f, 2.7f, 0.1f}, 0.7f, 8, leaves[(shade + 1) % 3]);
        b.PopFrame();
    };
    auto boulder = [&](float x, float y, float z, Vector3 size) {
        b.PushFrame({x, y, z}, Quaternion::Euler(0, x * 37.0f, 0), size);
        b.Sphere({}, 1.0f, 7, art::palette::kRock);
        b.PopFrame();
    };
    // Along the cliff's top edge, clear of the mouth, where they stand against the sky.
    const float ridge[][3] = {{-8.5f, -2.5f, 1.2f}, {-5.0f, -6.0f, 1.0f},  {5.8f, -3.0f, 1.1f},
                              {9.5f, -5.5f, 1.3f},  {-16.0f, -3.0f, 1.2f}, {17.0f, -3.0f, 1.2f}};
    int shade = 0;
    for (const auto& t : ridge) {
        tree(t[0], top, t[1], t[2], shade++);
    }
    // On the field before the cliff, away from the road and the rig's way in.
    const float field[][3] = {{-7.0f, 3.0f, 1.0f}, {-8.5f, 10.0f, 1.2f}, {16.0f, 4.0f, 1.2f}};
    for (const auto& t : field) {
        tree(t[0], L::kTrackY, t[1], t[2], shade++);
    }
    boulder(-6.6f, L::kTrackY, 1.4f, {1.1f, 0.7f, 0.9f});
    boulder(-13.0f, L::kTrackY, 3.0f, {0.7f, 0.45f, 0.6f});
    boulder(6.3f, L::kTrackY, 1.8f, {0.8f, 0.5f, 0.7f});
    return b.Build("Props");
}

// The open air at the start: a cliff with the bore's mouth and a road tunnel, grass on top and at its
// foot, the road along the foot.
void BuildSurface(engine::Scene& scene, const GameConfig& config, art::ArtKit& art, BoreCulling& culling) {
    GameObject& surface = scene.CreateGameObject("Surface", nullptr);
    const auto cube = engine::MeshPrimitives::Cube(1.0f);
    auto cliff = art::MakeEarthMaterial(art.EarthTexture(), 5.0f, 1.2f);
    cliff->name = "Cliff";
    const float z0 = L::PortalZ(config.layout.firstSegmentZ), depth = 120.0f, w = L::kCliffHalfWidth;
    const float bottom = L::kTrackY - 0.5f, top = L::kCliffTop;
    const float ax = L::kPortalHalf, ay = L::kShaftAxisY;
    // The block over the mouth is shorter and narrower than those beside it: the same texels per metre,
    // and its strata shifted to the height it starts at, so the layers run on across the mouth.
    const float cliffWidth = w - ax, cliffHeight = top - bottom, overMouth = top - (ay + ax);
    auto side = art::MakeEarthMaterial(art.EarthTexture(), 5.0f * (2.0f * ax) / cliffWidth,
                                       1.2f * overMouth / cliffHeight);
    side->SetMainTextureOffset({0.0f, 1.2f * (ay + ax - bottom) / cliffHeight});
    side->name = "CliffTop";
    // The face stands a little proud of the bore's front ring, which it hides outside the opening.
    const float face = z0 + 0.05f;
    Block(surface, "CliffLeft", cube, cliff, {-w, bottom, face}, {-ax, top, z0 - depth});
    Block(surface, "CliffRight", cube, cliff, {ax, bottom, face}, {w, top, z0 - depth});
    Block(surface, "CliffOverMouth", cube, side, {-ax, ay + ax, face}, {ax, top, z0 - depth});
    // A painted frame round the bore's mouth, like a mine entrance.
    const auto& frame = art.MaterialFor(art::Surface::RigPaint);
    const auto& beam = art.MaterialFor(art::Surface::RigAccent);
    Block(surface, "MouthPostLeft", cube, frame, {-ax - 0.7f, L::kTrackY, z0 + 0.5f},
          {-ax, ay + ax, z0 - 0.2f});
    Block(surface, "MouthPostRight", cube, frame, {ax, L::kTrackY, z0 + 0.5f},
          {ax + 0.7f, ay + ax, z0 - 0.2f});
    Block(surface, "MouthLintel", cube, beam, {-ax - 0.9f, ay + ax, z0 + 0.6f},
          {ax + 0.9f, ay + ax + 0.9f, z0 - 0.2f});

    const art::Model& grass = art.Ground();
    // Seen only as a strip at the horizon, so a plain plane does instead of the mottled field.
    GameObject& plateau = Child(surface, "GrassTop", {0, top + 0.02f, z0 - 50.0f});
    plateau.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Plane(2.0f * w, 100.0f, 1, 1));
    plateau.AddComponent<engine::MeshRenderer>(art.MaterialFor(art::Surface::Grass));
    // The field and the road in front of the cliff are behind the camera once it is in the bore.
    culling.AddSection(
        Shown(surface, "GrassFoot", grass, {0, L::kTrackY, z0 + 40.0f}).GetComponent<engine::MeshRenderer>(),
        40.0f, 80.0f);
    GameObject& props = Child(surface, "Props", {0, 0, z0});
    props.AddComponent<engine::MeshFilter>(MakeProps(top));
    auto& propsRenderer =
        props.AddComponent<engine::MeshRenderer>(art::MakeLitMaterial("Props", Color::White()));
    culling.AddSection(&propsRenderer, 25.0f, 26.0f);
    // The road runs between the launcher's two ends (one lane each way), into its tunnel at the cliff.
    const float rx = 0.5f * (config.carLauncher.left.x + config.carLauncher.right.x), ry = L::kTrackY;
    culling.AddSection(
        Shown(surface, "Road", art.Road(), {rx, ry + 0.01f, z0 + 40.0f}).GetComponent<engine::MeshRenderer>(),
        40.0f, 80.0f);
    auto dark = art::MakeUnlitMaterial("RoadTunnel", Color::FromBytes(30, 26, 36));
    auto concrete = art::MakeLitMaterial("Concrete", Color::FromBytes(196, 198, 206));
    Block(surface, "RoadTunnel", cube, dark, {rx - 3.4f, ry, z0 + 0.06f}, {rx + 3.4f, ry + 4.2f, z0 + 0.12f});
    Block(surface, "RoadTunnelLeft", cube, concrete, {rx - 4.0f, ry, z0 + 0.6f}, {rx - 3.4f, ry + 4.2f, z0});
    Block(surface, "RoadTunnelRight", cube, concrete, {rx + 3.4f, ry, z0 + 0.6f}, {rx + 4.0f, ry + 4.2f, z0});
    Block(surface, "RoadTunnelTop", cube, concrete, {rx - 4.3f, ry + 4.2f, z0 + 0.7f},
          {rx + 4.3f, ry + 5.0f, z0});
    // The rest shows only from the open air: give each the span of the cliff's face.
    for (std::size_t i = 0; i < surface.transform().ChildCount(); ++i) {
        engine::Transform& piece = *surface.transform().GetChild(i);
        const std::string& name = piece.gameObject().Name();
        if (name == "GrassFoot" || name == "Road" || name == "Props") {
            continue;
        }
        if (auto* renderer = piece.gameObject().GetComponent<engine::MeshRenderer>()) {
            culling.AddSection(renderer, z0 + 1.0f - piece.Position().z, 2.0f);
        }
    }
}

engine::Recipe CarRecipe(const CarTemplateConfig& car, art::CarKind kind, art::ArtKit& art) {
    // Each launch of a new car takes the next paint, so traffic is colourful.
    auto paint = std::make_shared<int>(kind == art::CarKind::Pickup ? 0 : 1);
    const Vector3 nominal =
        kind == art::CarKind::Pickup ? Vector3{2.0f, 1.9f, 5.0f} : Vector3{1.7f, 1.5f, 3.8f};
    return [car, kind, paint, nominal, &art](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& object = scene.CreateGameObject(car.name, parent);
        object.AddComponent<Car>().speed = car.speed;
        GameObject& body = scene.CreateGameObject("Body", &object.transform());
        body.transform().SetLocalScale(
            {car.size.x / nominal.x, car.size.y / nominal.y, car.size.z / nominal.z});
        art::AttachModel(body, art.Car(kind, (*paint)++));
        return object;
    };
}

void BuildTraffic(engine::Scene& scene, const GameConfig& config, art::ArtKit& art, std::uint32_t seed) {
    GameObject& traffic = scene.CreateGameObject("Traffic");
    auto& launcher = traffic.AddComponent<CarLouncher>();
    GameObject& left = Child(traffic, "RoadLeft", config.carLauncher.left);
    GameObject& right = Child(traffic, "RoadRight", config.carLauncher.right);
    launcher.SetRoad(&left.transform(), &right.transform());
    launcher.SetCreateTimes(config.carLauncher.minTimeCreate, config.carLauncher.maxTimeCreate);
    launcher.SetSeed(seed);
    std::vector<engine::Recipe> cars;
    for (std::size_t i = 0; i < config.carLauncher.cars.size(); ++i) {
        const art::CarKind kind = i % 2 == 0 ? art::CarKind::Pickup : art::CarKind::Compact;
        cars.push_back(CarRecipe(config.carLauncher.cars[i], kind, art));
    }
    launcher.SetCars(std::move(cars));
    launcher.StockGarage();
}

// ---- UI helpers ---------------------------------------------------------------------------------------

// The run UI's colours: the kit's palette on dark, slightly translucent navy panels.
namespace ui_colors {
constexpr Color kPanel = Color::FromBytes(26, 34, 60, 190);
constexpr Color kTrack = Color::FromBytes(14, 18, 34, 200);
constexpr Color kShadow = Color::FromBytes(10, 10, 24, 110);
constexpr Color kText = Color::FromBytes(255, 255, 255);
constexpr Color kTextShadow = Color::FromBytes(20, 16, 40, 150);
constexpr Color kCard = Color::FromBytes(255, 249, 236);
constexpr Color kCardText = Color::FromBytes(84, 60, 48);
constexpr Color kGo = Color::FromBytes(86, 196, 84);
constexpr Color kGoDark = Color::FromBytes(46, 140, 60);
constexpr Color kDrill = art::palette::kRigAccent;
constexpr Color kDrillDark = Color::FromBytes(176, 58, 30);
constexpr Color kGold = art::palette::kRigPaint;
}  // namespace ui_colors

// Built-in shapes of the renderer: a rounded rectangle and a disc (a pill when sliced).
constexpr const char* kRounded = "builtin/rounded";
constexpr const char* kRound = "builtin/round";
constexpr const char* kGlow = "builtin/soft";

GameObject& Rect(engine::Transform& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax) {
    return engine::ui::CreateUiObject(name, parent, anchorMin, anchorMax);
}

engine::ui::Image& Fill(GameObject& object, Color color, bool raycast) {
    auto& image = object.AddComponent<engine::ui::Image>();
    image.SetColor(color);
    image.SetRaycastTarget(raycast);
    return image;
}

// A tinted shape; sliced so its corners keep their radius whatever the rectangle's size.
engine::ui::Image& Shape(GameObject& object, const char* sprite, Color color, bool raycast) {
    auto& image = Fill(object, color, raycast);
    image.SetSprite(sprite);
    image.SetType(engine::ui::ImageType::Sliced);
    return image;
}

// An image of one of the kit's sprites: by name for a renderer that resolves the kit's sprites, and the
// texture in its material for one that does not.
engine::ui::Image& KitSprite(GameObject& object, const char* sprite,
                             const std::shared_ptr<engine::Texture2D>& texture) {
    auto& image = Fill(object, Color::White(), false);
    image.SetSprite(sprite);
    auto material = engine::Material::Create("UI/Default", sprite);
    material->SetMainTexture(texture);
    image.SetMaterial(std::move(material));
    image.SetPreserveAspect(true);
    return image;
}

// A shadow shape under a panel or button: the same anchors, dropped a little.
void DropShadow(engine::Transform& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                const char* sprite, Color color, float drop) {
    GameObject& shadow = Rect(parent, name + "Shadow", anchorMin, anchorMax);
    static_cast<RectTransform&>(shadow.transform()).SetAnchoredPosition({0, -drop});
    Shape(shadow, sprite, color, false);
}

// The shadow under an opaque panel of the rounded shape, as only the strip that shows below it: the same
// picture as a whole dropped shape, without blending the hidden rest of it under the panel.
void DropShadowUnderOpaque(engine::Transform& parent, const std::string& name, Vector2 anchorMin,
                           Vector2 anchorMax, Color color, float drop) {
    constexpr float kCornerRadius = 24.0f;  // "builtin/rounded" when sliced
    GameObject& shadow = Rect(parent, name + "Shadow", anchorMin, {anchorMax.x, anchorMin.y});
    auto& rect = static_cast<RectTransform&>(shadow.transform());
    rect.SetPivot({0.5f, 0.0f});
    // Tall enough that its own upper corners lie under the panel, above the panel's lower ones.
    rect.SetSizeDelta({0, drop + 2.0f * kCornerRadius + 2.0f});
    rect.SetAnchoredPosition({0, -drop});
    Shape(shadow, kRounded, color, false);
}

engine::ui::Text& Label(engine::Transform& parent, const std::string& name, const std::string& text, int size,
                        Vector2 anchorMin = {0, 0}, Vector2 anchorMax = {1, 1},
                        Color color = ui_colors::kText, bool shadow = true) {
    if (shadow) {
        GameObject& back = Rect(parent, name + "Shadow", anchorMin, anchorMax);
        static_cast<RectTransform&>(back.transform()).SetAnchoredPosition({3, -4});
        auto& under = back.AddComponent<engine::ui::Text>(text);
        under.SetFontSize(size);
        under.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
        under.SetColor(ui_colors::kTextShadow);
        under.SetRaycastTarget(false);
    }
    GameObject& object = Rect(parent, name, anchorMin, anchorMax);
    auto& label = object.AddComponent<engine::ui::Text>(text);
    label.SetFontSize(size);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    label.SetColor(color);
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

// A chunky rounded button: a darker base under it, a gloss on its upper half, a shadowed caption (and an
// optional icon at its left).
engine::ui::Button& MakeButton(engine::Transform& parent, const std::string& name, const std::string& caption,
                               Vector2 anchorMin, Vector2 anchorMax, Color color, Color base,
                               GameObject** iconOut = nullptr) {
    DropShadow(parent, name, anchorMin, anchorMax, kRounded, base, 12.0f);
    GameObject& object = Rect(parent, name, anchorMin, anchorMax);
    auto& image = Shape(object, kRounded, color, true);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.SetTargetGraphic(&image);
    engine::ui::ColorBlock colors;
    colors.pressedColor = Color(0.82f, 0.82f, 0.82f, 1.0f);
    colors.disabledColor = Color(0.75f, 0.75f, 0.75f, 0.85f);
    button.SetColors(colors);
    Shape(Rect(object.transform(), "Gloss", {0.03f, 0.52f}, {0.97f, 0.9f}), kRounded, Color(1, 1, 1, 0.2f),
          false);
    Vector2 captionMin{0, 0};
    if (iconOut != nullptr) {
        *iconOut = &Rect(object.transform(), "Icon", {0.05f, 0.08f}, {0.33f, 0.92f});
        captionMin = {0.3f, 0};
    }
    Label(object.transform(), "Label", caption, 64, captionMin, {1, 1});
    return button;
}

// A slider drawn as a pill: a dark track, a coloured fill and (when interactive) a round knob.
engine::ui::Slider& MakeSlider(engine::Transform& parent, const std::string& name, Vector2 anchorMin,
                               Vector2 anchorMax, engine::ui::SliderDirection direction, bool interactive,
                               Color fillColor, engine::ui::Image** fillOut = nullptr) {
    GameObject& object = Rect(parent, name, anchorMin, anchorMax);
    Shape(object, kRound, ui_colors::kTrack, interactive);
    GameObject& fill = Rect(object.transform(), "Fill", {0, 0}, {1, 1});
    auto& fillImage = Shape(fill, kRound, fillColor, false);
    auto& slider = object.AddComponent<engine::ui::Slider>();
    slider.SetDirection(direction);
    slider.SetFillRect(static_cast<RectTransform*>(&fill.transform()));
    if (interactive) {
        GameObject& handle = Rect(object.transform(), "Handle", {0, 0}, {1, 0});
        auto& rect = static_cast<RectTransform&>(handle.transform());
        const bool vertical = direction == engine::ui::SliderDirection::BottomToTop ||
                              direction == engine::ui::SliderDirection::TopToBottom;
        rect.SetSizeDelta(vertical ? Vector2{44, 130} : Vector2{130, 44});
        Shape(handle, kRound, Color::White(), false);
        Shape(Rect(handle.transform(), "Grip", {0.3f, 0.3f}, {0.7f, 0.7f}), kRound, fillColor, false);
        slider.SetHandleRect(&rect);
    }
    slider.SetInteractable(interactive);
    if (fillOut != nullptr) {
        *fillOut = &fillImage;
    }
    return slider;
}

// The run window: the depth bar at the top; at the bottom a console with the lever (which tilts with
// the speed), the drill button and the speed slider.
void BuildLevelInfoWindow(engine::Scene& scene, engine::Transform& manager, const RunWindowsConfig& config,
                          std::size_t headCount, art::ArtKit& art) {
    namespace c = ui_colors;
    GameObject& root = WindowRoot(scene, manager, "LevelInfoWindow");
    auto& window = root.AddComponent<LevelInfoWindow>();

    // A little below the top edge, clear of a status bar (and of the window's debug line).
    GameObject& top = Rect(root.transform(), "DepthPanel", {0.04f, 0.9f}, {0.96f, 0.957f});
    Shape(top, kRound, c::kPanel, false);
    Label(top.transform(), "DepthLabel", "DEPTH", 44, {0.03f, 0}, {0.22f, 1});
    auto& distance = MakeSlider(top.transform(), "DistanceBar", {0.23f, 0.3f}, {0.76f, 0.7f},
                                engine::ui::SliderDirection::LeftToRight, false, c::kGold);
    auto& metres = Label(top.transform(), "DepthMetres", "0 m", 44, {0.77f, 0}, {0.98f, 1});

    // The console holds the lever and the drill button; the speed slider has a column of its own, tall
    // enough for the knob at both ends and the label above it.
    DropShadow(root.transform(), "Console", {0.03f, 0.012f}, {0.785f, 0.165f}, kRounded, c::kShadow, 8.0f);
    GameObject& console = Rect(root.transform(), "Console", {0.03f, 0.012f}, {0.785f, 0.165f});
    Shape(console, kRounded, c::kPanel, false);
    DropShadow(root.transform(), "SpeedPanel", {0.8f, 0.012f}, {0.97f, 0.49f}, kRounded, c::kShadow, 8.0f);
    GameObject& speedPanel = Rect(root.transform(), "SpeedPanel", {0.8f, 0.012f}, {0.97f, 0.49f});
    Shape(speedPanel, kRounded, c::kPanel, false);

    GameObject* icon = nullptr;
    auto& button = MakeButton(root.transform(), "ChangeDrillButton", "DRILL", {0.31f, 0.035f},
                              {0.69f, 0.128f}, c::kDrill, c::kDrillDark, &icon);
    KitSprite(*icon, "art/drill_icon", art.DrillIconTexture());
    // The caption names the fitted head; a row of pips under it shows which of the heads that is.
    std::vector<engine::ui::Text*> captions;
    for (const char* name : {"LabelShadow", "Label"}) {
        engine::Transform* label = button.transform().Find(name);
        static_cast<RectTransform*>(label)->SetAnchorMin({0.3f, 0.3f});
        captions.push_back(label->gameObject().GetComponent<engine::ui::Text>());
    }
    std::vector<engine::ui::Image*> pips;
    for (std::size_t i = 0; i < headCount; ++i) {
        const float x = 0.65f + (static_cast<float>(i) - 0.5f * static_cast<float>(headCount - 1)) * 0.11f;
        GameObject& pip = Rect(button.transform(), "HeadPip" + std::to_string(i), {x, 0.19f}, {x, 0.19f});
        static_cast<RectTransform&>(pip.transform()).SetSizeDelta({26, 26});
        pips.push_back(&Shape(pip, kRound, Color::White(), false));
    }

    auto& speed = MakeSlider(speedPanel.transform(), "SpeedSlider", {0.265f, 0.11f}, {0.735f, 0.77f},
                             engine::ui::SliderDirection::BottomToTop, true, c::kDrill);
    speed.SetMinValue(config.speedMinValue);
    speed.SetMaxValue(config.speedMaxValue);
    speed.SetValueWithoutNotify(config.speedMinValue);
    Label(speedPanel.transform(), "SpeedLabel", "SPEED", 40, {0, 0.87f}, {1, 0.97f});

    // The lever turns about its own X axis (Lever::SetSpeed); the mount swings that axis onto the
    // screen's normal and the picture turns back to face the screen, so the stick tilts sideways about
    // its hub.
    GameObject& hub = Rect(root.transform(), "LeverHub", {0.19f, 0.06f}, {0.19f, 0.06f});
    GameObject& hubDisc = Rect(hub.transform(), "HubDisc", {0.5f, 0.5f}, {0.5f, 0.5f});
    static_cast<RectTransform&>(hubDisc.transform()).SetSizeDelta({150, 64});
    Shape(hubDisc, kRound, c::kTrack, false);
    GameObject& mount = Rect(hub.transform(), "LeverMount", {0.5f, 0.5f}, {0.5f, 0.5f});
    mount.transform().SetLocalRotation(Quaternion::Euler(0, 90.0f, 0));
    GameObject& leverObject = Rect(mount.transform(), "Lever", {0.5f, 0.5f}, {0.5f, 0.5f});
    auto& lever = leverObject.AddComponent<Lever>();
    lever.minAngle = config.leverMinAngle;
    lever.maxAngle = config.leverMaxAngle;
    lever.Reset();
    GameObject& stick = Rect(leverObject.transform(), "Stick", {0.5f, 0.5f}, {0.5f, 0.5f});
    auto& stickRect = static_cast<RectTransform&>(stick.transform());
    stickRect.SetPivot({0.5f, 0.06f});
    stickRect.SetSizeDelta({60, 240});
    stick.transform().SetLocalRotation(Quaternion::Euler(0, -90.0f, 0));
    KitSprite(stick, "art/lever", art.LeverTexture());
    // An unseen area over the hub and the stick's sweep takes the lever's presses and drags.
    GameObject& grip = Rect(hub.transform(), "LeverGrip", {0.5f, 0.5f}, {0.5f, 0.5f});
    auto& gripRect = static_cast<RectTransform&>(grip.transform());
    gripRect.SetPivot({0.5f, 0.25f});
    gripRect.SetSizeDelta({240, 320});
    Fill(grip, Color(1, 1, 1, 0), true);
    grip.AddComponent<LeverHandle>().SetReferences(&hub.transform(), &stick.transform(), &lever, &speed);

    window.SetReferences(&distance, &speed, &button, &lever);
    window.SetDrillIndicator(std::move(captions), std::move(pips));
    window.SetDepthReadout(&metres);
    window.ShowDrill(0, headCount);
    root.SetActive(false);
}

// The win window: a card with the depth reached and the button to the next run, over a dimmed scene.
void BuildWinWindow(engine::Scene& scene, engine::Transform& manager, const GameConfig& config,
                    art::ArtKit& art) {
    namespace c = ui_colors;
    GameObject& root = WindowRoot(scene, manager, "WinWindow");
    auto& window = root.AddComponent<WinWindow>();
    Fill(Rect(root.transform(), "Dim", {0, 0}, {1, 1}), Color::FromBytes(16, 12, 32, 150), false);

    // Confetti over the dimmed scene, in the kit's cheerful paints, showering while the window shows.
    GameObject& shower = Rect(root.transform(), "Confetti", {0, 0}, {1, 1});
    const Color paints[] = {art::palette::kCarPaints[0], art::palette::kCarPaints[1], art::palette::kRigPaint,
                            art::palette::kCarPaints[3], art::palette::kCarPaints[4]};
    for (int i = 0; i < 22; ++i) {
        // Scattered by a fixed hash, above the card and a few below it.
        const std::uint32_t h = (static_cast<std::uint32_t>(i) + 1u) * 2654435761u;
        const float u = static_cast<float>((h >> 6) & 1023u) / 1023.0f;
        const float v = static_cast<float>((h >> 19) & 1023u) / 1023.0f;
        const float x = 0.04f + 0.92f * u;
        const float y = i % 4 == 3 ? 0.06f + 0.2f * v : 0.72f + 0.22f * v;
        GameObject& bit = Rect(shower.transform(), "Confetti" + std::to_string(i), {x, y}, {x, y});
        static_cast<RectTransform&>(bit.transform()).SetSizeDelta({i % 3 == 0 ? 34.0f : 22.0f, 46.0f});
        bit.transform().SetLocalRotation(Quaternion::Euler(0, 0, static_cast<float>((i * 47) % 180)));
        Shape(bit, kRounded, paints[i % 5], false);
    }
    shower.AddComponent<Confetti>();

    const Vector2 cardMin{0.08f, 0.3f}, cardMax{0.92f, 0.7f};
    DropShadowUnderOpaque(root.transform(), "Card", cardMin, cardMax, c::kShadow, 14.0f);
    GameObject& card = Rect(root.transform(), "Card", cardMin, cardMax);
    Shape(card, kRounded, c::kCard, false);
    GameObject& ribbon = Rect(card.transform(), "Ribbon", {-0.03f, 0.8f}, {1.03f, 0.98f});
    Shape(ribbon, kRounded, c::kDrill, false);
    Label(ribbon.transform(), "Title", "DEPTH REACHED!", 80);

    Shape(Rect(card.transform(), "Glow", {0.2f, 0.34f}, {0.8f, 0.8f}), kGlow, Color(1.0f, 0.86f, 0.4f, 0.9f),
          false);
    KitSprite(Rect(card.transform(), "Trophy", {0.36f, 0.4f}, {0.64f, 0.76f}), "art/drill_icon",
              art.DrillIconTexture());
    const int metres = static_cast<int>(config.core.MoverConfig.Distance);
    window.SetDepthLabel(&Label(card.transform(), "Depth", std::to_string(metres) + " m", 88, {0.1f, 0.25f},
                                {0.9f, 0.37f}, c::kCardText, false));

    auto& button =
        MakeButton(card.transform(), "WinButton", "NEXT", {0.22f, 0.05f}, {0.78f, 0.21f}, c::kGo, c::kGoDark);
    window.SetWinButton(&button);
    window.transition.SetTarget(root.GetComponent<engine::ui::CanvasGroup>());
    window.transition.SetTransitionTime(config.windows.winFadeTime);
    window.transition.SetTransitionDelay(config.windows.winFadeDelay);
    root.SetActive(false);
}

UpgradeButton& BuildUpgrade(engine::Transform& parent, const std::string& name, float top,
                            const std::shared_ptr<engine::Material>& grey) {
    GameObject& object = Rect(parent, name, {0.12f, top - 0.1f}, {0.88f, top});
    auto& upgrade = object.AddComponent<UpgradeButton>();
    auto& background = Shape(object, kRounded, ui_colors::kPanel, true);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.SetTargetGraphic(&background);
    GameObject& iconObject = Rect(object.transform(), "Icon", {0.03f, 0.12f}, {0.2f, 0.88f});
    auto& icon = Shape(iconObject, kRound, ui_colors::kGold, false);
    auto& price = Label(object.transform(), "Price", "0", 56, {0.6f, 0}, {1, 1}, ui_colors::kGold, false);
    auto& level =
        Label(object.transform(), "Upgrade", "0", 56, {0.25f, 0}, {0.6f, 1}, ui_colors::kText, false);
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
    auto& toBattle = MakeButton(root.transform(), "ToBattleButton", "DRILL ON", {0.25f, 0.15f},
                                {0.75f, 0.24f}, ui_colors::kGo, ui_colors::kGoDark);
    window.SetReferences(&speed, &nitro, &income, &toBattle);
    root.SetActive(false);
}

void BuildFallWindow(engine::Scene& scene, engine::Transform& manager) {
    GameObject& root = WindowRoot(scene, manager, "FallWindow");
    auto& window = root.AddComponent<FallWindow>();
    engine::ui::Image* fill = nullptr;
    auto& gauge = MakeSlider(root.transform(), "NitroGauge", {0.1f, 0.85f}, {0.9f, 0.88f},
                             engine::ui::SliderDirection::LeftToRight, false, Color::White(), &fill);
    auto& nitroSlider = gauge.gameObject().AddComponent<NitroSlider>();
    nitroSlider.SetReferences(&gauge, engine::Gradient::Between(Color::Red(), Color::Green()), fill);
    DropShadow(root.transform(), "NitroButton", {0.3f, 0.06f}, {0.7f, 0.16f}, kRounded, ui_colors::kDrillDark,
               12.0f);
    GameObject& buttonObject = Rect(root.transform(), "NitroButton", {0.3f, 0.06f}, {0.7f, 0.16f});
    Shape(buttonObject, kRounded, ui_colors::kDrill, true);
    auto& nitroButton = buttonObject.AddComponent<NitroButton>();
    Label(buttonObject.transform(), "Label", "NITRO", 64);
    auto& distance = Label(root.transform(), "DistanceText", "0m", 80, {0.3f, 0.75f}, {0.7f, 0.82f});
    window.SetReferences(&nitroSlider, &nitroButton, &distance);
    root.SetActive(false);
}

void BuildWindows(engine::Scene& scene, const GameConfig& config, art::ArtKit& art) {
    GameObject& windows = scene.CreateGameObject("Windows");
    windows.AddComponent<GameSceneWindowsManager>();
    BuildLevelInfoWindow(scene, windows.transform(), config.windows, config.rig.heads.size(), art);
    BuildWinWindow(scene, windows.transform(), config, art);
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
    art::ArtKit& art = art::ArtKit::Shared();
    GameObject& light = scene.CreateGameObject("Directional Light");
    auto& sun = light.AddComponent<engine::Light>();
    art.ApplyLook(engine::RenderWorld::Of(scene.Manager()).Settings(), &sun);
    // The kit's sun shines toward the viewer of its showcase; this camera looks down -Z, so the sun comes
    // from behind it, over its right shoulder, and lights the faces the player sees.
    light.transform().SetRotation(Quaternion::Euler(50.0f, 160.0f, 0));

    // Nearest first: opaque meshes are drawn in the order they were made, so the rig and the face it cuts
    // cover the screen before the bore and the cliff behind them are drawn, and the depth test skips
    // shading most of those.
    const RigParts rig = BuildRig(scene, config, art);
    BoreCulling& culling = BuildLevel(scene, config, art, rig);
    BuildSurface(scene, config, art, culling);
    BuildTraffic(scene, config, art, options.seed);
    // Windows before the states: the machine opens the run window while the scene wakes.
    BuildWindows(scene, config, art);
    BuildStates(scene);
    scene.CreateGameObject("Audio").AddComponent<RunAudio>();
}

GameSceneSetup MakeGameSceneSetup(std::shared_ptr<const GameConfig> config, GameSceneOptions options) {
    GameSceneSetup setup;
    setup.build = [config, options](engine::Scene& scene) { BuildGameScene(scene, *config, options); };
    setup.installers = {std::make_shared<CoreSceneInstaller>(), std::make_shared<ContainersInstaller>(),
                        std::make_shared<GameScriptableInstaller>(config)};
    return setup;
}

}  // namespace drill
