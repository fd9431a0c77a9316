#pragma once
// Scene-wide render settings: ambient light, skybox and fog, and the shadow quality setting.

#include <engine/math.h>

#include <memory>

namespace engine {

class Material;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// Process-wide values the renderer reads every frame; a scene's setup writes them. Reset() restores the
// defaults (scene teardown, tests).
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

    static RenderSettings& Current();
    static void Reset();
};

// Rendering quality values (the part of the quality settings a renderer needs).
struct QualitySettings {
    float shadowDistance = 40.0f;

    static QualitySettings& Current();
    static void Reset();
};

}  // namespace engine
