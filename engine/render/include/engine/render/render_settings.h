#pragma once
// Scene-wide render settings: ambient light, skybox and fog, and the shadow quality setting.

#include <engine/math.h>

#include <memory>

namespace engine {

class Material;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// Values the renderer reads every frame; a scene's setup writes them. One per world:
// RenderWorld::Of(scenes).Settings().
struct RenderSettings {
    Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    float ambientIntensity = 1.0f;
    std::shared_ptr<Material> skybox;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
};

// Rendering quality values (the part of the quality settings a renderer needs); one per world:
// RenderWorld::Of(scenes).Quality().
struct QualitySettings {
    float shadowDistance = 40.0f;
};

}  // namespace engine
