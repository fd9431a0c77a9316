#pragma once
// The game's configuration assets: the designer values of the game scene, one JSON file each under
// assets/, loaded and validated at start.
//
//   CoreGameplayConfigs.json  MoverConfig (SpeedCoeff, Distance) and LevelHolderConfig (OffsetZ)
//   DrillRig.json             the rig's drill heads (Kind, Name, RotateCoeff), animation multipliers,
//                             start position, earth particle systems
//   LevelLayout.json          ground segments: count, spacing, Z of the first one
//   CarLauncher.json          road ends, launch delays, the two car templates
//   RunWindows.json           lever angles, speed slider range, win window fade
//
// They are read through the project's configuration-asset service (engine::json::ConfigAssets) like every
// other module's: every member is required and unknown members are refused, so a typo cannot pass as a
// default; a problem throws engine::json::AssetError naming the file, the member and the reason.
// Ownership: plain values; the game scene keeps one GameConfig (shared) for its whole life.

#include <drill/drill_model.h>

#include <engine/di/module.h>
#include <engine/json/config_assets.h>
#include <engine/math.h>

#include <filesystem>
#include <string>
#include <vector>

namespace drill {

enum class DrillKind : std::uint8_t { Standart, Machine, Custom };

struct DrillHeadConfig {
    DrillKind kind = DrillKind::Standart;
    std::string name;
    float rotateCoeff = 360.0f;
};

struct RigConfig {
    std::vector<DrillHeadConfig> heads;
    float arcSpeedMultiplyer = 2.0f;
    float earthSpeedMultiplyer = 2.0f;
    engine::Vector3 startPosition{};
    int earthParticleSystems = 2;
};

struct LevelLayoutConfig {
    int segmentCount = 3;
    float segmentSpacing = 20.0f;
    float firstSegmentZ = 0.0f;
};

struct CarTemplateConfig {
    std::string name;
    float speed = 20.0f;
    engine::Vector3 size{1, 1, 1};
};

struct CarLauncherConfig {
    engine::Vector3 left{};
    engine::Vector3 right{};
    float minTimeCreate = 2.0f;
    float maxTimeCreate = 5.0f;
    std::vector<CarTemplateConfig> cars;
};

struct RunWindowsConfig {
    float leverMinAngle = -45.0f;
    float leverMaxAngle = 45.0f;
    float speedMinValue = 0.0f;
    float speedMaxValue = 1.0f;
    float winFadeTime = 0.5f;
    float winFadeDelay = 0.25f;
};

struct GameConfig {
    CoreGameplayConfigs core;
    RigConfig rig;
    LevelLayoutConfig layout;
    CarLauncherConfig carLauncher;
    RunWindowsConfig windows;
};

// The folder the build knows the assets in (the source tree's assets/).
std::filesystem::path DefaultAssetsDir();

// The five assets as the game's module declares them, and the check that spans two of them.
std::vector<engine::di::AssetUse> GameAssetUses();
void CheckGameAssets(engine::json::ConfigAssets& assets);

// The game's values from the service (loading what is not loaded yet); throws engine::json::AssetError
// naming the file, the member and the reason.
GameConfig LoadGameConfig(engine::json::ConfigAssets& assets);
// The same from a folder of assets, for tools and tests.
GameConfig LoadGameConfig(const std::filesystem::path& assetsDir);

}  // namespace drill
