/*
 * Builds the game's art meshes directly and measures them as geometry. One list gathers the solids
 * and a single test holds them to the shared shape checks, so a new solid is covered by adding it
 * there. The remaining tests look at what is particular to a shape: the axis a drill part is
 * centred on, the ends of a shaft segment, the pit in the rock face, the seam of the earth
 * cylinder, the front of a car and the visible side of open surfaces. Sizes and tolerances are in
 * mesh units.
 */
#include "mesh_checks.h"

#include <drill/art/meshes.h>

#include <engine/render/mesh_primitives.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

using drill::art::ArtMesh;
using drill::art::CarKind;
using drill::art::DrillHeadKind;
using drill::art::Surface;
using engine::Bounds;
using engine::Vector3;

// Every solid art mesh: drawable, one surface per submesh, every submesh closed and facing outward.
struct NamedArt {
    std::string name;
    ArtMesh art;
};

// Ground, sky dome and rock face are not in this list: they are open surfaces, and the test for
// holes and enclosed volume makes no sense for them.
std::vector<NamedArt> SolidArt() {
    std::vector<NamedArt> all = {
        {"RigBody", drill::art::MakeRigBody()},
        {"Container", drill::art::MakeContainer()},
        {"Cart", drill::art::MakeCart()},
        {"Arc", drill::art::MakeArc()},
        {"LeverHandle", drill::art::MakeLeverHandle()},
        {"ShaftSegment", drill::art::MakeShaftSegment()},
        {"EarthCylinder", drill::art::MakeEarthCylinder()},
        {"Road", drill::art::MakeRoad()},
        {"Compact", drill::art::MakeCar(CarKind::Compact)},
        {"Pickup", drill::art::MakeCar(CarKind::Pickup)},
    };
    // Flattens each head into its mount and moving parts, so that a failure names the part. The
    // parts stay in their own space without their position, which is enough because moving a
    // closed mesh does not change its volume.
    for (DrillHeadKind kind : {DrillHeadKind::Standart, DrillHeadKind::Machine, DrillHeadKind::Custom}) {
        drill::art::DrillHeadArt head = drill::art::MakeDrillHead(kind);
        const std::string prefix = drill::art::DrillHeadKindName(kind);
        all.push_back({prefix + ".mount", head.mount});
        for (const auto* parts : {&head.rotating, &head.wheelsY, &head.wheelsX}) {
            for (const auto& part : *parts) {
                all.push_back({prefix + "." + part.name, part.art});
            }
        }
    }
    return all;
}

TEST(ArtMeshes, SolidsAreWellFormedClosedAndFaceOutward) {
    for (const NamedArt& a : SolidArt()) {
        SCOPED_TRACE(a.name);
        // An ASSERT ends the whole test and not just this turn, so solids later in the list go
        // unchecked after it fires.
        ASSERT_TRUE(a.art.mesh);
        const engine::Mesh& mesh = *a.art.mesh;
        const auto problems = art_test::Problems(mesh);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        // Surfaces pair with submeshes by index, so a count that differs would leave a submesh
        // without a surface.
        ASSERT_EQ(static_cast<int>(a.art.surfaces.size()), mesh.SubMeshCount());
        for (int s = 0; s < mesh.SubMeshCount(); ++s) {
            // An empty submesh encloses nothing, and its volume of 0 would fail the check for a
            // positive one.
            if (mesh.GetTriangles(s).empty()) {
                continue;
            }
            // Checked per submesh and not over the whole mesh, where a large correct part could
            // hide a small one that is inside out.
            EXPECT_TRUE(art_test::IsClosed(mesh, s)) << "submesh " << s << " has holes";
            EXPECT_GT(art_test::SignedVolume(mesh, s), 0.0) << "submesh " << s << " is inside out";
        }
        // Vertex colours carry shading only: never brighter than the material, never black.
        for (const engine::Color& c : mesh.Colors()) {
            // Looks at the brightest channel, so a strongly tinted colour passes as long as one
            // channel is above 0.2.
            ASSERT_LE(std::max({c.r, c.g, c.b}), 1.0f);
            ASSERT_GT(std::max({c.r, c.g, c.b}), 0.2f);
        }
    }
}

// Box around the whole assembled head. Part bounds are in the part's own space, so each is moved
// by the part's position first; the mount is taken where it is. No rotation is applied, so this is
// the head at rest.
Bounds HeadBounds(const drill::art::DrillHeadArt& head) {
    Bounds b = head.mount.mesh->GetBounds();
    for (const auto* parts : {&head.rotating, &head.wheelsY, &head.wheelsX}) {
        for (const auto& part : *parts) {
            Bounds placed = part.art.mesh->GetBounds();
            placed.center += part.position;
            b.Encapsulate(placed);
        }
    }
    return b;
}

TEST(DrillHeads, EachKindHasItsMovingPartsAndTheHeadsLookDifferent) {
    struct Expect {
        DrillHeadKind kind;
        std::size_t rotating, wheelsY, wheelsX;
    };
    // The columns are the counts of rotating parts, wheels about Y and wheels about X. They are
    // exact, so giving a head another moving part means changing its row.
    const Expect expects[] = {{DrillHeadKind::Standart, 1, 0, 0},
                              {DrillHeadKind::Machine, 3, 0, 0},
                              {DrillHeadKind::Custom, 1, 2, 1}};
    std::vector<Bounds> bounds;
    std::vector<int> vertexCounts;
    for (const Expect& e : expects) {
        const drill::art::DrillHeadArt head = drill::art::MakeDrillHead(e.kind);
        SCOPED_TRACE(drill::art::DrillHeadKindName(e.kind));
        EXPECT_EQ(head.kind, e.kind);
        EXPECT_EQ(head.rotating.size(), e.rotating);
        EXPECT_EQ(head.wheelsY.size(), e.wheelsY);
        EXPECT_EQ(head.wheelsX.size(), e.wheelsX);
        const Bounds b = HeadBounds(head);
        // Heads reach forward (toward -Z) from the front plate and never back into the rig.
        EXPECT_LT(b.Min().z, -1.5f);
        EXPECT_LE(b.Max().z, 0.05f);
        bounds.push_back(b);
        // Adds up the vertices of the mount and its parts, as a second sign that two heads are not
        // the same model.
        int vertices = head.mount.mesh->VertexCount();
        for (const auto* parts : {&head.rotating, &head.wheelsY, &head.wheelsX}) {
            for (const auto& part : *parts) {
                vertices += part.art.mesh->VertexCount();
            }
        }
        vertexCounts.push_back(vertices);
    }
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        // Starting at i + 1 visits each pair once: 0-1, 0-2 and 1-2. A difference above 0.3 along
        // a single axis is enough, so sizes that differ by (0.1, 0.4, 0) pass.
        for (std::size_t j = i + 1; j < bounds.size(); ++j) {
            const Vector3 d = bounds[i].Size() - bounds[j].Size();
            EXPECT_GT(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 0.3f)
                << "heads " << i << " and " << j << " have nearly the same silhouette";
            EXPECT_NE(vertexCounts[i], vertexCounts[j]);
        }
    }
}

// A part that turns about a local axis must be centred on that axis, or it wobbles as it spins.
TEST(DrillHeads, MovingPartsAreCentredOnTheAxisTheyTurnAbout) {
    // Takes away the part of the centre that lies along the axis and measures what is left. A
    // centre at (0.01, 0, -2) turning about Z leaves (0.01, 0, 0), so 0.01, which is within the
    // limit. The axis must have unit length for this to hold.
    auto offAxis = [](const Bounds& b, Vector3 axis) {
        const Vector3 c = b.center;
        const Vector3 across = c - axis * Vector3::Dot(c, axis);
        return across.Magnitude();
    };
    for (DrillHeadKind kind : {DrillHeadKind::Standart, DrillHeadKind::Machine, DrillHeadKind::Custom}) {
        const drill::art::DrillHeadArt head = drill::art::MakeDrillHead(kind);
        // The Machine head's rotating parts turn about X, those of the other two heads about Z.
        // Code that spins them has to make the same distinction.
        const Vector3 rotatingAxis = kind == DrillHeadKind::Machine ? Vector3::Right() : Vector3::Forward();
        for (const auto& part : head.rotating) {
            EXPECT_LT(offAxis(part.art.mesh->GetBounds(), rotatingAxis), 0.03f) << part.name;
        }
        for (const auto& part : head.wheelsY) {
            EXPECT_LT(offAxis(part.art.mesh->GetBounds(), Vector3::Up()), 0.03f) << part.name;
        }
        for (const auto& part : head.wheelsX) {
            EXPECT_LT(offAxis(part.art.mesh->GetBounds(), Vector3::Right()), 0.03f) << part.name;
        }
    }
}

TEST(ShaftSegment, SpansItsLengthWithPlainCircularEndsAndAWallFacingTheAxis) {
    drill::art::ShaftOptions options;
    // The segment starts at z = 0 and runs toward -Z, so this length puts its far end at -12. The
    // outer radius is 4 + 1 = 5, which the bounds show along X.
    options.length = 12.0f;
    options.innerRadius = 4.0f;
    options.wall = 1.0f;
    const ArtMesh art = drill::art::MakeShaftSegment(options);
    const engine::Mesh& mesh = *art.mesh;
    EXPECT_NEAR(mesh.GetBounds().Max().z, 0.0f, 1e-4f);
    EXPECT_NEAR(mesh.GetBounds().Min().z, -12.0f, 1e-4f);
    EXPECT_NEAR(mesh.GetBounds().Max().x, 5.0f, 0.01f);
    int innerFacing = 0;
    int endRing = 0;
    for (std::size_t i = 0; i < mesh.Vertices().size(); ++i) {
        const Vector3 p = mesh.Vertices()[i];
        const Vector3 n = mesh.Normals()[i];
        const float r = std::hypot(p.x, p.y);
        // Picks the inner wall: a small n.z rules out the flat ends, and 4.5, halfway between the
        // radii 4 and 5, rules out the outer side.
        const bool wall = std::fabs(n.z) < 0.5f && r < 4.5f;
        if (!wall) {
            continue;
        }
        // The rib and lamps sit inside the wall near the start; the rock wall is everything else.
        if (p.z < -1.0f) {
            EXPECT_LT(n.x * p.x + n.y * p.y, 0.0f) << "rock wall faces away from the axis at " << i;
            ++innerFacing;
        }
        // At both ends the bumps have to fade to the exact inner radius, so that segments laid end
        // to end meet without a step.
        if (std::fabs(p.z) < 1e-4f || std::fabs(p.z + 12.0f) < 1e-4f) {
            EXPECT_NEAR(r, 4.0f, 1e-3f) << "segment end is not a plain circle at " << i;
            ++endRing;
        }
    }
    // Guards against a loop that matched nothing. The end count asks for at least one vertex per
    // segment on each of the two ends.
    EXPECT_GT(innerFacing, 100);
    EXPECT_GE(endRing, 2 * options.segments);
    // The bumps make the wall rough between the ends.
    float rough = 0;
    // Looks at the middle stretch, z from -8 to -4, clear of the plain ends, and keeps the largest
    // departure from radius 4.
    for (const Vector3& p : mesh.Vertices()) {
        if (p.z < -4 && p.z > -8 && std::hypot(p.x, p.y) < 4.5f) {
            rough = std::max(rough, std::fabs(std::hypot(p.x, p.y) - 4.0f));
        }
    }
    EXPECT_GT(rough, 0.05f);
}

// The face the head cuts: it closes the bore's whole cross-section facing the rig, and round the bit it
// is a heap with a pit in it, wherever the bit sits (one too far out is brought inside the face).
TEST(RockFace, ClosesTheBoreFacingTheRigWithAPitInAHeapAtTheBit) {
    struct Case {
        engine::Vector2 bit;
        engine::Vector2 expectedBit;
    };
    // The first two bits lie within the face and must stay where they are. The third, 9 below the
    // centre, is pulled back along the same direction to 4.32.
    for (const Case& c :
         {Case{{0, -3.05f}, {0, -3.05f}}, Case{{1, 0.5f}, {1, 0.5f}}, Case{{0, -9}, {0, -4.32f}}}) {
        // The Y value alone is enough to tell the three cases apart.
        SCOPED_TRACE(c.bit.y);
        drill::art::RockFaceOptions options;
        options.bit = c.bit;
        const ArtMesh art = drill::art::MakeRockFace(options);
        ASSERT_TRUE(art.mesh);
        const auto problems = art_test::Problems(*art.mesh);
        EXPECT_TRUE(problems.empty()) << problems.front();
        ASSERT_EQ(art.surfaces, std::vector<Surface>{Surface::Earth});
        const Bounds b = art.mesh->GetBounds();
        EXPECT_NEAR(b.Size().x, 2 * options.radius, 0.05f);
        EXPECT_NEAR(b.Size().y, 2 * options.radius, 0.05f);
        // The rig is on the +Z side. A limit of 0.2 lets the heap slope steeply, up to about 78
        // degrees from +Z, but no normal may turn sideways or away.
        for (const Vector3& n : art.mesh->Normals()) {
            ASSERT_GT(n.z, 0.2f) << "every part of the face looks toward the rig";
        }
        for (const engine::Color& col : art.mesh->Colors()) {
            ASSERT_LE(std::max({col.r, col.g, col.b}), 1.0f);
            ASSERT_GT(std::max({col.r, col.g, col.b}), 0.2f);
        }
        // The pit is the first vertex, at the bit.
        const Vector3 pit = art.mesh->Vertices()[0];
        EXPECT_NEAR(pit.x, c.expectedBit.x, 0.01f);
        EXPECT_NEAR(pit.y, c.expectedBit.y, 0.01f);
        // Heights are sampled with the corrected bit, so the result does not depend on how
        // RockFaceHeight treats one outside the face.
        drill::art::RockFaceOptions placed = options;
        placed.bit = c.expectedBit;
        const auto h = [&](float dx) {
            return drill::art::RockFaceHeight(placed, c.expectedBit.x + dx, c.expectedBit.y);
        };
        // Three samples along X trace the profile: the pit at 0, the heap at 0.8 and the open face
        // at 3. The heap must rise at least 0.3 above the pit and 0.5 above the face.
        EXPECT_LT(h(0.0f), h(0.8f) - 0.3f) << "the pit is sunk in the heap";
        EXPECT_GT(h(0.8f), h(3.0f) + 0.5f) << "the heap stands out of the face";
    }
}

TEST(EarthCylinder, MatchesTheUnitCylinderAndWrapsUOnItsSeam) {
    // Both cylinders use 32 segments, so their bounds can be compared closely. Equal size and
    // centre mean that one can replace the other without a change to the object's transform.
    const ArtMesh art = drill::art::MakeEarthCylinder(32);
    const auto primitive = engine::MeshPrimitives::Cylinder(0.5f, 1.0f, 32, true);
    EXPECT_TRUE(Vector3::Near(art.mesh->GetBounds().Size(), primitive->GetBounds().Size(), 1e-3f));
    EXPECT_TRUE(Vector3::Near(art.mesh->GetBounds().center, primitive->GetBounds().center, 1e-3f));
    ASSERT_EQ(art.surfaces, std::vector<Surface>{Surface::Earth});
    // Every vertex at u = 0 has a twin at the same place with u = 1, so the scroll has no seam.
    const auto& p = art.mesh->Vertices();
    const auto& uv = art.mesh->UvChannel(0);
    int seams = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // U is compared exactly, as the seam has to sit at 0 and 1 themselves: with a repeating
        // texture those two read the same texels, and any other pair would show a jump.
        if (uv[i].x != 0.0f) {
            continue;
        }
        bool twin = false;
        for (std::size_t j = 0; j < p.size() && !twin; ++j) {
            // Tries each vertex against the others until a twin turns up, which is quadratic but
            // fine for a mesh this small.
            twin = uv[j].x == 1.0f && Vector3::Near(p[i], p[j], 1e-4f);
        }
        EXPECT_TRUE(twin) << i;
        ++seams;
    }
    // Without this, a mesh with no vertex at U = 0 would pass with nothing checked.
    EXPECT_GT(seams, 0);
}

TEST(Cars, DriveAlongPlusZOnTheGroundAndThePickupIsTheBiggerOne) {
    const ArtMesh compact = drill::art::MakeCar(CarKind::Compact);
    const ArtMesh pickup = drill::art::MakeCar(CarKind::Pickup);
    for (const ArtMesh* car : {&compact, &pickup}) {
        const engine::Mesh& mesh = *car->mesh;
        // The paint has to be the first surface, since the kit recolours a car by changing
        // material 0.
        EXPECT_EQ(car->surfaces.front(), Surface::CarPaint);
        EXPECT_NEAR(mesh.GetBounds().Min().y, 0.0f, 1e-3f) << mesh.name << " floats or sinks";
        // Headlights (the lamp submesh) at the front end, +Z.
        const auto lamp = static_cast<int>(
            std::find(car->surfaces.begin(), car->surfaces.end(), Surface::Lamp) - car->surfaces.begin());
        // If a car has no lamp surface, find returns the end and the index equals the number of
        // surfaces, which is one past the last submesh. The ASSERT stops there, before
        // GetTriangles is given a bad index.
        ASSERT_LT(lamp, mesh.SubMeshCount());
        // Each lamp vertex must lie within 0.2 of the front, so lights at the back cannot use the
        // Lamp surface.
        for (int i : mesh.GetTriangles(lamp)) {
            EXPECT_GT(mesh.Vertices()[static_cast<std::size_t>(i)].z, mesh.GetBounds().Max().z - 0.2f)
                << mesh.name;
        }
        // Long along Z, as the launcher drives them.
        EXPECT_GT(mesh.GetBounds().Size().z, 1.8f * mesh.GetBounds().Size().x) << mesh.name;
    }
    // The pickup has to be larger along each axis separately; a greater length alone is not
    // enough.
    const Vector3 small = compact.mesh->GetBounds().Size();
    const Vector3 big = pickup.mesh->GetBounds().Size();
    EXPECT_GT(big.x, small.x);
    EXPECT_GT(big.y, small.y);
    EXPECT_GT(big.z, small.z);
}

TEST(OpenSurfaces, GroundFacesUpAndTheSkyDomeFacesItsCentre) {
    // The first two arguments are the size along X and Z. The ground is a flat sheet, so its
    // height is 0.
    const ArtMesh ground = drill::art::MakeGround(40, 20, 3);
    EXPECT_TRUE(art_test::Problems(*ground.mesh).empty());
    EXPECT_TRUE(Vector3::Near(ground.mesh->GetBounds().Size(), {40, 0, 20}, 1e-3f));
    for (const Vector3& n : ground.mesh->Normals()) {
        EXPECT_TRUE(Vector3::Near(n, Vector3::Up(), 1e-4f));
    }

    const ArtMesh sky = drill::art::MakeSkyDome(100, 24);
    const engine::Mesh& mesh = *sky.mesh;
    const auto problems = art_test::Problems(mesh);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The dome is centred on the origin, so a vertex's position is also its direction outward. A
    // negative dot product means that the normal looks back at the viewer inside.
    for (std::size_t i = 0; i < mesh.Vertices().size(); ++i) {
        EXPECT_LT(Vector3::Dot(mesh.Normals()[i], mesh.Vertices()[i]), 0.0f) << i;
    }
    // Zenith blue over a lighter, warmer horizon.
    engine::Color top, horizon;
    // Both start far out of range so that the first vertex replaces them. The loop then keeps the
    // highest vertex and the one nearest to y = 0 from either side, the first found on a tie.
    float topY = -1e9f, horizonY = 1e9f;
    for (std::size_t i = 0; i < mesh.Vertices().size(); ++i) {
        const float y = mesh.Vertices()[i].y;
        if (y > topY) {
            topY = y;
            top = mesh.Colors()[i];
        }
        if (std::fabs(y) < std::fabs(horizonY)) {
            horizonY = y;
            horizon = mesh.Colors()[i];
        }
    }
    // Compares channels and not exact colours, so the palette can be tuned as long as the top
    // stays bluish and the horizon has more red than the top.
    EXPECT_GT(top.b, top.r);
    EXPECT_GT(horizon.r, top.r);
    EXPECT_LT(mesh.GetBounds().Min().y, 0.0f) << "no skirt below the horizon";
}

}  // namespace
