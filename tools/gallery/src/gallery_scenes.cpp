/*
 * Builds the movement, paths and eyes scenes and runs them through one controller component each.
 * RegisterScene stores a builder under the scene's name or passes the name on to
 * RegisterTechartScene. When the scene loads, the builder makes light, caption, camera and
 * objects, and last the controller, which keeps plain pointers to what it drives. Start completes
 * the set-up, then Update turns each frame's input into steering, a reshaped path or a gaze. The
 * player, the physics world and the settings are captured by reference and must outlive the
 * registered scenes.
 */
#include "gallery_scenes.h"
#include "scene_kit.h"
#include "techart_scenes.h"

#include <engine/core/transform.h>
#include <engine/log.h>
#include <engine/physics/collider.h>
#include <engine/physics/rigidbody.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/render_settings.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/ui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gallery {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

using kit::Lit;
using kit::MakeCamera;
using kit::MakeSun;
using kit::Shape;
using kit::Unlit;

// What to do, in a line at the top of the window.
void Caption(engine::Scene& scene, const char* text) {
    GameObject& canvasObject = engine::ui::CreateUiObject(scene, "Caption");
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas.SetReferenceResolution({960, 640}, 0.5f);
    // The anchors are fractions of the canvas: at the reference height of 640 the strip is 0.06 *
    // 640, about 38 units high, which leaves room for one line of size 20.
    GameObject& label =
        engine::ui::CreateUiObject("Text", canvasObject.transform(), {0.02f, 0.93f}, {0.98f, 0.99f});
    auto& line = label.AddComponent<engine::ui::Text>();
    line.SetFontSize(20);
    line.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    line.SetColor(Color{0.92f, 0.94f, 0.97f, 1.0f});
    // The caption is there to be read and must not count as a target for the pointer.
    line.SetRaycastTarget(false);
    line.SetText(text);
}

// Solves origin.y + t * direction.y = y for t. From a height of 17 with a direction.y of -0.85,
// the plane at 0 is met at t = 20. On false, hit is left as it was.
bool RayToPlaneY(const engine::Ray& ray, float y, Vector3& hit) {
    // A ray almost parallel to the plane would divide by nearly zero and give a point absurdly far
    // away.
    if (std::fabs(ray.direction.y) < 1e-5f) {
        return false;
    }
    const float t = (y - ray.origin.y) / ray.direction.y;
    // The plane lies behind the ray's origin or passes through it, so there is nothing in front to
    // hit.
    if (t <= 0.0f) {
        return false;
    }
    hit = ray.GetPoint(t);
    return true;
}

// Folds the four bytes of the float into the digest, lowest byte first. The result depends on the
// order of the calls and on the exact bits, so even 0.0 and -0.0 give different digests.
void Mix(std::uint64_t& digest, float value) {
    std::uint32_t bits = 0;
    // Copying the bytes is the defined way to see a float's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        digest ^= (bits >> (8 * i)) & 0xffu;
        // Unsigned overflow wraps by definition, so the result is the same on every run.
        digest *= 1099511628211ull;
    }
}

// ---- movement -------------------------------------------------------------------------------------

void BuildMovement(engine::Scene& scene, engine::Player& player, engine::physics::PhysicsWorld& physics,
                   const GallerySettings& settings) {
    using namespace engine::physics;
    MakeSun(scene, {55.0f, -30.0f, 0.0f});
    Caption(scene, "Drag to steer; keep the finger down to keep going; lift to stop");
    MakeCamera(scene, {0.0f, 17.0f, -14.5f}, {0.0f, 0.0f, 0.8f}, Color{0.16f, 0.18f, 0.22f, 1.0f});
    auto cube = engine::MeshPrimitives::Cube(1.0f);
    auto floorMesh = engine::MeshPrimitives::Plane(2.0f * kArenaHalf, 2.0f * kArenaHalf, 8, 8);
    GameObject& floor = Shape(scene, "Floor", floorMesh, Lit(Color{0.42f, 0.55f, 0.40f}), {0, 0, 0});
    // The collider takes the very mesh that is drawn, so the floor is solid exactly where it is
    // seen.
    floor.AddComponent<MeshCollider>(physics, floorMesh);

    auto wallLook = Lit(Color{0.75f, 0.70f, 0.62f});
    const float t = 0.5f;  // wall thickness
    // One thickness longer at each end, so that neighbouring walls overlap in the corners and
    // leave no gap there.
    const float span = 2.0f * kArenaHalf + 2.0f * t;
    struct Wall {
        Vector3 position;
        Vector3 size;
    };
    // Each centre is pushed out by half the thickness, which puts the inner face exactly at
    // kArenaHalf: with 0.5 the centre is 0.25 beyond it. The height of 1 with a centre at 0.5
    // stands the wall on the floor.
    for (const Wall& w : {Wall{{0, 0.5f, kArenaHalf + t / 2}, {span, 1, t}},
                          Wall{{0, 0.5f, -kArenaHalf - t / 2}, {span, 1, t}},
                          Wall{{kArenaHalf + t / 2, 0.5f, 0}, {t, 1, span}},
                          Wall{{-kArenaHalf - t / 2, 0.5f, 0}, {t, 1, span}}}) {
        GameObject& wall = Shape(scene, "Wall", cube, wallLook, w.position, w.size);
        wall.AddComponent<BoxCollider>(physics, Vector3::One());  // scaled by the transform
    }
    auto pillarLook = Lit(Color{0.55f, 0.50f, 0.70f});
    // A cube of 1.5 centred at 0.75 rests on the floor.
    for (Vector3 p :
         {Vector3{3.0f, 0.75f, 2.5f}, Vector3{-4.0f, 0.75f, -3.0f}, Vector3{-2.5f, 0.75f, 4.5f}}) {
        GameObject& pillar = Shape(scene, "Pillar", cube, pillarLook, p, {1.5f, 1.5f, 1.5f});
        pillar.AddComponent<BoxCollider>(physics, Vector3::One());
    }

    GameObject& hero = scene.CreateGameObject("Character");
    // Half the capsule's height of 1.2, so that its lower end touches the floor at 0.
    hero.transform().SetPosition({0.0f, 0.6f, -4.0f});
    hero.AddComponent<CapsuleCollider>(physics, 0.4f, 1.2f);
    // Without gravity and with its height frozen, the body slides in the plane only; the frozen
    // rotation keeps a bump against a wall or pillar from tipping or spinning it.
    auto& body = hero.AddComponent<Rigidbody>(
        physics,
        RigidbodyDef{.mass = 1.0f, .useGravity = false, .constraints = kFreezeRotation | kFreezePositionY});
    // The visible parts are children of the character and follow the pose that physics gives it.
    // The nose sits at positive Z to show which way it faces.
    Shape(scene, "Body", engine::MeshPrimitives::Cylinder(0.4f, 1.2f, 20), Lit(Color{0.95f, 0.55f, 0.20f}),
          {}, Vector3::One(), &hero.transform());
    Shape(scene, "Nose", cube, Lit(Color{0.20f, 0.20f, 0.25f}), {0.0f, 0.25f, 0.42f}, {0.25f, 0.2f, 0.25f},
          &hero.transform());
    scene.CreateGameObject("Movement").AddComponent<MovementController>(player, body, settings);
}

// ---- paths ----------------------------------------------------------------------------------------

fw::techart::BezierPath GalleryPath() {
    // Thirteen points make four cubic segments that share their ends: 3 * 4 + 1. Indices 0, 3, 6,
    // 9 and 12 are anchors and the others controls, which is why there are five rotations and five
    // scales, one for each anchor. Around each inner anchor the two controls lie opposite each
    // other at equal distance, as (-1, 0, -5) and (1, 0, 1) do around (0, 0, -2), so the curve
    // passes through without a kink.
    fw::techart::BezierPath path;
    path.points = {{-6, 0, -4}, {-4, 0, -6}, {-1, 0, -5}, {0, 0, -2}, {1, 0, 1},  {-4, 0, 1}, {-3, 0, 4},
                   {-2, 0, 7},  {3, 0, 7},   {4, 0, 4},   {5, 0, 1},  {6, 0, -2}, {5, 0, -5}};
    path.rotations = {Quaternion::Identity(), Quaternion::AngleAxis(25, Vector3::Forward()),
                      Quaternion::Identity(), Quaternion::AngleAxis(-25, Vector3::Forward()),
                      Quaternion::Identity()};
    path.scales = {{1, 1, 1}, {1.5f, 1.5f, 1.5f}, {0.8f, 0.8f, 0.8f}, {1.4f, 1.4f, 1.4f}, {1, 1, 1}};
    return path;
}

void BuildPaths(engine::Scene& scene, engine::Player& player) {
    MakeSun(scene, {60.0f, 20.0f, 0.0f});
    Caption(scene, "Drag the orange anchors and blue controls to reshape the path");
    engine::Camera& camera =
        MakeCamera(scene, {0.0f, 17.0f, -9.0f}, {0.0f, 0.0f, 0.8f}, Color{0.14f, 0.15f, 0.20f, 1.0f});
    // Slightly below zero, so that the path's flat rail at height 0 does not lie in the same plane
    // as the ground and flicker.
    Shape(scene, "Ground", engine::MeshPrimitives::Plane(24, 24, 4, 4), Lit(Color{0.30f, 0.33f, 0.38f}),
          {0, -0.05f, 0});
    GameObject& owner = scene.CreateGameObject("Path");
    // A turned owner: things on the path turn with it exactly once.
    owner.transform().SetRotation(Quaternion::AngleAxis(10.0f, Vector3::Up()));
    auto& path = owner.AddComponent<fw::techart::BezierData>(GalleryPath());
    scene.CreateGameObject("Paths").AddComponent<PathsController>(player, path, camera);
}

// ---- eyes -----------------------------------------------------------------------------------------

void BuildEyes(engine::Scene& scene, engine::Player& player, const GallerySettings& settings,
               std::uint32_t seed) {
    MakeSun(scene, {25.0f, 20.0f, 0.0f});
    Caption(
        scene,
        "Move the pointer: the eyes follow it; leave it still and they wander");  // from over the camera's
                                                                                  // shoulder onto the face
    engine::Camera& camera =
        MakeCamera(scene, {0.0f, 0.3f, -7.0f}, {0.0f, 0.3f, 0.0f}, Color{0.20f, 0.24f, 0.30f, 1.0f});
    // One mesh of radius 0.5 serves every round part, so a part's scale is its diameter: the
    // head's 3 means a radius of 1.5.
    auto sphere = engine::MeshPrimitives::Sphere(0.5f, 32, 20);
    // The head faces the camera (its forward is -Z).
    GameObject& head =
        Shape(scene, "Head", sphere, Lit(Color{0.93f, 0.76f, 0.62f}), {0, 0, 0}, {3.0f, 3.0f, 3.0f});
    head.transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::Up()));
    // A separate root with the same turn as the head but without its scale. Eyes hung under the
    // head itself would be made three times as large.
    GameObject& rig = scene.CreateGameObject("HeadRoot");
    rig.transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::Up()));
    auto white = Lit(Color{0.97f, 0.97f, 0.97f});
    auto iris = Lit(Color{0.25f, 0.45f, 0.75f});
    auto pupil = Unlit(Color{0.03f, 0.03f, 0.05f});
    engine::Transform* eyes[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The root is turned by half a circle, so the left eye at -0.55 stands at +0.55 in the
        // world: the face's own left, which the camera sees on the right.
        const float x = i == 0 ? -0.55f : 0.55f;
        GameObject& eye = scene.CreateGameObject(i == 0 ? "LeftEye" : "RightEye", &rig.transform());
        eye.transform().SetLocalPosition({x, 0.35f, 1.35f});
        Shape(scene, "White", sphere, white, {}, {0.7f, 0.7f, 0.7f}, &eye.transform());
        // The depths are chosen so that each part shows through the one behind it. The white ends
        // at 0.35, the iris at 0.29 + 0.07 = 0.36 and the pupil at 0.345 + 0.025 = 0.37.
        Shape(scene, "Iris", sphere, iris, {0, 0, 0.29f}, {0.36f, 0.36f, 0.14f}, &eye.transform());
        Shape(scene, "Pupil", sphere, pupil, {0, 0, 0.345f}, {0.17f, 0.17f, 0.05f}, &eye.transform());
        eyes[i] = &eye.transform();
    }
    Shape(scene, "Nose", sphere, Lit(Color{0.90f, 0.62f, 0.50f}), {0, -0.25f, 1.45f}, {0.45f, 0.45f, 0.45f},
          &rig.transform());
    auto& handler = rig.AddComponent<fw::techart::EyesHandler>(&rig.transform(), eyes[0], eyes[1]);
    auto& post = rig.AddComponent<fw::techart::BaseEyePostProcessor>(25.0f);
    // The two refer to each other: the post-processor learns its handler first, and only then does
    // the handler get the post-processor.
    post.Init(handler);
    handler.SetPostProcessor(&post);
    auto& follow = rig.AddComponent<fw::techart::EyesStraightMovement>();
    auto& wander = rig.AddComponent<fw::techart::EyesRandomMovement>(seed);
    wander.idleDuration = 1.5f;
    // Both movers receive the settings and the clock here. They are tied to the handler later, in
    // EyesController::Start, after the handler's own Init.
    follow.Construct(settings.eyes, player.GetTime());
    wander.Construct(settings.eyes, player.GetTime());
    GameObject& marker =
        Shape(scene, "Pointer", sphere, Unlit(Color{1.0f, 0.35f, 0.30f}), {0, 0, -3}, {0.12f, 0.12f, 0.12f});
    scene.CreateGameObject("Eyes").AddComponent<EyesController>(player, camera, handler, follow, wander,
                                                                marker.transform());
}

}  // namespace

// A function-local static, built on the first call, so the returned reference stays good for the
// rest of the program.
const std::vector<std::string>& SceneNames() {
    static const std::vector<std::string> names = {"movement", "paths",   "eyes",
                                                   "geometry", "shading", "batching"};
    return names;
}

// Only stores a builder; no object is made until the scene loads. The result is true for the three
// scenes built here and otherwise whatever RegisterTechartScene answers for the name.
bool RegisterScene(const std::string& name, engine::Player& player, engine::physics::PhysicsWorld& physics,
                   const GallerySettings& settings, std::uint32_t seed) {
    engine::SceneManager& scenes = player.Scenes();
    if (name == "movement") {
        scenes.RegisterScene(name, [&player, &physics, &settings](engine::Scene& s) {
            BuildMovement(s, player, physics, settings);
        });
    } else if (name == "paths") {
        scenes.RegisterScene(name, [&player](engine::Scene& s) { BuildPaths(s, player); });
    } else if (name == "eyes") {
        // The seed is captured by value, as the parameter is gone by the time the builder runs.
        scenes.RegisterScene(
            name, [&player, &settings, seed](engine::Scene& s) { BuildEyes(s, player, settings, seed); });
    } else {
        return RegisterTechartScene(name, player);
    }
    return true;
}

// ---- MovementController ---------------------------------------------------------------------------

MovementController::MovementController(engine::Player& player, engine::physics::Rigidbody& body,
                                       const GallerySettings& settings)
    : player_(&player), body_(&body), input_(player) {
    input_.BasePlayerInput::Inject(settings.input);  // the class name Inject also names its constructor list
    // The model gets the input source only after the line above has given that source its
    // settings.
    model_.Inject(input_, settings.movement);
    model_.Init(body);
}

engine::Vector3 MovementController::BodyPosition() const {
    return body_->transform().Position();
}

void MovementController::Start() {
    model_.Start();
}

void MovementController::Update() {
    // The input is brought up to date first, so the model steers by this frame's touch and not by
    // the last one's.
    input_.Tick();
    model_.Update(player_->GetTime().DeltaTime());
}

// After the frame's physics: the pose the player sees.
void MovementController::LateUpdate() {
    const Vector3 p = BodyPosition();
    // The height is left out because the body's Y is frozen. X and Z go in every frame and in this
    // order, so two runs agree only if they moved alike all the way.
    Mix(digest_, p.x);
    Mix(digest_, p.z);
    // The largest distance from zero on each axis by itself, not a place the body was at: from
    // (-3, 0.6, 1) and (2, 0.6, -5) it becomes (3, 0.6, 5).
    farthest_ = Vector3{std::max(farthest_.x, std::fabs(p.x)), std::max(farthest_.y, std::fabs(p.y)),
                        std::max(farthest_.z, std::fabs(p.z))};
    ++frames_;
}

// ---- PathsController ------------------------------------------------------------------------------

PathsController::PathsController(engine::Player& player, fw::techart::BezierData& path,
                                 engine::Camera& camera)
    : player_(&player), path_(&path), camera_(&camera) {
    // Made once and shared by all the markers, so a rebuild creates neither meshes nor materials.
    cube_ = engine::MeshPrimitives::Cube(1.0f);
    sphere_ = engine::MeshPrimitives::Sphere(0.5f, 16, 10);
    railLook_ = Unlit(Color{0.95f, 0.92f, 0.80f});
    postLook_ = Lit(Color{0.35f, 0.75f, 0.55f});
    anchorLook_ = Lit(Color{1.0f, 0.60f, 0.15f});
    controlLook_ = Lit(Color{0.35f, 0.60f, 1.0f});
    handleLook_ = Unlit(Color{0.55f, 0.65f, 0.85f});
}

void PathsController::Start() {
    // The callback only raises a flag. Dragging an anchor sets up to three points in one frame,
    // and they cost a single Rebuild in Update.
    changed_ = path_->SubscribeOnChanges([this] { dirty_ = true; });
    walker_ = &Shape(GetScene(), "Walker", engine::MeshPrimitives::Cylinder(0.35f, 1.0f, 16),
                     Lit(Color{0.90f, 0.30f, 0.45f}), {}, Vector3::One());
    // A child of the walker, in front of it, so that its heading can be seen.
    Shape(GetScene(), "Face", cube_, Lit(Color{0.15f, 0.15f, 0.2f}), {0, 0.3f, 0.35f}, {0.3f, 0.2f, 0.2f},
          &walker_->transform());
}

// Path points are local to the path's object, so they go through its transform before the camera.
// The index must be below the number of points; it is not checked here.
Vector2 PathsController::ScreenPointOf(std::size_t index) const {
    const Vector3 world = path_->transform().TransformPoint(path_->Points()[index]);
    const Vector3 s = camera_->WorldToScreenPoint(world);
    return {s.x, s.y};
}

// Zero until Start has made the walker.
Vector3 PathsController::WalkerPosition() const {
    return walker_ != nullptr ? walker_->transform().Position() : Vector3{};
}

bool PathsController::GroundPoint(Vector2 screen, Vector3& world) const {
    return RayToPlaneY(camera_->ScreenPointToRay(screen), 0.0f, world);
}

// Hands out the marker at this index, making objects until the pool is long enough and waking one
// that an earlier rebuild put to sleep. Name, mesh and material matter only when an object is
// made, so each kind of marker needs a pool of its own.
GameObject& PathsController::Marker(std::vector<GameObject*>& pool, std::size_t index, const char* name,
                                    const std::shared_ptr<engine::Mesh>& mesh,
                                    const std::shared_ptr<engine::Material>& material) {
    while (pool.size() <= index) {
        // Markers are children of the path, which is why Rebuild places them in local coordinates.
        pool.push_back(&Shape(GetScene(), name, mesh, material, {}, Vector3::One(), &path_->transform()));
    }
    GameObject& o = *pool[index];
    o.SetActive(true);
    return o;
}

// Redraws the path after a change: rail dots and posts from walking it, a sphere per point, rods for the
// handles, and the walker's samples by arc length.
void PathsController::Rebuild() {
    dirty_ = false;
    const engine::Transform& owner = path_->transform();
    // MoveThrough gives positions local to the owner, but its rotations already contain the
    // owner's turn. The posts are children of the owner, so the turn is taken out again for them,
    // or they would be turned twice.
    const Quaternion ownerInverse = owner.Rotation().Inverse();
    std::size_t rail = 0;
    path_->MoveThrough(0.02f, [&](int, Vector3 p, Quaternion, Vector3) {
        GameObject& dot = Marker(rail_, rail++, "Rail", cube_, railLook_);
        dot.transform().SetLocalPosition(p);
        dot.transform().SetLocalScale({0.12f, 0.04f, 0.12f});
    });
    std::size_t posts = 0;
    walkPositions_.clear();
    walkRotations_.clear();
    walkLengths_.clear();
    path_->MoveThrough(0.125f, [&](int, Vector3 p, Quaternion r, Vector3 s) {
        GameObject& post = Marker(posts_, posts++, "Post", cube_, postLook_);
        // The post is half a unit high at scale 1, so lifting it by 0.25 stands it on the path.
        post.transform().SetLocalPosition(p + Vector3{0, 0.25f, 0});
        post.transform().SetLocalRotation(ownerInverse * r);
        post.transform().SetLocalScale(Vector3::Scale(s, Vector3{0.5f, 0.5f, 0.12f}));
    });
    // Finer steps than the markers use, because the walker moves along these samples. They are
    // kept in world space, so here the rotation is used as it comes.
    path_->MoveThrough(0.01f, [&](int, Vector3 p, Quaternion r, Vector3) {
        const Vector3 world = owner.TransformPoint(p);
        // The running length up to each sample, 0 for the first. The three lists grow together and
        // share their indices; the length has to be added before the position, as it measures from
        // the last one stored.
        walkLengths_.push_back(walkPositions_.empty()
                                   ? 0.0f
                                   : walkLengths_.back() + (world - walkPositions_.back()).Magnitude());
        walkPositions_.push_back(world);
        walkRotations_.push_back(r);
    });
    const auto& points = path_->Points();
    std::size_t anchors = 0, controls = 0, handles = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool anchor = i % 3 == 0;
        GameObject& o = anchor ? Marker(anchors_, anchors++, "Anchor", sphere_, anchorLook_)
                               : Marker(controls_, controls++, "Control", sphere_, controlLook_);
        o.transform().SetLocalPosition(points[i] + Vector3{0, 0.3f, 0});
        const float size = anchor ? 0.5f : 0.36f;
        o.transform().SetLocalScale({size, size, size});
        if (!anchor) {
            // A control belongs to the anchor beside it: index 4 to anchor 3 before it, index 5 to
            // anchor 6 after it. This needs a point list of the form 3n + 1, so that each second
            // control has an anchor behind it.
            const Vector3 a = points[i % 3 == 1 ? i - 1 : i + 1];
            const Vector3 c = points[i];
            const Vector3 d = c - a;
            GameObject& rod = Marker(handles_, handles++, "Handle", cube_, handleLook_);
            // The rod is a unit cube set midway between anchor and control, turned to look along
            // the line and stretched to its length.
            rod.transform().SetLocalPosition((a + c) * 0.5f + Vector3{0, 0.3f, 0});
            // With the control on top of its anchor there is no direction to look along.
            rod.transform().SetLocalRotation(d.Magnitude() > 1e-4f ? Quaternion::LookRotation(d)
                                                                   : Quaternion::Identity());
            rod.transform().SetLocalScale({0.05f, 0.05f, d.Magnitude()});
        }
    }
    for (auto [pool, used] :
         {std::pair{&rail_, rail}, std::pair{&posts_, posts}, std::pair{&anchors_, anchors},
          std::pair{&controls_, controls}, std::pair{&handles_, handles}}) {
        // Pools never shrink. If a rebuild needs 40 dots and the pool holds 50, those from 40 to
        // 49 are hidden and kept for later.
        for (std::size_t i = used; i < pool->size(); ++i) {
            (*pool)[i]->SetActive(false);
        }
    }
}

void PathsController::Update() {
    const engine::Input& input = player_->GetInput();
    if (input.TouchCount() > 0) {
        const engine::Touch& touch = input.GetTouch(0);
        if (touch.phase == engine::TouchPhase::Began) {
            // Grab the nearest point within reach of the finger.
            float best = 40.0f;
            dragged_ = -1;
            // The search starts with a reach of 40 screen units, and each closer point lowers the
            // limit, so the nearest wins. If nothing is in reach, dragged_ stays -1 and the touch
            // moves nothing.
            for (std::size_t i = 0; i < path_->Points().size(); ++i) {
                const float d = Vector2::Distance(ScreenPointOf(i), touch.position);
                if (d < best) {
                    best = d;
                    dragged_ = static_cast<int>(i);
                }
            }
            Vector3 ground;
            if (dragged_ >= 0 && GroundPoint(touch.position, ground)) {
                // Remembers how far the point lay from the finger, so that it does not jump there
                // on the first move. A point at (4, 0, 4) touched at (3.8, 0, 4.1) keeps an offset
                // of (0.2, 0, -0.1), all in the path's local space.
                grabOffset_ = path_->Points()[static_cast<std::size_t>(dragged_)] -
                              path_->transform().InverseTransformPoint(ground);
                ++drags_;
            }
        } else if (touch.phase == engine::TouchPhase::Moved && dragged_ >= 0) {
            Vector3 ground;
            if (GroundPoint(touch.position, ground)) {
                const auto index = static_cast<std::size_t>(dragged_);
                Vector3 local = path_->transform().InverseTransformPoint(ground) + grabOffset_;
                // Keeps the path flat, whatever the height of the ground point in the owner's
                // space.
                local.y = 0.0f;
                // Taken before the point is written, since the two controls need the same shift.
                const Vector3 moved = local - path_->Points()[index];
                // An anchor carries its two controls along.
                if (index % 3 == 0) {
                    for (std::size_t c : {index - 1, index + 1}) {
                        // Guards both ends. For anchor 0, index - 1 wraps round to a huge unsigned
                        // value, and for the last anchor index + 1 equals the size; both fail this
                        // test.
                        if (c < path_->Points().size()) {
                            path_->SetPoint(c, path_->Points()[c] + moved);
                        }
                    }
                }
                path_->SetPoint(index, local);
            }
        } else if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
            dragged_ = -1;
        }
    }
    // After the touch and before the walker, so that a drag is drawn in the same frame and the
    // walker never runs on samples of the old shape.
    if (dirty_) {
        Rebuild();
    }
    // The walker goes round the path at three units a second.
    if (walkPositions_.size() >= 2 && walker_ != nullptr) {
        const float total = walkLengths_.back();
        // fmod wraps the distance at the end of the path, and the lower bound keeps it from
        // dividing by zero on a path without length. A frame of 1/60 second adds 0.05 units.
        walked_ = std::fmod(walked_ + 3.0f * player_->GetTime().DeltaTime(), std::max(total, 1e-3f));
        // Finds the first sample beyond the walked distance; the clamp below ensures that there is
        // one before it. With lengths 0, 0.3 and 0.7 and 0.4 walked, i is 2 and f is 0.1 / 0.4 =
        // 0.25.
        const auto it = std::upper_bound(walkLengths_.begin(), walkLengths_.end(), walked_);
        const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - walkLengths_.begin()), 1,
                                                      walkPositions_.size() - 1);
        const float span = walkLengths_[i] - walkLengths_[i - 1];
        // Two samples at the same place have no distance to divide by.
        const float f = span > 0.0f ? (walked_ - walkLengths_[i - 1]) / span : 0.0f;
        // Raised by half the walker's height of 1, so that it stands on the path.
        walker_->transform().SetPosition(Vector3::Lerp(walkPositions_[i - 1], walkPositions_[i], f) +
                                         Vector3{0, 0.5f, 0});
        walker_->transform().SetRotation(Quaternion::Slerp(walkRotations_[i - 1], walkRotations_[i], f));
    }
}

// ---- EyesController -------------------------------------------------------------------------------

EyesController::EyesController(engine::Player& player, engine::Camera& camera,
                               fw::techart::EyesHandler& handler, fw::techart::EyesStraightMovement& follow,
                               fw::techart::EyesRandomMovement& wander, engine::Transform& marker)
    : player_(&player),
      camera_(&camera),
      handler_(&handler),
      follow_(&follow),
      wander_(&wander),
      marker_(&marker) {}

// The handler goes first because both movers are then initialised on it. Its weight starts at 0,
// and the wandering begins at once, as no pointer has been looked at yet.
void EyesController::Start() {
    handler_->Init(*handler_->GetTransform());
    follow_->Init(*handler_);
    wander_->Init(*handler_);
    handler_->SetWeight(0.0f);
    wander_->StartMovement();
    marker_->gameObject().SetActive(false);
}

// The pointer's point in front of the face, on the plane between the head and the camera.
bool EyesController::PointerTarget(Vector3& target) const {
    const engine::Input& input = player_->GetInput();
    // A finger takes precedence over the mouse, as it does in Update.
    const Vector2 pointer = input.TouchCount() > 0 ? input.GetTouch(0).position : input.MousePosition();
    const engine::Ray ray = camera_->ScreenPointToRay(pointer);
    if (std::fabs(ray.direction.z) < 1e-5f) {
        return false;
    }
    // The plane z = -2.5 lies between the front of the head at -1.5 and the camera at -7. A ray
    // from the camera with a direction.z of 0.9 meets it at t = 4.5 / 0.9 = 5.
    const float t = (-2.5f - ray.origin.z) / ray.direction.z;
    if (t <= 0.0f) {
        return false;
    }
    target = ray.GetPoint(t);
    return true;
}

void EyesController::Update() {
    const engine::Input& input = player_->GetInput();
    const double now = player_->GetTime().TimeSinceStart();
    const Vector2 pointer = input.TouchCount() > 0 ? input.GetTouch(0).position : input.MousePosition();
    const engine::ScreenInfo& screen = player_->Screen();
    const bool onScreen = pointer.x >= 0 && pointer.y >= 0 && pointer.x < static_cast<float>(screen.width) &&
                          pointer.y < static_cast<float>(screen.height);
    // A finger held still counts as movement, so touch keeps the gaze for as long as it lasts,
    // while a resting mouse loses it after kIdleAfter.
    if (onScreen && (!(pointer == lastPointer_) || input.TouchCount() > 0)) {
        lastPointerMove_ = now;
    }
    // Stored off screen too, so that the next frame compares with where the pointer really was.
    lastPointer_ = pointer;
    const bool present = onScreen && now - lastPointerMove_ < kIdleAfter;
    Vector3 target;
    // The target is filled only when this is true, so each use of it below is behind aimed.
    const bool aimed = present && PointerTarget(target);
    marker_->gameObject().SetActive(aimed);
    if (aimed) {
        marker_->SetPosition(target);
    }
    // One behaviour at a time owns the blend: the other fades out first.
    switch (state_) {
        case State::Wandering:
            if (aimed) {
                // Asks the wandering to fade out. ToFollow then waits until it no longer moves
                // before the follower starts, or both would drive the same handler.
                wander_->StopMovement();
                state_ = State::ToFollow;
            }
            break;
        case State::ToFollow:
            if (!aimed) {
                // The pointer left during the fade, so the wandering resumes. The follower never
                // took over, and this is not counted as a switch.
                wander_->StartMovement();
                state_ = State::Wandering;
            } else if (!wander_->Moving()) {
                follow_->GlideTo(target);
                lastTarget_ = target;
                state_ = State::Following;
                ++switches_;
            }
            break;
        case State::Following:
            if (!aimed) {
                follow_->StopMovement();
                state_ = State::ToWander;
            } else if ((target - lastTarget_).Magnitude() > 0.02f) {
                // Only a target that moved by more than 0.02 starts a new glide; smaller jitter
                // would otherwise restart it every frame.
                follow_->GlideTo(target);
                lastTarget_ = target;
            }
            break;
        case State::ToWander:
            if (aimed) {
                // The follower may still be fading out here. It takes the blend back directly,
                // because the wandering has not been started in between.
                follow_->GlideTo(target);
                lastTarget_ = target;
                state_ = State::Following;
            } else if (!follow_->Moving()) {
                wander_->StartMovement();
                state_ = State::Wandering;
                ++switches_;
            }
            break;
    }
    // The eyes' animated pose is straight ahead; the handler blends the gaze over it after the update.
    for (std::size_t i = 0; i < handler_->GetTransform()->ChildCount(); ++i) {
        engine::Transform* child = handler_->GetTransform()->GetChild(i);
        if (child != nullptr && child->gameObject().GetComponent<engine::MeshRenderer>() == nullptr) {
            child->SetLocalRotation(Quaternion::Identity());
        }
    }
}

}  // namespace gallery
