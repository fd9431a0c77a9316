#pragma once
// The game's procedural meshes. Each maker builds a new mesh and says which surface each of its submeshes
// is made of; ArtKit pairs the surfaces with materials and caches the results.
//
// Rig space: +Y up, the rig drills toward -Z. The mover's origin lies on the drill axis in the rig's front
// plate; the body extends toward +Z behind it and the drill heads toward -Z in front of it.

#include <drill/art/materials.h>

#include <engine/math.h>
#include <engine/render/mesh.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drill::art {

using engine::Vector3;

// A mesh and the surface of each of its submeshes (surfaces.size() == mesh->SubMeshCount()).
struct ArtMesh {
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<Surface> surfaces;
};

// ---- Rig (rig space) --------------------------------------------------------------------------------------

// Frame, deck, gearbox housing at the front plate (z 0..0.6), cabin and engine at the back (to z 3.8).
ArtMesh MakeRigBody();
// Open ore box with ribs and a heap of rock, origin at the centre of its floor; 2.0 × 1.1 × 1.2.
ArtMesh MakeContainer();
// Chassis with two crawler tracks, origin at the centre of its top face; hangs 1.0 below it.
ArtMesh MakeCart();
// Gantry arch with a pulley, feet at y 0 and x ±1.25, top at y ≈ 2.3; origin between the feet.
ArtMesh MakeArc();
// Lever for the speed control: base plate at the pivot (origin), handle along +Y, knob at y ≈ 1.05.
ArtMesh MakeLeverHandle();

// ---- Drill heads
// -------------------------------------------------------------------------------------------

enum class DrillHeadKind { Standart, Machine, Custom };
const char* DrillHeadKindName(DrillHeadKind kind);

// One moving part of a head: its mesh is modelled about its own pivot, to be placed at `position` in the
// head's object.
struct DrillPartArt {
    std::string name;
    ArtMesh art;
    Vector3 position;
};

// A drill head in head space (the head object's origin sits on the drill axis at the rig's front plate).
// `mount` is the static housing; the moving parts are modelled about the axis they turn on:
//   Standart: rotating = {"Bit"}, a spiral cone about its local Z;
//   Machine:  rotating = {"Cutter0".."Cutter2"}, toothed discs about their local X;
//   Custom:   rotating = {"Bit"} about Z, wheelsY = {"WheelY0", "WheelY1"} about Y, wheelsX = {"WheelX"}
//             about X.
struct DrillHeadArt {
    DrillHeadKind kind = DrillHeadKind::Standart;
    ArtMesh mount;
    std::vector<DrillPartArt> rotating;
    std::vector<DrillPartArt> wheelsY;
    std::vector<DrillPartArt> wheelsX;
};
DrillHeadArt MakeDrillHead(DrillHeadKind kind);

// ---- World
// --------------------------------------------------------------------------------------------------

struct ShaftOptions {
    float length = 20.0f;      // along -Z from z 0
    float innerRadius = 5.0f;  // the shaft's free radius
    float wall = 1.5f;         // wall thickness
    int segments = 40;         // around the axis
    std::uint32_t seed = 1;    // the wall's bumps
};
// One recyclable shaft section: a closed thick ring whose rocky inner wall faces the axis, with a steel
// support rib and four lamps near z 0. Both ends are plain circles, so sections line up end to end.
ArtMesh MakeShaftSegment(const ShaftOptions& options = {});

// A drop-in for the unit cylinder primitive (radius 0.5, height 1 along Y, centred): a thin closed tube,
// U once around on the inner and outer walls (seam duplicated) so a "_MainTex" scroll along U is seamless.
ArtMesh MakeEarthCylinder(int segments = 48);

// The rock face at the end of the bore, where the head cuts: a disc in the XY plane facing +Z (toward
// the rig), its rim curving back into the wall, a heap of broken rock round the bit with the pit the bit
// turns in and the rings it scores, lumpy all over. Vertex colours shade it; UVs map the strata flat
// (U up the face, one texture period every `strataPeriod`), so a scroll along U moves the layers up.
struct RockFaceOptions {
    float radius = 5.4f;             // past the bore's free radius, so the rim tucks into the wall
    engine::Vector2 bit{0, -3.05f};  // the bit's axis, from the face's centre
    float heapHeight = 1.15f;        // toward the rig
    float pitDepth = 0.55f;
    float strataPeriod = 3.6f;
    int rings = 14;
    int around = 48;
    std::uint32_t seed = 1;
};
// The face's height (toward +Z) at (x, y), as the mesh samples it.
float RockFaceHeight(const RockFaceOptions& options, float x, float y);
ArtMesh MakeRockFace(const RockFaceOptions& options = {});

// Grass field in the XZ plane facing +Y, centred, with a mottled colour (vertex colours).
ArtMesh MakeGround(float width = 80.0f, float depth = 80.0f, std::uint32_t seed = 1);
// Road along Z (length along Z, centred), a flat slab 0.05 thick on y 0, with edge lines and centre dashes.
ArtMesh MakeRoad(float length = 80.0f, float width = 6.0f);

enum class CarKind { Compact, Pickup };
const char* CarKindName(CarKind kind);
// Cars drive along +Z; origin on the ground under the car's centre. Compact ≈ 1.7 × 1.5 × 3.8, pickup
// ≈ 2.0 × 1.9 × 5.0. Submesh 0 is the paint.
ArtMesh MakeCar(CarKind kind);

// Hemisphere (plus a skirt below the horizon) seen from inside: normals face the centre, vertex colours
// run from the warm horizon to the zenith.
ArtMesh MakeSkyDome(float radius = 300.0f, int segments = 32);

}  // namespace drill::art
