#pragma once
// Configuration assets of the level system are read with the engine's strict asset reader.

#include <engine/json/asset_reader.h>

namespace fw::levels {

using engine::json::AssetError;
using engine::json::AssetIssues;
using engine::json::ReadAsset;

}  // namespace fw::levels
