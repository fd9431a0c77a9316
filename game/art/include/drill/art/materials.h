#pragma once
// Material makers for the game's surfaces. Every maker returns a new material the caller owns (shared);
// ArtKit keeps one of each for the whole scene.

#include <drill/art/palette.h>

#include <engine/render/material.h>
#include <engine/render/texture.h>

#include <memory>
#include <string>

namespace drill::art {

// What a submesh of an art mesh is made of; ArtKit turns each into a material.
enum class Surface {
    RigPaint,        // painted rig body (yellow)
    RigAccent,       // stripes and trims (orange)
    RigMetal,        // frame, chassis
    DrillSteel,      // cutting parts
    Glass,           // windows
    Rubber,          // tyres, tracks, grips
    ContainerPaint,  // the ore box
    Lamp,            // lights, drawn unlit so they glow
    Rock,            // shaft walls, ore
    Earth,           // the earth cylinder (scrolling "_MainTex")
    Grass,
    Road,
    RoadMark,
    CarPaint,  // resolved per car
    Sky,       // the sky dome, unlit with vertex colours
};

const char* SurfaceName(Surface surface);

// Shader names the desktop renderer understands: lit Lambert and unlit.
inline constexpr const char* kLitShader = "Standard";
inline constexpr const char* kUnlitShader = "Unlit/Color";
inline constexpr const char* kSkyboxShader = "Skybox/Gradient";

// A lit material with "_Color" set.
std::shared_ptr<engine::Material> MakeLitMaterial(std::string name, engine::Color color);
// An unlit material with "_Color" set.
std::shared_ptr<engine::Material> MakeUnlitMaterial(std::string name, engine::Color color);

std::shared_ptr<engine::Material> MakeRigPaintMaterial();
std::shared_ptr<engine::Material> MakeRigAccentMaterial();
std::shared_ptr<engine::Material> MakeRigMetalMaterial();
std::shared_ptr<engine::Material> MakeDrillSteelMaterial();
std::shared_ptr<engine::Material> MakeGlassMaterial();
std::shared_ptr<engine::Material> MakeRubberMaterial();
std::shared_ptr<engine::Material> MakeContainerPaintMaterial();
std::shared_ptr<engine::Material> MakeLampMaterial();
std::shared_ptr<engine::Material> MakeGrassMaterial();
std::shared_ptr<engine::Material> MakeRoadMaterial();
std::shared_ptr<engine::Material> MakeRoadMarkMaterial();
// Paint `index` of palette::kCarPaints (wrapping, so any index is a paint).
std::shared_ptr<engine::Material> MakeCarPaintMaterial(int index);
// Rock with an optional texture in "_MainTex" (the texture repeats `tiles` times each way).
std::shared_ptr<engine::Material> MakeRockMaterial(std::shared_ptr<engine::Texture2D> texture,
                                                   float tiles = 2.0f);

enum class SoilLayer { TopSoil, Clay, Sand, Loam, DeepRock };
// A plain soil colour, for props and particles that need a layer's look without the texture.
std::shared_ptr<engine::Material> MakeSoilMaterial(SoilLayer layer);
engine::Color SoilColor(SoilLayer layer);

// The earth cylinder: white "_Color" so the texture shows as painted, the texture in "_MainTex" repeated
// `tilesAround` times around the cylinder (U, the direction the scroll moves) and `tilesAlong` along it.
std::shared_ptr<engine::Material> MakeEarthMaterial(std::shared_ptr<engine::Texture2D> texture,
                                                    float tilesAround = 2.0f, float tilesAlong = 1.0f);

// The sky dome's material: unlit, white, in the background queue; the dome's vertex colours paint it.
std::shared_ptr<engine::Material> MakeSkyDomeMaterial();
// For engine::RenderSettings::skybox with a camera cleared to the skybox: "_SkyTint" (zenith),
// "_GroundColor" (horizon) and the gradient texture in "_MainTex".
std::shared_ptr<engine::Material> MakeSkyboxMaterial(std::shared_ptr<engine::Texture2D> gradient);

}  // namespace drill::art
