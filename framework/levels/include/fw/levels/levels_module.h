#pragma once
// The "levels" module: level progress, the reward check at start and the "framework/LevelReward" asset.
// Comes after "data" (it registers a record) and "profile" (the reward goes to the wallet).

#include <engine/di/module.h>

namespace fw::levels {

inline constexpr const char* kLevelRewardAsset = "framework/LevelReward";

engine::di::Module MakeModule();

}  // namespace fw::levels
