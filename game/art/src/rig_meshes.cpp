/*
 * Models a drilling rig in code, part by part, and returns each part as a mesh with one surface
 * per submesh. Every maker fills a MeshBuilder whose selected submesh and pushed frame stay in
 * force until changed, so the order of calls decides where geometry lands and what it is made of.
 * A local enum names the submesh indices and has to agree with the surface list handed to Finish.
 * Height shading and mottling are passes over vertices already added, so they come after the
 * geometry. MakeDrillHead joins one static mount with separately built moving parts, each modelled
 * around its own origin and paired with a pivot in head space.
 */
#include "shapes.h"

#include <engine/services/noise.h>

#include <cmath>

namespace drill::art {

using namespace shapes;

namespace {

constexpr float kPi = engine::mathf::kPi;

// Darker toward the bottom, as if the ground bounced less light there.
void HeightShade(MeshBuilder& b, int first, float y0, float y1, float darkest) {
    // `first` is a vertex index, so 0 covers the whole mesh built so far.
    b.Shade(first, [=](Vector3 p, Vector3) {
        // Runs from 0 at y0 to 1 at y1, and the clamp holds parts outside that span at the end
        // values. y0 and y1 must differ or this divides by zero.
        const float t = std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f);
        // With the rig body's numbers (-0.95, 1.2, 0.72), a vertex at y = 0.125 gives t = 0.5 and
        // a factor of 0.86.
        return darkest + (1.0f - darkest) * t;
    });
}

// Stone-like mottling for rock parts.
void Mottle(MeshBuilder& b, int first, float frequency) {
    b.Shade(first, [=](Vector3 p, Vector3) {
        // Noise near its middle value of 0.5 gives 0.98, so the average brightness hardly moves.
        // The y terms slide both noise coordinates, which makes steep sides vary with height
        // instead of showing vertical stripes.
        return 0.78f + 0.4f * engine::PerlinNoise(p.x * frequency + p.y * 0.7f, p.z * frequency - p.y * 1.3f);
    });
}

// The collar every head bolts to the front plate with (static), in head space.
void Collar(MeshBuilder& b, int metal, int accent) {
    // The indices come in as parameters because the caller's enum decides them.
    b.SetSubmesh(metal);
    // Turns the builder's +Y toward -Z, so heights 0 to 0.3 below become z = 0 to -0.3, the side
    // the head works on.
    b.PushFrame({0, 0, 0}, AxisY(Vector3::Back()));
    b.Cylinder(0.62f, 0.58f, 0.0f, 0.3f, 24, Grey(0.9f));
    b.SetSubmesh(accent);
    // The inner radius of 0.56 is less than the cylinder's, so the ring starts inside the metal
    // and leaves no gap.
    b.Ring(0.56f, 0.7f, 0.02f, 0.12f, 24, kWhite);
    b.PopFrame();
}

}  // namespace

// Returns string literals, so the pointer stays valid for the whole run. MakeDrillHead builds the
// mount's mesh name from it, for example "MachineDrillMount".
const char* DrillHeadKindName(DrillHeadKind kind) {
    switch (kind) {
        case DrillHeadKind::Standart:
            return "StandartDrill";
        case DrillHeadKind::Machine:
            return "MachineDrill";
        case DrillHeadKind::Custom:
            return "CustomDrill";
    }
    // Reached when the value matches none of the cases, such as an integer cast to the enum.
    return "Unknown";
}

// The front plate lies near z = 0 and the deck runs back along +Z, while the heads extend toward
// -Z. Everything goes into one mesh because nothing here moves on its own.
ArtMesh MakeRigBody() {
    // Position in this enum is the submesh index, and Finish pairs index i with entry i of its
    // surface list. A new entry goes at the same place in both.
    enum { Paint, Metal, Glass, Accent, Lamp };
    MeshBuilder b;
    // Gearbox housing around the drill axis, with a bolted flange.
    b.SetSubmesh(Metal);
    // Lays the cylinder's axis along +Z, so its height of 0.6 becomes depth behind the front
    // plate.
    b.PushFrame({0, 0, 0}, AxisY(Vector3::Forward()));
    b.Cylinder(0.85f, 0.9f, 0.0f, 0.6f, 28, kWhite);
    b.SetSubmesh(Accent);
    b.Ring(0.84f, 1.0f, 0.04f, 0.18f, 28, kWhite);
    b.PopFrame();
    b.SetSubmesh(Metal);
    for (int k = 0; k < 8; ++k) {
        // The half step puts the first bolt at 22.5 degrees and the rest 45 degrees apart, so none
        // sits exactly at the top or the sides. Their radius of 0.92 falls within the flange's
        // 0.84 to 1.0.
        const float a = 2.0f * kPi * (static_cast<float>(k) + 0.5f) / 8.0f;
        b.Box({0.92f * std::cos(a), 0.92f * std::sin(a), 0.0f}, {0.09f, 0.09f, 0.06f}, Grey(0.85f));
    }

    // Deck and side rails.
    b.Box({0, -0.82f, 2.0f}, {2.6f, 0.25f, 3.6f}, Grey(0.85f));
    b.SetSubmesh(Accent);
    // The rails' undersides at y = -0.70 sink just below the deck's top at -0.695, which hides the
    // joint.
    b.Box({1.28f, -0.64f, 2.0f}, {0.1f, 0.12f, 3.6f}, kWhite);
    b.Box({-1.28f, -0.64f, 2.0f}, {0.1f, 0.12f, 3.6f}, kWhite);

    // Motor housing behind the gearbox, tapered toward the top.
    b.SetSubmesh(Paint);
    Taper(b, -0.7f, {-1.0f, 1.0f}, {0.55f, 1.3f}, 0.75f, {-0.8f, 0.8f}, {0.62f, 1.15f}, kWhite);
    b.SetSubmesh(Accent);
    // Starts from exactly the rectangle the painted part ends with, at y = 0.75, so the cap
    // continues the slope without a step. Change both calls together.
    Taper(b, 0.75f, {-0.8f, 0.8f}, {0.62f, 1.15f}, 0.85f, {-0.7f, 0.7f}, {0.66f, 1.1f}, kWhite);
    // Work lights looking down the shaft.
    for (float x : {-0.5f, 0.5f}) {
        b.SetSubmesh(Metal);
        b.Box({x, 0.98f, 0.78f}, {0.34f, 0.24f, 0.18f}, Grey(0.8f));
        b.SetSubmesh(Lamp);
        // The lamp face reaches z = 0.66 while its metal case stops at 0.69, so it stands 0.03
        // proud and its back stays buried in the case.
        b.Box({x, 0.98f, 0.68f}, {0.26f, 0.16f, 0.04f}, kWhite);
    }

    // Railings along the deck where the container rides.
    b.SetSubmesh(Accent);
    for (float x : {-1.22f, 1.22f}) {
        for (float z : {1.4f, 2.0f, 2.5f}) {
            // Posts span y = -0.7 to -0.1, from just inside the deck up to the middle of the top
            // bar.
            b.Box({x, -0.4f, z}, {0.06f, 0.6f, 0.06f}, kWhite);
        }
        // The bar covers z = 1.3 to 2.6 and so overhangs the first and last posts by 0.1.
        b.Box({x, -0.1f, 1.95f}, {0.07f, 0.07f, 1.3f}, kWhite);
    }

    // Cabin at the back left: painted lower part, glass, pillars and a roof.
    b.SetSubmesh(Paint);
    b.Box({-0.55f, -0.25f, 3.18f}, {1.4f, 0.9f, 1.25f}, kWhite);
    b.SetSubmesh(Glass);
    // The glass begins at y = 0.2, the top of the painted box, and leans inward up to the roof's
    // underside at 0.95.
    Taper(b, 0.2f, {-1.2f, 0.1f}, {2.6f, 3.75f}, 0.95f, {-1.14f, 0.04f}, {2.82f, 3.7f}, kWhite);
    b.SetSubmesh(Paint);
    // These repeat the glass's bottom and top x limits, so the pillars follow its slanted edges.
    // In z the pillars sit 0.02 inside the corners, and their thickness of 0.09 still covers the
    // glass edge. Moving the glass means moving these too.
    const float pillarX[] = {-1.2f, 0.1f};
    const float topX[] = {-1.14f, 0.04f};
    for (int i = 0; i < 2; ++i) {
        Strut(b, {pillarX[i], 0.2f, 2.62f}, {topX[i], 0.95f, 2.84f}, 0.09f, kWhite);
        Strut(b, {pillarX[i], 0.2f, 3.73f}, {topX[i], 0.95f, 3.68f}, 0.09f, kWhite);
    }
    b.SetSubmesh(Accent);
    b.Box({-0.55f, 1.0f, 3.25f}, {1.42f, 0.1f, 1.08f}, kWhite);
    b.SetSubmesh(Lamp);
    b.Box({-0.55f, 1.09f, 3.25f}, {0.3f, 0.08f, 0.16f}, kWhite);  // beacon

    // Engine at the back right with vents and an exhaust stack.
    b.SetSubmesh(Paint);
    b.Box({0.72f, -0.2f, 3.25f}, {1.0f, 1.0f, 1.1f}, kWhite);
    b.SetSubmesh(Metal);
    for (int k = 0; k < 3; ++k) {
        // The vents reach x = 1.25 against the engine's side at 1.22, so they show as raised
        // slats.
        b.Box({1.23f, -0.4f + 0.22f * static_cast<float>(k), 3.25f}, {0.04f, 0.08f, 0.8f}, Grey(0.6f));
    }
    // The frame's origin is on the engine's top face, so the stack's heights are measured from
    // there.
    b.PushFrame({1.0f, 0.3f, 3.55f});
    b.Cylinder(0.09f, 0.09f, 0.0f, 1.05f, 12, Grey(0.75f));
    b.SetSubmesh(Accent);
    b.Ring(0.08f, 0.12f, 0.9f, 1.05f, 12, kWhite);
    b.PopFrame();

    // Runs after the last part, so the ramp covers the complete body. The exhaust's top at y =
    // 1.35 lies above the ramp and keeps full brightness.
    HeightShade(b, 0, -0.95f, 1.2f, 0.72f);
    return Finish(b, "RigBody",
                  {Surface::RigPaint, Surface::RigMetal, Surface::Glass, Surface::RigAccent, Surface::Lamp});
}

// The origin is at the centre of the underside. The walls rise from the floor's top at y = 0.1 to
// 1.1, and the rim and the ore stand a little higher.
ArtMesh MakeContainer() {
    enum { Paint, Metal, Rock };
    MeshBuilder b;
    b.SetSubmesh(Metal);
    b.Box({0, 0.05f, 0}, {2.0f, 0.1f, 1.2f}, Grey(0.8f));
    b.SetSubmesh(Paint);
    for (float z : {-0.56f, 0.56f}) {
        b.Box({0, 0.6f, z}, {2.0f, 1.0f, 0.08f}, kWhite);
    }
    for (float x : {-0.96f, 0.96f}) {
        // The depth of 1.04 is the space between the inner faces of the long walls at z = ±0.52,
        // so the end walls fit between them without overlapping.
        b.Box({x, 0.6f, 0}, {0.08f, 1.0f, 1.04f}, kWhite);
    }
    // Corrugation ribs and the top rim.
    b.SetSubmesh(Metal);
    for (float z : {-0.62f, 0.62f}) {
        for (int k = 0; k < 5; ++k) {
            // Five ribs 0.38 apart run from x = -0.76 to 0.76, centred on the wall. They begin
            // 0.005 inside its outer face, so no crack shows behind them.
            b.Box({-0.76f + 0.38f * static_cast<float>(k), 0.6f, z}, {0.08f, 1.0f, 0.05f}, kWhite);
        }
    }
    for (float z : {-0.56f, 0.56f}) {
        b.Box({0, 1.12f, z}, {2.06f, 0.06f, 0.14f}, kWhite);
    }
    for (float x : {-0.96f, 0.96f}) {
        b.Box({x, 1.12f, 0}, {0.14f, 0.06f, 1.2f}, kWhite);
    }
    // The ore heap: a squashed dome with a few chunks on it.
    b.SetSubmesh(Rock);
    // Remembers where the ore's vertices begin, so that Mottle leaves the metal and paint alone.
    // Geometry added after the heap would be mottled too.
    const int heap = b.VertexCount();
    // Pairs of radius and height. The profile starts and ends on the axis, which closes the dome
    // at the bottom and the top.
    const Vector2 dome[] = {{0, 0.6f}, {0.5f, 0.6f}, {0.47f, 0.8f}, {0.36f, 1.0f}, {0.2f, 1.12f}, {0, 1.16f}};
    // Stretches the round dome to half extents of 0.9 by 0.525, which just fills the inside of
    // 0.92 by 0.52. The slight overlap in z hides the edge in the side walls.
    b.PushFrame({0, 0, 0}, {}, {1.8f, 1.0f, 1.05f});
    b.Lathe(dome, 20, kWhite, true);
    b.PopFrame();
    const Vector3 chunks[] = {
        {-0.45f, 1.1f, 0.1f}, {0.3f, 1.14f, -0.15f}, {0.65f, 0.98f, 0.2f}, {-0.1f, 1.2f, 0.2f}};
    const float sizes[] = {0.16f, 0.14f, 0.12f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        // The centres lie close to the dome's surface, so each chunk is partly sunk into the heap.
        b.Sphere(chunks[i], sizes[i], 7, kWhite);
    }
    Mottle(b, heap, 3.0f);
    HeightShade(b, 0, 0.0f, 1.2f, 0.7f);
    return Finish(b, "Container", {Surface::ContainerPaint, Surface::RigMetal, Surface::Rock});
}

// The chassis's top face is y = 0, so a load can stand at the cart's origin height. The tracks
// reach down to y = -0.97, just inside the shading range that starts at -1.
ArtMesh MakeCart() {
    enum { Metal, Rubber, Accent };
    MeshBuilder b;
    b.SetSubmesh(Metal);
    b.Box({0, -0.2f, 0}, {2.0f, 0.4f, 3.2f}, Grey(0.85f));
    for (float s : {-1.0f, 1.0f}) {
        const float x = s * 1.3f;
        // Has to be selected again for each side, as the previous pass through the loop ends with
        // Accent selected.
        b.SetSubmesh(Rubber);
        b.Box({x, -0.62f, 0}, {0.45f, 0.7f, 3.0f}, kWhite);
        for (float z : {-1.5f, 1.5f}) {
            // The radius equals half the track's height and the centres lie on the box's end
            // faces, which rounds the ends and makes the track 3.7 long.
            CylinderX(b, x - 0.225f, x + 0.225f, -0.62f, z, 0.35f, 16, kWhite);
        }
        // Road wheels and end hubs show through the track's sides.
        b.SetSubmesh(Metal);
        for (float z : {-1.05f, -0.35f, 0.35f, 1.05f}) {
            // The half width of 0.26 passes the track's 0.225, so the wheels stand out by 0.035 on
            // both sides. The hubs below stand out by 0.025.
            CylinderX(b, x - 0.26f, x + 0.26f, -0.7f, z, 0.2f, 14, kWhite);
        }
        for (float z : {-1.5f, 1.5f}) {
            CylinderX(b, x - 0.25f, x + 0.25f, -0.62f, z, 0.15f, 12, kWhite);
        }
        b.SetSubmesh(Accent);
        b.Box({x, -0.22f, 0}, {0.55f, 0.08f, 3.3f}, kWhite);
    }
    HeightShade(b, 0, -1.0f, 0.0f, 0.65f);
    return Finish(b, "Cart", {Surface::RigMetal, Surface::Rubber, Surface::RigAccent});
}

// Two posts carry a half ring of blocks. The posts' width is exactly the ring's thickness, x =
// 1.03 to 1.25, so the two meet flush at kBase. The 1.14 and 0.22 below must follow if kInner or
// kOuter changes.
ArtMesh MakeArc() {
    enum { Paint, Metal };
    MeshBuilder b;
    constexpr float kBase = 0.9f;
    constexpr float kInner = 1.03f;
    constexpr float kOuter = 1.25f;
    constexpr float kDepth = 0.15f;
    b.SetSubmesh(Paint);
    for (float s : {-1.0f, 1.0f}) {
        b.Box({s * 1.14f, kBase * 0.5f, 0}, {0.22f, kBase, 2 * kDepth}, kWhite);
    }
    constexpr int kSegments = 12;
    for (int k = 0; k < kSegments; ++k) {
        // Each block spans 15 degrees, from the right post at angle 0 over the top to the left
        // one. A block's end angle is computed just as the next one's start, so neighbours share
        // exact corner positions.
        const float a0 = kPi * static_cast<float>(k) / kSegments;
        const float a1 = kPi * static_cast<float>(k + 1) / kSegments;
        auto at = [&](float r, float a, float z) {
            return Vector3{r * std::cos(a), kBase + r * std::sin(a), z};
        };
        // The four corners at -kDepth come first, then their partners at +kDepth in the same
        // order, so corners i and i + 4 are joined by an edge. Strut and Taper list theirs the
        // same way.
        b.Block({at(kInner, a0, -kDepth), at(kInner, a1, -kDepth), at(kOuter, a1, -kDepth),
                 at(kOuter, a0, -kDepth), at(kInner, a0, kDepth), at(kInner, a1, kDepth),
                 at(kOuter, a1, kDepth), at(kOuter, a0, kDepth)},
                kWhite);
    }
    // Sheave on top, the cable and its hook, foot plates.
    b.SetSubmesh(Metal);
    // The centre is at y = 2.23 and the bottom at 1.97, so the wheel cuts into the top of the arch
    // (1.93 to 2.15) and appears to be held by it.
    CylinderZ(b, -0.1f, 0.1f, 0, kBase + kOuter + 0.08f, 0.26f, 20, kWhite);
    CylinderZ(b, -0.2f, 0.2f, 0, kBase + kOuter + 0.08f, 0.08f, 10, Grey(0.7f));
    // The x offset equals the sheave's radius, so the cable hangs from its rim. Its lower end at y
    // = 1.10 is inside the hook block.
    b.Box({0.26f, 1.65f, 0}, {0.03f, 1.1f, 0.03f}, Grey(0.6f));
    b.Box({0.26f, 1.08f, 0}, {0.14f, 0.1f, 0.08f}, Grey(0.8f));
    for (float s : {-1.0f, 1.0f}) {
        b.Box({s * 1.14f, 0.03f, 0}, {0.42f, 0.06f, 0.46f}, Grey(0.8f));
    }
    return Finish(b, "Arc", {Surface::RigPaint, Surface::RigMetal});
}

// The plate's top is y = 0 and the rod starts there, so a rotation about the origin keeps the
// rod's foot in place.
ArtMesh MakeLeverHandle() {
    enum { Metal, Steel, Accent };
    MeshBuilder b;
    b.SetSubmesh(Metal);
    b.Box({0, -0.06f, 0}, {0.6f, 0.12f, 0.36f}, Grey(0.85f));
    b.SetSubmesh(Accent);
    CylinderX(b, -0.16f, 0.16f, 0.05f, 0, 0.1f, 14, kWhite);
    b.SetSubmesh(Steel);
    b.Cylinder(0.045f, 0.04f, 0.0f, 0.95f, 12, kWhite);
    b.SetSubmesh(Accent);
    // The ball's underside at y = 0.90 swallows the rod's end at 0.95.
    b.Sphere({0, 1.05f, 0}, 0.15f, 16, kWhite);
    return Finish(b, "LeverHandle", {Surface::RigMetal, Surface::DrillSteel, Surface::RigAccent});
}

namespace {

// Two-flute spiral cone about Z with its base at z = -0.25 and its tip at z = -2.6.
ArtMesh StandartBit() {
    enum { Steel, Metal };
    MeshBuilder b;
    b.SetSubmesh(Metal);
    // Reaches back into the collar, which ends at z = -0.3, and forward past the cone's base at
    // -0.55, so both joints are covered.
    CylinderZ(b, -0.6f, -0.22f, 0, 0, 0.34f, 20, kWhite);
    b.SetSubmesh(Steel);
    constexpr float kBaseZ = -0.55f;
    constexpr float kLength = 2.05f;
    constexpr float kRadius = 0.72f;
    constexpr float kTurns = 2.5f;
    constexpr float kStop = 0.96f;  // the last few percent close with a point
    // The bit covers a few hundred pixels of the frame: 16 steps a flute round and 8 a turn along keep
    // its flutes smooth there at half the vertex work of a finer grid.
    constexpr int kAround = 32;
    constexpr int kAlong = 20;
    // The doubled angle gives two crests a turn. Cubing narrows them and widens the grooves:
    // halfway down, 0.5 becomes 0.125.
    auto ridge = [](float angle) {
        const float c = 0.5f + 0.5f * std::cos(2.0f * angle);
        return c * c * c;
    };
    // Adding the turns to the angle as t grows winds the crests into a spiral, while (1 - t)
    // narrows the bit to a point. At the base the radius swings between 0.576 in a groove and
    // 0.778 on a crest.
    auto radiusAt = [&](float u, float t) {
        const float angle = 2.0f * kPi * u + 2.0f * kPi * kTurns * t;
        return kRadius * (1.0f - t) * (0.8f + 0.28f * ridge(angle));
    };
    b.PushFrame({0, 0, kBaseZ}, AxisY(Vector3::Back()));
    b.Parametric(
        [&](float u, float v) {
            const float t = v * kStop;
            const float r = radiusAt(u, t);
            const float a = 2.0f * kPi * u;
            return Vector3{r * std::cos(a), t * kLength, r * std::sin(a)};
        },
        [](Vector3 p) {
            // Points away from the axis and a little toward the tip. Near the tip p.x and p.z
            // shrink, so the constant 0.3 takes over and the direction turns along the axis.
            return Vector3{p.x, 0.3f, p.z};
        },
        kAround, kAlong, true,
        [&](float u, float v) {
            const float t = v * kStop;
            // The same angle as in radiusAt, so that bright steel stays on the crests and the
            // darker tone in the grooves. Change both together.
            const float angle = 2.0f * kPi * u + 2.0f * kPi * kTurns * t;
            return Grey(0.66f + 0.34f * ridge(angle));
        });
    // Close the point and the base.
    const int tip = b.AddVertex({0, kLength, 0}, Vector3::Up(), {0.5f, 1.0f}, kWhite);
    const int baseCenter = b.AddVertex({0, 0, 0}, Vector3::Down(), {0.5f, 0.0f}, Grey(0.7f));
    int lastTip = -1;
    int lastBase = -1;
    // One step more than kAround, with the index wrapped, so the last vertex of each ring falls
    // exactly on the first and the fans close without a crack.
    for (int i = 0; i <= kAround; ++i) {
        const float u = static_cast<float>(i % kAround) / static_cast<float>(kAround);
        const float a = 2.0f * kPi * u;
        const float rt = radiusAt(u, kStop);
        const float rb = radiusAt(u, 0.0f);
        const Vector3 outward = Vector3{std::cos(a), 0.4f, std::sin(a)}.Normalized();
        const int t =
            b.AddVertex({rt * std::cos(a), kStop * kLength, rt * std::sin(a)}, outward, {u, 0.98f}, kWhite);
        const int s =
            b.AddVertex({rb * std::cos(a), 0, rb * std::sin(a)}, Vector3::Down(), {u, 0.0f}, Grey(0.7f));
        // The first pass only stores its vertices. Each later one joins the previous pair to the
        // centres, giving kAround triangles per fan.
        if (lastTip >= 0) {
            b.AddTriangle(lastTip, t, tip);
            b.AddTriangle(lastBase, s, baseCenter);
        }
        lastTip = t;
        lastBase = s;
    }
    b.PopFrame();
    return Finish(b, "StandartBit", {Surface::DrillSteel, Surface::RigMetal});
}

// Orange disc with steel picks about X, centred on its pivot.
ArtMesh CutterDisc(int index) {
    enum { Steel, Metal, Accent };
    MeshBuilder b;
    b.PushFrame({0, 0, 0}, AxisY(Vector3::Right()));
    // Gear takes the submeshes in the order body, hub, teeth, which differs from the enum's order.
    // The teeth reach 0.55 + 0.26 = 0.81 from the axis.
    Gear(b, 0.55f, 0.32f, 10, 0.26f, Accent, Metal, Steel);
    b.PopFrame();
    return Finish(b, "Cutter" + std::to_string(index),
                  {Surface::DrillSteel, Surface::RigMetal, Surface::RigAccent});
}

// Short pilot bit with four twisted blades and a point, about Z.
ArtMesh CustomBit() {
    enum { Steel, Metal };
    MeshBuilder b;
    b.SetSubmesh(Metal);
    CylinderZ(b, -0.62f, -0.22f, 0, 0, 0.3f, 20, kWhite);
    b.SetSubmesh(Steel);
    // Overlaps the shank by 0.04 at the back and runs 0.02 into the pointed cone at the front.
    CylinderZ(b, -1.62f, -0.58f, 0, 0, 0.18f, 16, kWhite);
    for (int k = 0; k < 4; ++k) {
        const float a0 = kPi * 0.5f * static_cast<float>(k);
        // The far end of a blade is turned by 0.45 radians, about 26 degrees, against its near
        // end, which gives the twist.
        const float a1 = a0 + 0.45f;
        auto at = [](float r, float a, float tangential, float z) {
            const Vector3 d{std::cos(a), std::sin(a), 0};
            const Vector3 t{-std::sin(a), std::cos(a), 0};
            return d * r + t * tangential + Vector3{0, 0, z};
        };
        constexpr float kHalf = 0.045f;
        // The inner edge at 0.12 is inside the core's radius of 0.18, so the roots are buried. The
        // outer edge narrows from 0.52 to 0.3 toward the tip.
        b.Block({at(0.12f, a0, -kHalf, -0.62f), at(0.52f, a0, -kHalf, -0.62f), at(0.52f, a0, kHalf, -0.62f),
                 at(0.12f, a0, kHalf, -0.62f), at(0.12f, a1, -kHalf, -1.5f), at(0.3f, a1, -kHalf, -1.5f),
                 at(0.3f, a1, kHalf, -1.5f), at(0.12f, a1, kHalf, -1.5f)},
                Grey(0.92f));
    }
    b.PushFrame({0, 0, -1.6f}, AxisY(Vector3::Back()));
    b.Cylinder(0.19f, 0.0f, 0.0f, 0.38f, 16, kWhite);
    b.PopFrame();
    return Finish(b, "CustomBit", {Surface::DrillSteel, Surface::RigMetal});
}

ArtMesh Wheel(const std::string& name, Vector3 axis, float radius) {
    enum { Steel, Metal, Paint };
    MeshBuilder b;
    // The axis is the caller's choice because the same gear serves for wheels about Y and about X.
    // Its centre stays at the origin, where the part's pivot is applied.
    b.PushFrame({0, 0, 0}, AxisY(axis));
    Gear(b, radius, 0.22f, 12, radius * 0.32f, Paint, Metal, Steel);
    b.PopFrame();
    return Finish(b, name, {Surface::DrillSteel, Surface::RigMetal, Surface::RigPaint});
}

}  // namespace

// The mount is collected in one builder across the switch and finished once after it. Moving parts
// become meshes of their own in `rotating`, `wheelsY` or `wheelsX`, grouped by how they turn. A
// pivot has to match the axle or pin modelled in the mount, or the part would float beside its
// support.
DrillHeadArt MakeDrillHead(DrillHeadKind kind) {
    DrillHeadArt head;
    head.kind = kind;
    enum { Metal, Accent, Paint };
    MeshBuilder mount;
    Collar(mount, Metal, Accent);
    switch (kind) {
        case DrillHeadKind::Standart:
            // The bit's mesh already holds its distance along Z, so a pivot at the origin is on
            // its spin axis.
            head.rotating.push_back({"Bit", StandartBit(), {0, 0, 0}});
            break;
        case DrillHeadKind::Machine: {
            // A beam across the face with arms carrying the cutter axle.
            mount.SetSubmesh(Metal);
            mount.Box({0, 0, -0.45f}, {2.3f, 0.34f, 0.3f}, Grey(0.85f));
            // The ends at ±1.24 lie inside the arms, which span 1.14 to 1.30.
            CylinderX(mount, -1.24f, 1.24f, 0, -1.45f, 0.09f, 12, Grey(0.7f));
            mount.SetSubmesh(Paint);
            for (float s : {-1.0f, 1.0f}) {
                mount.Box({s * 1.22f, 0, -0.95f}, {0.16f, 0.5f, 1.1f}, kWhite);
            }
            // Hubs are 0.512 wide, so a spacing of 0.78 keeps the discs apart. The teeth reach
            // back to z = -0.64 and pass the beam's face at -0.6 with 0.04 to spare.
            const float xs[] = {-0.78f, 0.0f, 0.78f};
            for (int i = 0; i < 3; ++i) {
                head.rotating.push_back({"Cutter" + std::to_string(i), CutterDisc(i), {xs[i], 0, -1.45f}});
            }
            break;
        }
        case DrillHeadKind::Custom: {
            // A cross frame: side arms for the Y wheels, a post for the X wheel.
            mount.SetSubmesh(Paint);
            mount.Box({0, 0, -0.42f}, {2.4f, 0.26f, 0.26f}, kWhite);
            mount.Box({0, 0.55f, -0.42f}, {0.26f, 1.1f, 0.26f}, kWhite);
            // Arms run above the Y wheels to their vertical pins; a fork holds the X wheel's axle.
            mount.SetSubmesh(Metal);
            for (float s : {-1.0f, 1.0f}) {
                mount.Box({s * 1.15f, 0.22f, -0.8f}, {0.2f, 0.1f, 0.7f}, Grey(0.85f));
                // Starts at y = -0.26, so the pin's top at 0.26 ends inside the arm, which spans
                // 0.17 to 0.27.
                mount.PushFrame({s * 1.15f, -0.26f, -1.1f});
                mount.Cylinder(0.06f, 0.06f, 0.0f, 0.52f, 10, Grey(0.75f));
                mount.PopFrame();
            }
            for (float s : {-1.0f, 1.0f}) {
                mount.Box({s * 0.2f, 1.0f, -0.9f}, {0.06f, 0.16f, 0.8f}, Grey(0.85f));
            }
            // The half length of 0.23 ends flush with the outer faces of the fork. The height and
            // depth are repeated in the WheelX pivot.
            CylinderX(mount, -0.23f, 0.23f, 1.0f, -1.25f, 0.05f, 10, Grey(0.75f));
            head.rotating.push_back({"Bit", CustomBit(), {0, 0, 0}});
            for (int i = 0; i < 2; ++i) {
                // Pivots repeat the pins' x and z. With teeth reaching 0.528, the wheels come no
                // nearer to the centre line than 0.622, clear of the bit's blades at about 0.52.
                head.wheelsY.push_back({"WheelY" + std::to_string(i),
                                        Wheel("WheelY", Vector3::Up(), 0.4f),
                                        {i == 0 ? -1.15f : 1.15f, 0, -1.1f}});
            }
            head.wheelsX.push_back({"WheelX", Wheel("WheelX", Vector3::Right(), 0.46f), {0, 1.0f, -1.25f}});
            break;
        }
    }
    // The Standart mount puts nothing in Paint. Finish selects the last index before building, so
    // the mesh still has a submesh for each surface listed.
    head.mount = Finish(mount, std::string(DrillHeadKindName(kind)) + "Mount",
                        {Surface::RigMetal, Surface::RigAccent, Surface::RigPaint});
    return head;
}

}  // namespace drill::art
