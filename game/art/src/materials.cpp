/*
 * Creates the materials for the game's surfaces, soil layers and sky from palette colours, with a
 * texture where one is given. Most factories go through MakeLitMaterial or MakeUnlitMaterial,
 * which choose the shader and set the main colour, and then add only what differs. Nothing is
 * cached here: every call makes a new material, so sharing is up to the caller. A texture passed
 * in may have its wrap mode changed, which affects everyone else using it.
 */
#include <drill/art/materials.h>

namespace drill::art {

// Has no default case; a value outside the enum gives "Unknown". The strings are literals, so the
// pointer stays valid for the whole run.
const char* SurfaceName(Surface surface) {
    switch (surface) {
        case Surface::RigPaint:
            return "RigPaint";
        case Surface::RigAccent:
            return "RigAccent";
        case Surface::RigMetal:
            return "RigMetal";
        case Surface::DrillSteel:
            return "DrillSteel";
        case Surface::Glass:
            return "Glass";
        case Surface::Rubber:
            return "Rubber";
        case Surface::ContainerPaint:
            return "ContainerPaint";
        case Surface::Lamp:
            return "Lamp";
        case Surface::Rock:
            return "Rock";
        case Surface::Earth:
            return "Earth";
        case Surface::Grass:
            return "Grass";
        case Surface::Road:
            return "Road";
        case Surface::RoadMark:
            return "RoadMark";
        case Surface::CarPaint:
            return "CarPaint";
        case Surface::Sky:
            return "Sky";
    }
    return "Unknown";
}

std::shared_ptr<engine::Material> MakeLitMaterial(std::string name, engine::Color color) {
    auto m = engine::Material::Create(kLitShader, std::move(name));
    m->SetMainColor(color);
    return m;
}

std::shared_ptr<engine::Material> MakeUnlitMaterial(std::string name, engine::Color color) {
    auto m = engine::Material::Create(kUnlitShader, std::move(name));
    m->SetMainColor(color);
    return m;
}

std::shared_ptr<engine::Material> MakeRigPaintMaterial() {
    return MakeLitMaterial("RigPaint", palette::kRigPaint);
}
std::shared_ptr<engine::Material> MakeRigAccentMaterial() {
    return MakeLitMaterial("RigAccent", palette::kRigAccent);
}
std::shared_ptr<engine::Material> MakeRigMetalMaterial() {
    return MakeLitMaterial("RigMetal", palette::kRigMetal);
}
std::shared_ptr<engine::Material> MakeDrillSteelMaterial() {
    return MakeLitMaterial("DrillSteel", palette::kDrillSteel);
}
std::shared_ptr<engine::Material> MakeGlassMaterial() {
    return MakeLitMaterial("Glass", palette::kGlass);
}
std::shared_ptr<engine::Material> MakeRubberMaterial() {
    return MakeLitMaterial("Rubber", palette::kRubber);
}
std::shared_ptr<engine::Material> MakeContainerPaintMaterial() {
    return MakeLitMaterial("ContainerPaint", palette::kContainerPaint);
}
std::shared_ptr<engine::Material> MakeLampMaterial() {
    // Unlit, so the lamp shows its full palette colour even where no light reaches it.
    return MakeUnlitMaterial("Lamp", palette::kLamp);
}
std::shared_ptr<engine::Material> MakeGrassMaterial() {
    return MakeLitMaterial("Grass", palette::kGrass);
}
std::shared_ptr<engine::Material> MakeRoadMaterial() {
    return MakeLitMaterial("Road", palette::kRoad);
}
std::shared_ptr<engine::Material> MakeRoadMarkMaterial() {
    return MakeLitMaterial("RoadMark", palette::kRoadMark);
}

std::shared_ptr<engine::Material> MakeCarPaintMaterial(int index) {
    const int n = palette::kCarPaintCount;
    // Keeps the index inside kCarPaints for any int, negative ones too: -1 picks the last paint.
    // The name carries the wrapped index, so -1 and n - 1 produce the same name.
    const int wrapped = ((index % n) + n) % n;
    return MakeLitMaterial("CarPaint" + std::to_string(wrapped), palette::kCarPaints[wrapped]);
}

// Without a texture the material falls back to the flat rock colour and the tiles value has no
// effect.
std::shared_ptr<engine::Material> MakeRockMaterial(std::shared_ptr<engine::Texture2D> texture, float tiles) {
    // With a texture the colour lives in the pixels, so the tint stays white.
    auto m = MakeLitMaterial("Rock", texture ? engine::Color::White() : palette::kRock);
    if (texture) {
        m->SetMainTexture(std::move(texture));
        // Tiling has to come from this scale, because MeshBuilder clamps vertex UVs to 0..1: a
        // scale of 2 repeats the texture twice across that range.
        m->SetMainTextureScale({tiles, tiles});
    }
    return m;
}

engine::Color SoilColor(SoilLayer layer) {
    switch (layer) {
        case SoilLayer::TopSoil:
            return palette::kTopSoil;
        case SoilLayer::Clay:
            return palette::kClay;
        case SoilLayer::Sand:
            return palette::kSand;
        case SoilLayer::Loam:
            return palette::kLoam;
        case SoilLayer::DeepRock:
            return palette::kDeepRock;
    }
    // A value outside the enum gets the loam colour.
    return palette::kLoam;
}

// The layer must be one of the five listed: its number indexes kNames directly, without the
// fallback SoilColor has. The names therefore have to stay in the enum's order, starting at 0.
std::shared_ptr<engine::Material> MakeSoilMaterial(SoilLayer layer) {
    static constexpr const char* kNames[] = {"SoilTop", "SoilClay", "SoilSand", "SoilLoam", "SoilDeepRock"};
    return MakeLitMaterial(kNames[static_cast<int>(layer)], SoilColor(layer));
}

std::shared_ptr<engine::Material> MakeEarthMaterial(std::shared_ptr<engine::Texture2D> texture,
                                                    float tilesAround, float tilesAlong) {
    auto m = MakeLitMaterial("Earth", texture ? engine::Color::White() : palette::kLoam);
    if (texture) {
        // Has to come before the move below, which leaves the pointer empty.
        texture->wrapMode = engine::TextureWrapMode::Repeat;  // the scroll runs past 1 forever
        m->SetMainTexture(std::move(texture));
    }
    // Set even without a texture, so one assigned later already has the right tiling.
    m->SetMainTextureScale({tilesAround, tilesAlong});
    return m;
}

std::shared_ptr<engine::Material> MakeSkyDomeMaterial() {
    auto m = MakeUnlitMaterial("SkyDome", engine::Color::White());
    // Goes into the background queue so that the scene is drawn over the dome.
    m->SetRenderQueue(engine::render_queue::kBackground);
    return m;
}

std::shared_ptr<engine::Material> MakeSkyboxMaterial(std::shared_ptr<engine::Texture2D> gradient) {
    auto m = engine::Material::Create(kSkyboxShader, "Sky");
    // Both colours are set whether or not there is a gradient, so the material has sky colours
    // without one too.
    m->SetColor("_SkyTint", palette::kSkyTop);
    m->SetColor("_GroundColor", palette::kSkyHorizon);
    if (gradient) {
        // With repeat wrapping, bilinear filtering would blend the top row with the bottom one,
        // putting a line of glow at the zenith.
        gradient->wrapMode = engine::TextureWrapMode::Clamp;
        m->SetMainTexture(std::move(gradient));
    }
    m->SetRenderQueue(engine::render_queue::kBackground);
    return m;
}

}  // namespace drill::art
