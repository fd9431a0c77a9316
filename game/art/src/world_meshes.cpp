/*
 * Builds the meshes of the game's world: a shaft section, an earth tube, the rock face at the bit,
 * ground, road, cars and the sky dome. Each Make function forces its sizes and counts into a
 * workable range, fills a MeshBuilder of its own and passes it to Finish with a name and a list of
 * surfaces. Where a mesh has several submeshes, a local enum numbers them in the same order as
 * that list, so the two must change together. The functions share no mutable state; seeds only
 * shift where the noise is sampled.
 */
#include "shapes.h"

#include <drill/art/textures.h>

#include <engine/services/noise.h>

#include <algorithm>
#include <cmath>

namespace drill::art {

using namespace shapes;

namespace {

constexpr float kPi = engine::mathf::kPi;

}  // namespace

// MakeCar puts this string in front of "Car" to name its mesh, so editing one renames that mesh.
// The return after the switch catches values outside the listed kinds.
const char* CarKindName(CarKind kind) {
    switch (kind) {
        case CarKind::Compact:
            return "Compact";
        case CarKind::Pickup:
            return "Pickup";
    }
    return "Unknown";
}

ArtMesh MakeShaftSegment(const ShaftOptions& options) {
    enum { Rock, Metal, Lamp };
    const float length = std::max(0.1f, std::fabs(options.length));
    const float inner = std::max(0.1f, std::fabs(options.innerRadius));
    // The wall is added to the bore radius, so outer exceeds inner by at least 0.05 whatever sign
    // or size comes in.
    const float outer = inner + std::max(0.05f, std::fabs(options.wall));
    const int segments = std::clamp(options.segments, 6, 256);
    // The remainders keep the offset small for large seeds, where floats would lose precision. 97
    // and 89 share no factor, so a pair of remainders repeats only after 8633 seeds; seed 100
    // gives (3 * 2.3, 11 * 1.7) = (6.9, 18.7).
    const engine::Vector2 offset{static_cast<float>(options.seed % 97u) * 2.3f,
                                 static_cast<float>(options.seed % 89u) * 1.7f};
    // The bump period spans the whole circle, and the bumps fade out at both ends, so sections join.
    const float bumpDepth = std::min(0.35f, (outer - inner) * 0.4f);
    // Signed bump around the noise value 0.5, doubled so that noise from 0 to 1 spans minus to
    // plus bumpDepth. At 40% of the wall or less, a recess then cannot reach the outer shell.
    auto bump = [&](float u, float v) {
        const float n = TileableNoise(u * 8.0f, v * 3.0f, 8.0f, 3.0f, 3, offset) - 0.5f;
        return 2.0f * n * bumpDepth * std::sin(kPi * v);
    };

    MeshBuilder b;
    b.SetSubmesh(Rock);
    // Local Y runs along the shaft; the frame turns it to -Z.
    b.PushFrame({0, 0, 0}, AxisY(Vector3::Back()));
    b.Parametric(
        [&](float u, float v) {
            // A positive bump reduces the radius, so it stands out into the bore; the colour
            // function relies on this sign to make crests light.
            const float r = inner - bump(u, v);
            const float a = 2.0f * kPi * u;
            return Vector3{r * std::cos(a), v * length, r * std::sin(a)};
        },
        [](Vector3 p) {
            // Points at the axis because the bore is seen from within.
            return Vector3{-p.x, 0, -p.z};
        },
        segments, 10, true,
        [&](float u, float v) {
            // Recesses darker, crests lighter.
            return Grey(0.78f + 0.9f * bump(u, v) + 0.12f * std::sin(kPi * v));
        });
    // The shell after the face the camera sees from inside: its outer wall then fails the depth test
    // instead of being shaded under every pixel of the bore first.
    const Vector2 shell[] = {{inner, 0}, {outer, 0}, {outer, length}, {inner, length}};
    // The profile covers the start cap, the outer wall and the end cap, and leaves its inner side
    // open for the bore surface above. Both meet at radius inner, since the bumps are zero at the
    // ends.
    b.Lathe(shell, segments, Grey(0.8f), false);
    // Support rib with four lamps, just inside the section's start.
    b.SetSubmesh(Metal);
    // The outer radius goes 0.1 beyond the nominal bore, which sets the rib into the rock instead
    // of leaving it just touching.
    b.Ring(inner - 0.3f, inner + 0.1f, 0.35f, 0.8f, segments, kWhite);
    for (int k = 0; k < 4; ++k) {
        // The half step puts the lamps at 45, 135, 225 and 315 degrees.
        const float a = 2.0f * kPi * (static_cast<float>(k) + 0.5f) / 4.0f;
        const Vector3 d{std::cos(a), 0, std::sin(a)};
        const Vector3 t{-std::sin(a), 0, std::cos(a)};
        const float r0 = inner - 0.3f;
        const float r1 = inner - 0.42f;
        const Vector3 up{0, 1, 0};
        b.SetSubmesh(Lamp);
        // The first four corners lie on the rib's inner face at r0, the last four 0.12 nearer the
        // axis and slightly smaller, so the lamp narrows towards its front. Both groups go round
        // in the same order, and the heights stay within the rib's 0.35 to 0.8.
        b.Block(
            {d * r0 - t * 0.16f + up * 0.45f, d * r0 + t * 0.16f + up * 0.45f, d * r0 + t * 0.16f + up * 0.7f,
             d * r0 - t * 0.16f + up * 0.7f, d * r1 - t * 0.12f + up * 0.48f, d * r1 + t * 0.12f + up * 0.48f,
             d * r1 + t * 0.12f + up * 0.67f, d * r1 - t * 0.12f + up * 0.67f},
            kWhite);
    }
    b.PopFrame();
    return Finish(b, "ShaftSegment", {Surface::Rock, Surface::RigMetal, Surface::Lamp});
}

// A thin tube of diameter 1 and height 1 centred on the origin, so a scale gives its final
// diameter and height directly; the wall thickness scales with it.
ArtMesh MakeEarthCylinder(int segments) {
    MeshBuilder b;
    b.Ring(0.47f, 0.5f, -0.5f, 0.5f, std::clamp(segments, 6, 256), kWhite);
    return Finish(b, "EarthCylinder", {Surface::Earth});
}

// Height of the face at (x, y), as the sum of independent terms. The options are used as given:
// radius must not be zero, and heights match the mesh only with the radius and bit that
// MakeRockFace settles on.
float RockFaceHeight(const RockFaceOptions& o, float x, float y) {
    // Eases from 0 at e0 to 1 at e1 with no slope at either end, so the terms blend in without
    // creases. The two edges must differ.
    const auto smooth = [](float e0, float e1, float v) {
        const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    const float r = std::sqrt(x * x + y * y) / o.radius;
    const float d = std::hypot(x - o.bit.x, y - o.bit.y);
    // The face curves away at its rim into the wall; a heap of broken rock rises round the bit, with
    // the pit the bit turns in and the rings it scores; lumps everywhere.
    const float rim = -0.9f * smooth(0.7f, 1.0f, r);
    // At the bit itself heap and pit are both at full strength and give heapHeight - pitDepth. At
    // d = 0.75 the pit has ended, while the heap still has about 98% of its height (t = 0.15 /
    // 1.6, about 0.094).
    const float heap = o.heapHeight * (1.0f - smooth(0.6f, 2.2f, d));
    const float pit = -o.pitDepth * (1.0f - smooth(0.0f, 0.75f, d));
    // Crests lie about 0.39 apart (2 pi / 16) and fade out at 2.2, where the heap ends.
    // MakeRockFace repeats the sine and the fade to colour the rings, so change both together.
    const float rings = 0.05f * std::sin(d * 16.0f) * (1.0f - smooth(1.6f, 2.2f, d));
    const engine::Vector2 offset{static_cast<float>(o.seed % 53u) * 3.1f,
                                 static_cast<float>(o.seed % 47u) * 2.3f};
    // Adding 20 keeps the scaled coordinates positive down to -25 on either axis, and the period
    // of 64 repeats only every 80 units.
    const float lumps =
        0.4f * (TileableNoise(x * 0.8f + 20.0f, y * 0.8f + 20.0f, 64.0f, 64.0f, 3, offset) - 0.5f);
    return rim + heap + pit + rings + lumps;
}

ArtMesh MakeRockFace(const RockFaceOptions& options) {
    // Works on a copy so that the heights, rays and shading below all see the same corrected
    // radius and bit.
    RockFaceOptions o = options;
    o.radius = std::max(0.5f, std::fabs(o.radius));
    // The bit stays inside the face, so every ray from it meets the rim once.
    const float bitFrom = std::hypot(o.bit.x, o.bit.y);
    // With radius 5 and the bit at (6, 0), the limit is 4 and the bit moves to (4, 0). A bit at
    // the centre never gets here, so bitFrom is not zero in the division.
    if (bitFrom > 0.8f * o.radius) {
        o.bit = o.bit * (0.8f * o.radius / bitFrom);
    }
    const int rings = std::clamp(o.rings, 2, 64);
    const int around = std::clamp(o.around, 8, 256);
    const auto smooth = [](float e0, float e1, float v) {
        const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    MeshBuilder b;
    const auto vertex = [&](float x, float y) {
        const float h = RockFaceHeight(o, x, y);
        constexpr float e = 0.05f;
        // Slopes by central difference on the height function itself, so the normal follows every
        // term without a separate derivative. The step of 0.05 is small enough to catch the scored
        // rings. A surface z = h(x, y) has the normal (-dx, -dy, 1), which faces +Z.
        const float dx = (RockFaceHeight(o, x + e, y) - RockFaceHeight(o, x - e, y)) / (2.0f * e);
        const float dy = (RockFaceHeight(o, x, y + e) - RockFaceHeight(o, x, y - e)) / (2.0f * e);
        const float r = std::sqrt(x * x + y * y) / o.radius;
        const float d = std::hypot(x - o.bit.x, y - o.bit.y);
        // Shading only (the strata are the texture's): dark in the pit and the rim's shadow, fresh pale
        // dust on the heap, the scored rings darker.
        float shade = 1.0f - 0.55f * smooth(0.7f, 1.0f, r);
        shade *= 1.0f - 0.5f * (1.0f - smooth(0.0f, 0.7f, d));
        shade *= 1.0f - 0.18f * (0.5f + 0.5f * std::sin(d * 16.0f)) * (1.0f - smooth(1.6f, 2.2f, d));
        const float dust = 0.65f * (1.0f - smooth(0.8f, 2.4f, d));
        const Color base = Color::Lerp(kWhite, Color(1.0f, 0.93f, 0.84f, 1.0f), dust);
        // The shade factors multiply, and on a small face the rim shadow, pit and rings can
        // overlap and fall under 0.25; the floor keeps the rock from going black there.
        const Color c(std::clamp(base.r * shade, 0.25f, 1.0f), std::clamp(base.g * shade, 0.25f, 1.0f),
                      std::clamp(base.b * shade, 0.25f, 1.0f), 1.0f);
        // Strata mapped flat: U runs up the face (the scroll moves the layers up past it), V across.
        // The layers follow the heap a little, so they bend round it as cut rock does.
        const Vector2 uv{(y + 0.8f * std::max(h, 0.0f)) / o.strataPeriod, x / (1.5f * o.strataPeriod)};
        return b.AddVertex({x, y, h}, Vector3{-dx, -dy, 1.0f}.Normalized(), uv, c);
    };
    const int centre = vertex(o.bit.x, o.bit.y);
    std::vector<int> previous(static_cast<std::size_t>(around), centre);
    std::vector<int> current(static_cast<std::size_t>(around));
    for (int ring = 1; ring <= rings; ++ring) {
        // Denser near the bit, where the heap and the pit are.
        const float t = std::pow(static_cast<float>(ring) / static_cast<float>(rings), 1.7f);
        // Because of the power, 10 rings put the first at 2% of the way to the rim and the fifth
        // at 31%. The last has t = 1 and so lies on the rim.
        for (int k = 0; k < around; ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(around);
            const Vector2 dir{std::cos(a), std::sin(a)};
            const float bd = o.bit.x * dir.x + o.bit.y * dir.y;
            // Distance from the bit to the rim along dir: the positive root of s * s + 2 * bd * s
            // + |bit|^2 - radius^2 = 0. With radius 5 and the bit at (3, 0) it is 2 towards +X, 8
            // towards -X and 4 along Y. The bit being inside the face keeps the square root real.
            const float reach =
                -bd + std::sqrt(bd * bd - (o.bit.x * o.bit.x + o.bit.y * o.bit.y) + o.radius * o.radius);
            current[static_cast<std::size_t>(k)] =
                vertex(o.bit.x + dir.x * reach * t, o.bit.y + dir.y * reach * t);
        }
        for (int k = 0; k < around; ++k) {
            // The last column wraps to the first and shares its vertices. No seam is needed, as
            // the UVs come from position and not from the angle.
            const auto k0 = static_cast<std::size_t>(k), k1 = static_cast<std::size_t>((k + 1) % around);
            // The first ring is a fan, since its inner edge is the single centre vertex and quads
            // would collapse there. Both cases wind the same way.
            if (ring == 1) {
                b.AddTriangle(centre, current[k0], current[k1]);
            } else {
                b.AddQuad(previous[k0], current[k0], current[k1], previous[k1]);
            }
        }
        // The finished ring becomes the inner edge of the next; the old indices left in current
        // are all overwritten before they are read.
        std::swap(previous, current);
    }
    return Finish(b, "RockFace", {Surface::Earth});
}

// A flat sheet in the XZ plane, centred on the origin and facing up; only its vertex colours vary.
ArtMesh MakeGround(float width, float depth, std::uint32_t seed) {
    width = std::max(1.0f, std::fabs(width));
    depth = std::max(1.0f, std::fabs(depth));
    const engine::Vector2 offset{static_cast<float>(seed % 101u) * 1.9f,
                                 static_cast<float>(seed % 83u) * 2.7f};
    MeshBuilder b;
    // Cells are about 2.5 units wide, so a width of 40 gives 16. Beyond 160 the count stays at 64
    // and the cells grow.
    const int segX = std::clamp(static_cast<int>(width / 2.5f), 4, 64);
    const int segZ = std::clamp(static_cast<int>(depth / 2.5f), 4, 64);
    b.Parametric(
        [&](float u, float v) {
            return Vector3{(u - 0.5f) * width, 0, (v - 0.5f) * depth};
        },
        [](Vector3) { return Vector3::Up(); }, segX, segZ, false,
        [&](float u, float v) {
            // The coordinates cover exactly one noise period, so opposite edges get matching
            // colours. The patches stretch with the size of the ground.
            const float n = TileableNoise(u * 5.0f, v * 5.0f, 5.0f, 5.0f, 3, offset);
            // Mottled between the light grass and the dark patches.
            const engine::Color dark{palette::kGrassDark.r / palette::kGrass.r,
                                     palette::kGrassDark.g / palette::kGrass.g,
                                     palette::kGrassDark.b / palette::kGrass.b, 1.0f};
            // The dark colour is a ratio, the factor that turns kGrass into kGrassDark when
            // multiplied in. The blend is steepened about the middle: noise 0.5 stays 0.5, while
            // about 0.14 already gives 0 and 0.86 gives 1.
            return engine::Color::Lerp(dark, kWhite, n * 1.4f - 0.2f);
        });
    return Finish(b, "Ground", {Surface::Grass});
}

// The road runs along Z, centred on the origin, with its underside at y = 0.
ArtMesh MakeRoad(float length, float width) {
    enum { Asphalt, Mark };
    length = std::max(1.0f, std::fabs(length));
    width = std::max(1.0f, std::fabs(width));
    MeshBuilder b;
    b.SetSubmesh(Asphalt);
    b.Box({0, 0.025f, 0}, {width, 0.05f, length}, kWhite);
    b.SetSubmesh(Mark);
    for (float s : {-1.0f, 1.0f}) {
        // The marks span y = 0.049 to 0.061 over a slab whose top is at 0.05, so no two faces
        // share a plane and flicker.
        b.Box({s * (width * 0.5f - 0.3f), 0.055f, 0}, {0.15f, 0.012f, length}, kWhite);
    }
    // Dashes of 1.5 every 4 units, dropped when they would pass the end: a length of 10 gets two,
    // a length of 1 none. With a multiple of 4, copies laid end to end keep the usual gap of 2.5;
    // a length of 12 leaves 1.5 at one end and 1 at the other.
    for (float z = -length * 0.5f + 1.0f; z + 1.5f <= length * 0.5f; z += 4.0f) {
        b.Box({0, 0.055f, z + 0.75f}, {0.15f, 0.012f, 1.5f}, kWhite);
    }
    return Finish(b, "Road", {Surface::Road, Surface::RoadMark});
}

namespace {

// Measures of one car, with +Z as the front and the axles as signed Z positions. MakeCar fills it
// by position, so reordering fields silently changes both cars.
struct CarShape {
    float halfWidth, halfLength;
    float wheelRadius, wheelWidth, wheelX, frontAxle, rearAxle;
    float bodyBottom, bodyTop;
};

// Adds the parts both cars share, placed from the shape alone. It returns with the paint submesh
// selected, and MakeCar relies on that for the body it adds next.
void CarBodyCommon(MeshBuilder& b, const CarShape& c, int paint, int rubber, int lamp, int metal,
                   int accent) {
    for (float x : {-c.wheelX, c.wheelX}) {
        for (float z : {c.frontAxle, c.rearAxle}) {
            // A centre height of one wheel radius makes the tyres touch y = 0.
            Wheel(b, {x, c.wheelRadius, z}, c.wheelRadius, c.wheelWidth, rubber, metal);
        }
    }
    b.SetSubmesh(metal);
    for (float s : {-1.0f, 1.0f}) {
        b.Box({0, c.bodyBottom + 0.08f, s * (c.halfLength + 0.04f)}, {c.halfWidth * 2.0f - 0.1f, 0.16f, 0.1f},
              Grey(0.8f));
    }
    const float lightY = c.bodyBottom + (c.bodyTop - c.bodyBottom) * 0.65f;
    b.SetSubmesh(lamp);
    for (float s : {-1.0f, 1.0f}) {
        b.Box({s * (c.halfWidth - 0.32f), lightY, c.halfLength - 0.01f}, {0.34f, 0.14f, 0.06f}, kWhite);
    }
    b.SetSubmesh(accent);
    for (float s : {-1.0f, 1.0f}) {
        b.Box({s * (c.halfWidth - 0.25f), lightY, -c.halfLength + 0.01f}, {0.3f, 0.12f, 0.06f}, kWhite);
    }
    b.SetSubmesh(paint);
}

// Glass cabin on the body with pillars and a painted roof.
void Cabin(MeshBuilder& b, float y0, Vector2 xs0, Vector2 zs0, float y1, Vector2 xs1, Vector2 zs1, int glass,
           int paint) {
    b.SetSubmesh(glass);
    Taper(b, y0, xs0, zs0, y1, xs1, zs1, kWhite);
    b.SetSubmesh(paint);
    // In the ranges x is the low end and y the high end, so each pillar joins a bottom corner to
    // the matching top corner and leans with the glass.
    Strut(b, {xs0.x, y0, zs0.x}, {xs1.x, y1, zs1.x}, 0.08f, kWhite);
    Strut(b, {xs0.y, y0, zs0.x}, {xs1.y, y1, zs1.x}, 0.08f, kWhite);
    Strut(b, {xs0.x, y0, zs0.y}, {xs1.x, y1, zs1.y}, 0.08f, kWhite);
    Strut(b, {xs0.y, y0, zs0.y}, {xs1.y, y1, zs1.y}, 0.08f, kWhite);
    // The roof's underside sits at y1, and it overhangs the glass by 0.05 on each side.
    b.Box({(xs1.x + xs1.y) * 0.5f, y1 + 0.04f, (zs1.x + zs1.y) * 0.5f},
          {xs1.y - xs1.x + 0.1f, 0.08f, zs1.y - zs1.x + 0.1f}, kWhite);
}

}  // namespace

// Compact has its own branch and any other kind gets the pickup body. Both select submeshes by the
// same enum, so one surface list serves them.
ArtMesh MakeCar(CarKind kind) {
    enum { Paint, Glass, Rubber, Lamp, Metal, Accent };
    MeshBuilder b;
    if (kind == CarKind::Compact) {
        const CarShape c{0.85f, 1.9f, 0.32f, 0.24f, 0.8f, 1.2f, -1.2f, 0.22f, 0.85f};
        CarBodyCommon(b, c, Paint, Rubber, Lamp, Metal, Accent);
        Taper(b, c.bodyBottom, {-c.halfWidth, c.halfWidth}, {-c.halfLength, c.halfLength}, c.bodyTop,
              {-c.halfWidth, c.halfWidth}, {-c.halfLength + 0.08f, c.halfLength - 0.14f}, kWhite);
        Cabin(b, c.bodyTop, {-0.8f, 0.8f}, {-1.35f, 0.95f}, 1.42f, {-0.68f, 0.68f}, {-1.0f, 0.3f}, Glass,
              Paint);
    } else {
        const CarShape c{0.98f, 2.5f, 0.42f, 0.3f, 0.9f, 1.55f, -1.5f, 0.35f, 1.0f};
        CarBodyCommon(b, c, Paint, Rubber, Lamp, Metal, Accent);
        Taper(b, c.bodyBottom, {-c.halfWidth, c.halfWidth}, {-c.halfLength, c.halfLength}, c.bodyTop,
              {-c.halfWidth, c.halfWidth}, {-c.halfLength, c.halfLength - 0.1f}, kWhite);
        Cabin(b, c.bodyTop, {-0.92f, 0.92f}, {-0.2f, 1.4f}, 1.72f, {-0.84f, 0.84f}, {-0.1f, 0.85f}, Glass,
              Paint);
        // The open bed: walls around the body's top behind the cab.
        b.SetSubmesh(Paint);
        for (float s : {-1.0f, 1.0f}) {
            // These numbers follow from the shape above: the outer faces lie at 0.98, the half
            // width, the walls stand on the body top at 1.0, and they run back to -2.5, the tail.
            // Changing the shape means changing them too.
            b.Box({s * 0.93f, 1.2f, -1.38f}, {0.1f, 0.4f, 2.24f}, kWhite);
        }
        b.Box({0, 1.2f, -2.45f}, {1.96f, 0.4f, 0.1f}, kWhite);
        b.Box({0, 1.2f, -0.3f}, {1.96f, 0.4f, 0.1f}, kWhite);
        b.SetSubmesh(Metal);
        for (float s : {-1.0f, 1.0f}) {
            b.Box({s * 0.8f, 1.3f, -0.5f}, {0.08f, 0.6f, 0.08f}, Grey(0.85f));
        }
        b.Box({0, 1.6f, -0.5f}, {1.7f, 0.08f, 0.08f}, Grey(0.85f));
        b.Box({0, 0.75f, c.halfLength + 0.01f}, {0.7f, 0.28f, 0.05f}, Grey(0.6f));  // grille
        b.SetSubmesh(Rubber);
        for (float s : {-1.0f, 1.0f}) {
            for (float z : {c.frontAxle, c.rearAxle}) {
                b.Box({s * 0.99f, c.wheelRadius * 2.0f + 0.05f, z}, {0.1f, 0.08f, 1.05f},
                      kWhite);  // fender flare
            }
        }
    }
    // Darkens towards the ground: 0.75 at y = 0, 0.875 at 0.6 and full brightness from 1.2 up.
    b.Shade(0, [](Vector3 p, Vector3) { return 0.75f + 0.25f * std::clamp(p.y / 1.2f, 0.0f, 1.0f); });
    return Finish(b, std::string(CarKindName(kind)) + "Car",
                  {Surface::CarPaint, Surface::Glass, Surface::Rubber, Surface::Lamp, Surface::RigMetal,
                   Surface::RigAccent});
}

// A dome seen from inside that reaches 12 degrees below the horizon, so its lower edge stays out
// of sight for a level view from the centre.
ArtMesh MakeSkyDome(float radius, int segments) {
    radius = std::max(1.0f, std::fabs(radius));
    segments = std::clamp(segments, 8, 128);
    constexpr float kBelow = -12.0f * engine::mathf::kDeg2Rad;
    MeshBuilder b;
    // Maps v evenly to elevation: 0 gives -12 degrees, 0.5 gives 39 and 1 the zenith, where each
    // column's points meet.
    auto elevation = [&](float v) { return kBelow + v * (0.5f * kPi - kBelow); };
    b.Parametric(
        [&](float u, float v) {
            const float e = elevation(v);
            const float a = 2.0f * kPi * u;
            return Vector3{radius * std::cos(e) * std::cos(a), radius * std::sin(e),
                           radius * std::cos(e) * std::sin(a)};
        },
        [](Vector3 p) { return -p; }, segments, std::max(6, segments / 2), true,
        [&](float, float v) {
            const float e = elevation(v) * engine::mathf::kRad2Deg;
            if (e < 0.0f) {
                return palette::kSkyGlow;
            }
            if (e < 14.0f) {
                return engine::Color::Lerp(palette::kSkyGlow, palette::kSkyHorizon, e / 14.0f);
            }
            // 76 is the span from 14 to 90 degrees. The power below 1 moves to the top colour
            // early, to about 62% at 52 degrees; at 14 degrees it starts from kSkyHorizon, where
            // the band below ends, so no step shows.
            return engine::Color::Lerp(palette::kSkyHorizon, palette::kSkyTop,
                                       std::pow((e - 14.0f) / 76.0f, 0.7f));
        });
    return Finish(b, "SkyDome", {Surface::Sky});
}

}  // namespace drill::art
