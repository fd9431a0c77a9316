/*
 * Builds three demonstration scenes and runs their interaction. RegisterTechartScene ties a scene
 * name to a builder, which creates the objects first and then adds a controller holding pointers
 * to them. Each frame the controller reads the Player's input, changes its state and pushes the
 * result to the meshes, materials or light settings and to the status line. ScriptedKeys feeds the
 * same input queue with key presses or drags, so a scripted run goes through the same controller
 * code as a user. ReportTechart finds the controller again and prints its counters.
 */
#include "techart_scenes.h"

#include "scene_kit.h"

#include <fw/geometry/convexer.h>
#include <fw/geometry/generators.h>

#include <engine/core/transform.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <engine/services/random.h>
#include <engine/ui/canvas.h>
#include <engine/ui/ui.h>

#include <algorithm>
#include <cstdio>

namespace gallery {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

using kit::Lit;
using kit::Shape;

engine::Camera& Camera(engine::Scene& scene, Vector3 position, Vector3 lookAt, Color background) {
    engine::Camera& camera = kit::MakeCamera(scene, position, lookAt, background);
    camera.farClipPlane = 200.0f;  // the depth range these scenes were tuned with (the default is 1000)
    return camera;
}

// The three scenes share this sun angle, and through MakeSun the same ambient light.
void Sun(engine::Scene& scene) {
    kit::MakeSun(scene, {40.0f, 30.0f, 0.0f});
}

// A caption line at the top and a status line at the bottom; returns the status text.
engine::ui::Text& Lines(engine::Scene& scene, const char* caption) {
    GameObject& canvasObject = engine::ui::CreateUiObject(scene, "Caption");
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas.SetReferenceResolution({960, 640}, 0.5f);
    // y0 and y1 are fractions of the canvas height, counted from the bottom. The caption at 0.93
    // to 0.99 and the status at 0.01 to 0.07 each get 6 percent, which is about 38 of the 640
    // reference units and leaves room for the font size of 20.
    const auto line = [&](const char* name, float y0, float y1) -> engine::ui::Text& {
        GameObject& o = engine::ui::CreateUiObject(name, canvasObject.transform(), {0.02f, y0}, {0.98f, y1});
        auto& text = o.AddComponent<engine::ui::Text>();
        text.SetFontSize(20);
        text.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
        text.SetColor(Color{0.95f, 0.96f, 0.98f, 1.0f});
        // The lines are only for reading, so they are kept out of UI raycasts.
        text.SetRaycastTarget(false);
        return text;
    };
    line("Text", 0.93f, 0.99f).SetText(caption);
    return line("Status", 0.01f, 0.07f);
}

// A warm, contrasty grade as a strip of n slices of n x n: red across a slice, green up, blue by slice.
std::shared_ptr<engine::Texture2D> WarmLut(int n) {
    auto lut = engine::Texture2D::Create(n * n, n, "WarmLut");
    // Stretches values away from 0.5 by a quarter and clamps them: 0.61 becomes 0.6375, while 0.05
    // would be -0.0625 and ends at 0.
    const auto curve = [](float v) { return std::clamp(0.5f + (v - 0.5f) * 1.25f, 0.0f, 1.0f); };
    for (int g = 0; g < n; ++g) {
        for (int b = 0; b < n; ++b) {
            for (int r = 0; r < n; ++r) {
                const float k = 1.0f / static_cast<float>(n - 1);
                const float rr = static_cast<float>(r) * k, gg = static_cast<float>(g) * k,
                            bb = static_cast<float>(b) * k;
                lut->SetPixel(
                    b * n + r, g,
                    Color(curve(rr * 1.1f + 0.06f), curve(gg * 0.98f + 0.02f), curve(bb * 0.72f), 1.0f));
            }
        }
    }
    // The pixels are written first and applied once, after the loops, rather than per pixel.
    lut->Apply();
    return lut;
}

// ---- shading ----------------------------------------------------------------------------------------

void BuildShading(engine::Scene& scene, engine::Player& player) {
    Sun(scene);
    engine::Camera& camera = Camera(scene, {0, 4.5f, -12}, {0, 1.5f, 20}, Color{0.55f, 0.7f, 0.9f, 1});
    auto ground = engine::MeshPrimitives::Plane(60, 120, 1, 1);
    Shape(scene, "Ground", ground, Lit(Color{0.45f, 0.62f, 0.38f}), {0, 0, 45}, Vector3::One());
    auto cube = engine::MeshPrimitives::Cube(1.0f);
    const Color colors[] = {
        {0.9f, 0.25f, 0.2f}, {0.95f, 0.75f, 0.2f}, {0.25f, 0.55f, 0.95f}, {0.9f, 0.9f, 0.9f}};
    int i = 0;
    for (int row = 0; row < 12; ++row) {
        for (int side = -1; side <= 1; side += 2) {
            const float z = 2.0f + static_cast<float>(row) * 7.0f;
            // The unit cube is scaled to a height of 4 and centred at y = 2, so the pillar stands
            // on y = 0. The colour index runs on across rows: row 0 takes colours 0 and 1, row 1
            // takes 2 and 3, and row 2 starts again at 0. The last row stands at z = 2 + 11 * 7 =
            // 79, well inside the far plane of 200.
            Shape(scene, "Pillar", cube, Lit(colors[i++ % 4]), {side * 5.0f, 2.0f, z}, {1.6f, 4.0f, 1.6f});
        }
    }
    Shape(scene, "Block", cube, Lit(colors[0]), {0, 1, 6}, {2, 2, 2});
    GameObject& lightObject = scene.CreateGameObject("LightSettings");
    auto& light = lightObject.AddComponent<fw::shading::LightSettings>();
    auto& vignette = camera.gameObject().AddComponent<fw::shading::VignetteRenderer>();
    engine::ui::Text& status = Lines(scene, "Keys: F fog, L colour grading, G grayscale, V vignette");
    lightObject.AddComponent<ShadingController>(player, light, vignette, status);
}

// ---- geometry ---------------------------------------------------------------------------------------

std::shared_ptr<engine::Material> Unlit(Color color, int queue = engine::render_queue::kGeometry) {
    auto m = engine::Material::Create("Unlit/Color");
    m->SetMainColor(color);
    m->SetRenderQueue(queue);
    return m;
}

// Lays out three groups side by side: generated meshes at negative x, the polygon round the origin
// and the hull points round x = 9. PolygonFill and Hull start with empty meshes, which
// GeometryController::Rebuild replaces. The controller comes last because it takes the addresses
// of the points, filters and renderer made before it.
void BuildGeometry(engine::Scene& scene, engine::Player& player) {
    Sun(scene);
    engine::Camera& camera = Camera(scene, {0, 15, -10}, {0, 0, 0.5f}, Color{0.16f, 0.18f, 0.22f, 1});
    // Two generated planes: jittered vertices and Perlin heights.
    for (int i = 0; i < 2; ++i) {
        GameObject& plane = scene.CreateGameObject(i == 0 ? "JitteredPlane" : "PerlinPlane");
        // The planes are 4.2 apart in z and 3.5 deep, which leaves a gap of 0.7 between them.
        plane.transform().SetPosition({-9.0f, 0, i == 0 ? 3.0f : -1.2f});
        auto& generator = plane.AddComponent<fw::geometry::PlaneGenerator>();
        generator.settings.size = {3.5f, 3.5f};
        generator.settings.segmentSize = {0.4f, 0.4f};
        generator.settings.randomizeVertices = i == 0;
        generator.settings.value = 0.35f;
        generator.settings.usePerlinNoise = i == 1;
        generator.settings.perlinNoiseScale = 0.8f;
        generator.seed = 3;
        // Generate comes after the settings and the seed are filled in, so that the mesh is made
        // from them. The seed is fixed, so the planes are not meant to differ from run to run.
        generator.Generate();
        plane.AddComponent<engine::MeshRenderer>(
            Lit(i == 0 ? Color{0.75f, 0.7f, 0.55f} : Color{0.55f, 0.7f, 0.8f}));
    }
    // The flame ring: each quad sits at the origin with its centre in UV channel 1; the flame program moves
    // it there, and so does this copy for display.
    fw::geometry::FlameRingSettings flame;
    flame.segments = 9;
    flame.radius = 1.3f;
    flame.size = {0.7f, 1.2f};
    auto ring = fw::geometry::GenerateFlameRing(flame);
    std::vector<Vector3> placed = ring->Vertices();
    const auto& centres = ring->UvChannel(1);
    // Vertex i goes with entry i of the channel. The loop stops at the shorter of the two lists,
    // so a missing centre leaves its vertex where it was.
    for (std::size_t i = 0; i < placed.size() && i < centres.size(); ++i) {
        placed[i] += Vector3{centres[i].x, centres[i].y, centres[i].z};
    }
    auto shown = engine::Mesh::Create("FlameRingPlaced");
    shown->SetVertices(placed);
    shown->SetNormals(ring->Normals());
    // The triangles can be reused as they are because the placed vertices keep the order and
    // number of the ring's own.
    shown->SetTriangles(ring->GetTriangles(0));
    Shape(scene, "FlameRing", shown,
          Unlit(Color{1.0f, 0.55f, 0.1f, 0.85f}, engine::render_queue::kTransparent), {-8.0f, 0, -4.6f},
          Vector3::One());

    auto sphere = engine::MeshPrimitives::Sphere(0.28f, 12, 8);
    // A clockwise star-ish polygon round the middle.
    std::vector<engine::Transform*> polygon;
    const int n = 8;
    for (int i = 0; i < n; ++i) {
        // The minus sign makes the points run clockwise seen from above, the order Rebuild passes
        // on to the triangulator. Even points lie at radius 3.2 and odd ones at 1.3: point 0 is at
        // (3.2, 0), point 1 near (0.92, -0.92) and point 2 at (0, -3.2) in x and z.
        const float a = -static_cast<float>(i) / n * 6.2831853f;
        const float r = i % 2 == 0 ? 3.2f : 1.3f;
        polygon.push_back(&Shape(scene, "PolygonPoint", sphere, Unlit(Color{1, 0.7f, 0.2f}),
                                 {std::cos(a) * r, 0.3f, std::sin(a) * r}, Vector3::One())
                               .transform());
    }
    // The object must stay at x = 0, z = 0 with a scale of one, because Rebuild writes world
    // positions straight into the mesh as local ones. The height of 0.05 lifts the fill off y = 0.
    GameObject& fill = Shape(scene, "PolygonFill", engine::Mesh::Create("PolygonFill"),
                             Unlit(Color{0.3f, 0.8f, 0.4f}), {0, 0.05f, 0}, Vector3::One());
    std::vector<engine::Transform*> hull;
    engine::Random random(5);
    for (int i = 0; i < 12; ++i) {
        hull.push_back(
            &Shape(scene, "HullPoint", sphere, Unlit(Color{0.35f, 0.6f, 1}),
                   {9.0f + random.Range(-2.2f, 2.2f), random.Range(0.2f, 2.5f), random.Range(-2.5f, 2.5f)},
                   Vector3::One())
                 .transform());
    }
    // It stays at the origin with a scale of one for the same reason: the hull mesh is computed
    // from world positions.
    GameObject& hullObject = Shape(scene, "Hull", engine::Mesh::Create("Hull"),
                                   Lit(Color{0.35f, 0.6f, 1.0f, 0.45f}), {0, 0, 0}, Vector3::One());
    // Lit takes no render queue, so the queue is changed afterwards. The material was made for
    // this object alone, so no other shape moves to the transparent queue with it.
    hullObject.GetComponent<engine::MeshRenderer>()->SharedMaterial()->SetRenderQueue(
        engine::render_queue::kTransparent);
    engine::ui::Text& status = Lines(
        scene,
        "Drag the orange points: the polygon is cut into triangles; drag the blue ones: the hull follows");
    fill.AddComponent<GeometryController>(
        player, camera, status, polygon, hull, *fill.GetComponent<engine::MeshFilter>(),
        *fill.GetComponent<engine::MeshRenderer>(), *hullObject.GetComponent<engine::MeshFilter>());
}

// ---- batching ---------------------------------------------------------------------------------------

void BuildBatching(engine::Scene& scene, engine::Player& player) {
    Sun(scene);
    Camera(scene, {0, 38, -52}, {0, 0, 2}, Color{0.62f, 0.74f, 0.86f, 1});
    auto ground = engine::MeshPrimitives::Plane(110, 90, 1, 1);
    Shape(scene, "Ground", ground, Lit(Color{0.52f, 0.58f, 0.40f}), {0, 0, 0}, Vector3::One());
    GameObject& root = scene.CreateGameObject("Scenery");
    auto& batcher = root.AddComponent<fw::geometry::AreaBatcher>();
    // The grid positions, jitter included, run from -49.5 to 49.5 in x and -39.5 to 39.5 in z, so
    // they fit a box of 100 by 80 round the origin. Widening the grid means widening the box too.
    batcher.boundingBox = {100, 20, 80};
    batcher.segmentCounts = {4, 1, 4};
    const std::shared_ptr<engine::Mesh> meshes[] = {engine::MeshPrimitives::Cube(1.0f),
                                                    engine::MeshPrimitives::Sphere(0.5f, 8, 6),
                                                    engine::MeshPrimitives::Cylinder(0.35f, 1.0f, 8, true)};
    const std::shared_ptr<engine::Material> looks[] = {Lit(Color{0.55f, 0.5f, 0.46f}, "rock"),
                                                       Lit(Color{0.2f, 0.5f, 0.22f}, "bush"),
                                                       Lit(Color{0.5f, 0.34f, 0.2f}, "stump")};
    // With a fixed seed, the order of the draws sets the layout: kind, size, x, z, then rotation
    // for each object.
    engine::Random random(7);
    for (int z = 0; z < 40; ++z) {
        for (int x = 0; x < 50; ++x) {
            // kind indexes both arrays, so it has to stay between 0 and 2 and relies on Range
            // leaving out the 3. The mesh and the material at the same index belong together.
            const int kind = random.Range(0, 3);
            const float s = random.Range(0.6f, 1.5f);
            // Half the scale as height puts the bottom of a unit cube or of the sphere of radius
            // 0.5 on the ground: at s = 1.2 the centre is at 0.6.
            const Vector3 at{-49.0f + static_cast<float>(x) * 2.0f + random.Range(-0.5f, 0.5f), s * 0.5f,
                             -39.0f + static_cast<float>(z) * 2.0f + random.Range(-0.5f, 0.5f)};
            GameObject& o =
                Shape(scene, "Scenery", meshes[kind], looks[kind], at, {s, s, s}, &root.transform());
            o.transform().SetEulerAngles({0, random.Range(0.0f, 360.0f), 0});
        }
    }
    engine::ui::Text& status =
        Lines(scene, "B batches the 2,000 objects into patches and back (F3: draw calls)");
    root.AddComponent<BatchingController>(player, batcher, status);
}

}  // namespace

// The names here must match the branches in RegisterTechartScene and ReportTechart; a new scene
// needs an entry in all three.
bool IsTechartScene(const std::string& name) {
    return name == "shading" || name == "batching" || name == "geometry";
}

// Stores only a function that builds the scene when it is called, and returns false for a name it
// does not know. The lambdas hold the Player by reference, so it has to outlive the registration.
bool RegisterTechartScene(const std::string& name, engine::Player& player) {
    if (name == "shading") {
        player.Scenes().RegisterScene(name, [&player](engine::Scene& s) { BuildShading(s, player); });
    } else if (name == "batching") {
        player.Scenes().RegisterScene(name, [&player](engine::Scene& s) { BuildBatching(s, player); });
    } else if (name == "geometry") {
        player.Scenes().RegisterScene(name, [&player](engine::Scene& s) { BuildGeometry(s, player); });
    } else {
        return false;
    }
    return true;
}

// Prints a line only when the scene's controller is found; otherwise the report is silently
// skipped. The frame count is cast to long long because std::int64_t may be a different type, and
// %lld needs exactly that one.
void ReportTechart(engine::Player& player, const std::string& name, std::int64_t frames) {
    if (name == "shading") {
        if (const auto* c = player.Scenes().FindFirstObjectOfType<ShadingController>()) {
            std::printf(
                "shading: %lld frames, %d switches, fog %s, LUT %s, grayscale %s (%.2f), vignette %s\n",
                static_cast<long long>(frames), c->Switches(), c->Fog() ? "on" : "off",
                c->Lut() ? "on" : "off", c->Grayscale() ? "on" : "off",
                static_cast<double>(c->GrayscaleProgress()), c->Vignette() ? "on" : "off");
        }
    } else if (name == "batching") {
        if (const auto* c = player.Scenes().FindFirstObjectOfType<BatchingController>()) {
            std::printf("batching: %lld frames, %d switches, %s, %d mesh renderers drawn\n",
                        static_cast<long long>(frames), c->Switches(),
                        c->Batched() ? "batched" : "not batched", c->DrawnRenderers());
        }
    } else if (name == "geometry") {
        if (const auto* c = player.Scenes().FindFirstObjectOfType<GeometryController>()) {
            std::printf(
                "geometry: %lld frames, %d drags, %d rebuilds (%d could not be cut), polygon %s, hull of %zu "
                "faces\n",
                static_cast<long long>(frames), c->Drags(), c->Rebuilds(), c->Uncut(),
                c->PolygonCut() ? "cut" : "CANNOT BE CUT", c->HullFaces());
        }
    }
    // Flushes so that the line comes out at once even when the output goes to a pipe or a file,
    // where it is usually buffered.
    std::fflush(stdout);
}

// ---- GeometryController -----------------------------------------------------------------------------

GeometryController::GeometryController(engine::Player& player, engine::Camera& camera,
                                       engine::ui::Text& status, std::vector<engine::Transform*> polygon,
                                       std::vector<engine::Transform*> hullPoints, engine::MeshFilter& fill,
                                       engine::MeshRenderer& fillRenderer, engine::MeshFilter& hull)
    : player_(&player),
      camera_(&camera),
      status_(&status),
      polygon_(std::move(polygon)),
      hullPoints_(std::move(hullPoints)),
      fill_(&fill),
      fillRenderer_(&fillRenderer),
      hull_(&hull),
      okLook_(Unlit(Color{0.3f, 0.8f, 0.4f})),
      badLook_(Unlit(Color{0.9f, 0.15f, 0.15f})),
      pointLook_(Unlit(Color{1, 0.7f, 0.2f})),
      badPointLook_(Unlit(Color{1, 0.1f, 0.1f})) {
    // The polygon points come first and the hull points after them. ScriptedKeys relies on this
    // order when it tells the two kinds apart by index.
    points_ = polygon_;
    points_.insert(points_.end(), hullPoints_.begin(), hullPoints_.end());
}

// The index wraps round, so 21 with 20 points means point 1. The list must not be empty, since the
// remainder would then divide by zero.
engine::Vector2 GeometryController::ScreenPointOf(std::size_t index) const {
    const Vector3 s = camera_->WorldToScreenPoint(points_[index % points_.size()]->Position());
    return {s.x, s.y};
}

// Works everything out again from the current positions of the points, so it can be called after
// any move. The triangulator and the mesh get the polygon in the same point order, which lets the
// triangle indices be used on the mesh unchanged.
void GeometryController::Rebuild() {
    ++rebuilds_;
    // The ground polygon goes to the triangulator as x, y = world x, z (clockwise seen from above).
    std::vector<Vector3> flat;
    for (const engine::Transform* t : polygon_) {
        flat.push_back({t->Position().x, t->Position().z, 0});
    }
    const fw::geometry::Triangulator::Result result = fw::geometry::Triangulator::ExecuteChecked(flat);
    cut_ = result.complete;
    if (!cut_) {
        // Counts rebuilds, not polygons: dragging a folded polygon through ten moves adds ten.
        ++uncut_;
    }
    std::vector<Vector3> vertices;
    for (const engine::Transform* t : polygon_) {
        vertices.push_back({t->Position().x, 0, t->Position().z});
    }
    auto mesh = engine::Mesh::Create("PolygonFill");
    mesh->SetVertices(vertices);
    mesh->SetNormals(std::vector<Vector3>(vertices.size(), Vector3::Up()));
    mesh->SetTriangles(result.triangles);
    fill_->SetSharedMesh(mesh);
    // What could not be cut shows red, points included: only part of the polygon would be filled.
    fillRenderer_->SetSharedMaterial(cut_ ? okLook_ : badLook_);
    for (engine::Transform* t : polygon_) {
        // The point materials are switched between two shared ones made in the constructor, so no
        // material is created during a drag.
        t->gameObject().GetComponent<engine::MeshRenderer>()->SetSharedMaterial(cut_ ? pointLook_
                                                                                     : badPointLook_);
    }
    std::vector<Vector3> cloud;
    for (const engine::Transform* t : hullPoints_) {
        cloud.push_back(t->Position());
    }
    const fw::geometry::Hull hull = fw::geometry::Convexer::Compute(cloud);
    // A failed hull counts as 0 faces, so the report never shows the number of an earlier one.
    hullFaces_ = hull.ok ? hull.faces.size() : 0;
    hull_->SetSharedMesh(fw::geometry::Convexer::Execute(cloud));
    std::string line = cut_ ? "polygon: " + std::to_string(result.triangles.size() / 3) + " triangles"
                            : "POLYGON CANNOT BE CUT: " + result.error;
    line += hull.ok ? "   hull: " + std::to_string(hullFaces_) + " faces" : "   no hull: " + hull.error;
    status_->SetText(line);
}

// Follows the first touch only. Began picks a point, Moved drags it and rebuilds, and Ended or
// Canceled lets go; a touch that begins away from the points leaves dragged_ at -1, and its moves
// do nothing.
void GeometryController::Update() {
    const engine::Input& input = player_->GetInput();
    if (input.TouchCount() == 0) {
        return;
    }
    const engine::Touch& touch = input.GetTouch(0);
    if (touch.phase == engine::TouchPhase::Began) {
        dragged_ = -1;
        // best starts as the pick radius and shrinks to the nearest distance so far. With points
        // 30 and 12 pixels away the second wins, and a point at exactly 40 is not picked.
        float best = 40.0f;  // pixels
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const float d = (ScreenPointOf(i) - touch.position).Magnitude();
            if (d < best) {
                best = d;
                dragged_ = static_cast<int>(i);
            }
        }
        if (dragged_ >= 0) {
            ++drags_;
        }
    } else if (touch.phase == engine::TouchPhase::Moved && dragged_ >= 0) {
        engine::Transform& point = *points_[static_cast<std::size_t>(dragged_)];
        const engine::Ray ray = camera_->ScreenPointToRay(touch.position);
        const float y = point.Position().y;
        // The point slides in the horizontal plane at its own height, so the touch ray is cut with
        // that plane. From a camera at y = 15 to a point at y = 0.3 with direction.y = -0.7, t is
        // -14.7 / -0.7 = 21. A nearly level ray would divide by almost zero, and t <= 0 means the
        // plane lies behind the camera; in both cases the point stays put.
        if (std::fabs(ray.direction.y) > 1e-5f) {
            const float t = (y - ray.origin.y) / ray.direction.y;
            if (t > 0) {
                const Vector3 hit = ray.GetPoint(t);
                point.SetPosition({hit.x, y, hit.z});
                Rebuild();
            }
        }
    } else if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
        dragged_ = -1;
    }
}

// ---- ShadingController ------------------------------------------------------------------------------

ShadingController::ShadingController(engine::Player& player, fw::shading::LightSettings& light,
                                     fw::shading::VignetteRenderer& vignette, engine::ui::Text& status)
    : player_(&player), light_(&light), vignetteRenderer_(&vignette), status_(&status) {}

// The table has to be made before Publish, which hands it to the light settings. Its 16 levels and
// lutColors must stay equal, as the strip is laid out by that number.
void ShadingController::Start() {
    lutTexture_ = WarmLut(16);
    light_->fogTopColor = Color{0.85f, 0.88f, 0.95f, 1};
    light_->fogBottomColor = Color{0.62f, 0.55f, 0.5f, 1};
    light_->fogStart = 8.0f;
    light_->fogLength = 60.0f;
    light_->lutColors = 16;
    light_->lutIntensity = 1.0f;
    vignetteRenderer_->SetTint(Color{0.05f, 0.02f, 0.1f, 0.9f});
    vignetteRenderer_->SetWidth(0.2f);
    Publish();
}

// Copies the controller's whole state to the light settings, the vignette and the status line. The
// fields are filled in before Apply, so a change of state takes effect only through a call to this
// method.
void ShadingController::Publish() {
    light_->screenSpaceFog = fog_;
    light_->lut = lut_ ? lutTexture_ : nullptr;
    light_->useGrayscale = grayscale_;
    light_->grayscaleProgress = progress_;
    light_->Apply();
    // The vignette is switched through its transparency, so the component stays in place and keeps
    // its tint and width.
    vignetteRenderer_->SetTransparency(vignette_ ? 1.0f : 0.0f);
    char line[160];
    std::snprintf(line, sizeof line, "fog %s   LUT %s   grayscale %s %.2f   vignette %s", fog_ ? "on" : "off",
                  lut_ ? "on" : "off", grayscale_ ? "on" : "off", static_cast<double>(progress_),
                  vignette_ ? "on" : "off");
    status_->SetText(line);
}

// Jumps straight to the end of the grayscale fade, unlike the G key, and does not count as a
// switch.
void ShadingController::Set(bool fog, bool lut, bool grayscale, bool vignette) {
    fog_ = fog;
    lut_ = lut;
    grayscale_ = grayscale;
    vignette_ = vignette;
    progress_ = grayscale ? 1.0f : 0.0f;
    Publish();
}

void ShadingController::Update() {
    const engine::Input& input = player_->GetInput();
    bool changed = false;
    const auto flip = [&](char key, bool& value) {
        if (input.GetKeyDown(key)) {
            value = !value;
            ++switches_;
            changed = true;
        }
    };
    flip('f', fog_);
    flip('l', lut_);
    flip('v', vignette_);
    flip('g', grayscale_);
    // The grayscale fades in over a second and snaps back off.
    const float target = grayscale_ ? 1.0f : 0.0f;
    // While the fade runs, each frame publishes again. At 60 frames a second progress_ grows by
    // about 0.017 a frame and min stops it at exactly 1, so the comparison with the target ends
    // the fade.
    if (progress_ != target) {
        progress_ = grayscale_ ? std::min(1.0f, progress_ + player_->GetTime().DeltaTime()) : 0.0f;
        changed = true;
    }
    if (changed) {
        Publish();
    }
}

// ---- BatchingController -----------------------------------------------------------------------------

BatchingController::BatchingController(engine::Player& player, fw::geometry::AreaBatcher& batcher,
                                       engine::ui::Text& status)
    : player_(&player), batcher_(&batcher), status_(&status) {
    Show();
}

// Reads the size of the render world's renderer list, so the number is not limited to the objects
// under the batcher.
int BatchingController::DrawnRenderers() const {
    return static_cast<int>(engine::RenderWorld::Of(player_->Scenes()).Renderers().size());
}

void BatchingController::Show() {
    status_->SetText(batcher_->Batched()
                         ? "batched into " + std::to_string(batcher_->Patches().size()) + " patches"
                         : "2,000 separate objects");
}

// The batcher's own state decides the direction, so the controller keeps no flag that could drift
// from it. Show comes last because it reads that state and the number of patches.
void BatchingController::Update() {
    if (!player_->GetInput().GetKeyDown('b')) {
        return;
    }
    ++switches_;
    if (batcher_->Batched()) {
        batcher_->Dispose();
    } else {
        batcher_->Batch();
    }
    Show();
}

// ---- ScriptedKeys -----------------------------------------------------------------------------------

ScriptedKeys::ScriptedKeys(engine::Player& player, const std::string& scene, int every)
    : queue_(&player.ScriptedInput()),
      keys_(scene == "shading" ? "flgvlgf" : "b"),
      every_(every),
      player_(&player),
      drags_(scene == "geometry") {}

void ScriptedKeys::Step() {
    ++frame_;
    if (drags_) {
        // Each point in turn, pulled a little way towards the middle and across; some pulls fold the polygon.
        const GeometryController* g = player_->Scenes().FindFirstObjectOfType<GeometryController>();
        if (g == nullptr || g->PointCount() == 0) {
            return;
        }
        if (dragLeft_ > 0) {
            // Dividing what is left by the steps left gives equal steps: 1/20 of the way, then
            // 1/19 of the remaining 19/20, and so on until the last one lands on the target. That
            // last one is sent as Ended, on which the controller only lets go, so the point itself
            // follows 19 of the 20 steps.
            at_ += (target_ - at_) / static_cast<float>(dragLeft_);
            --dragLeft_;
            queue_->QueueTouch(0, at_, dragLeft_ > 0 ? engine::TouchPhase::Moved : engine::TouchPhase::Ended);
        } else if (frame_ % 40 == 0) {
            const std::size_t i = static_cast<std::size_t>(presses_) % g->PointCount();
            at_ = g->ScreenPointOf(i);
            // Polygon points go past the point opposite, which folds the polygon (it cannot be cut until a
            // later drag unfolds it); hull points move sideways.
            if (i < g->PolygonPointCount()) {
                // With 8 polygon points the one opposite point 1 is point 5. The target lies 30
                // percent beyond it: from x = 100 with the opposite at 200 the drag goes to 230.
                const engine::Vector2 opposite =
                    g->ScreenPointOf((i + g->PolygonPointCount() / 2) % g->PolygonPointCount());
                target_ = opposite + (opposite - at_) * 0.3f;
            } else {
                target_ = at_ + engine::Vector2{presses_ % 2 == 0 ? 60.0f : -60.0f, 30.0f};
            }
            queue_->QueueTouch(0, at_, engine::TouchPhase::Began);
            dragLeft_ = 20;
            ++presses_;
        }
        return;
    }
    // A key pressed in one Step is released in the next. Without the release it would stay down,
    // and GetKeyDown would have no new press to report.
    if (held_ != 0) {
        queue_->QueueKey(held_, false);
        held_ = 0;
    }
    if (frame_ % every_ == 0) {
        held_ = keys_[static_cast<std::size_t>(presses_) % keys_.size()];
        queue_->QueueKey(held_, true);
        ++presses_;
    }
}

}  // namespace gallery
