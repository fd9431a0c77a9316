/*
 * Reads the two input settings assets directly from a folder; the requested type picks the file
 * name, and an unreadable file throws an AssetError that starts with its path.
 */
#include <fw/input/movement.h>
#include <fw/input/player_input_settings.h>

#include <engine/json/asset_reader.h>
#include <engine/services/file_io.h>

#include <string>

namespace fw::input {

namespace {

template <class T>
T ReadAssetFile(const std::filesystem::path& assetsDir) {
    // Uses kResourceName, not kAssetName, so assetsDir must be the folder that directly holds
    // PlayerInputSettings.json or MovementSettings.json.
    const std::filesystem::path path = assetsDir / (std::string(T::kResourceName) + ".json");
    engine::ReadResult read = engine::ReadFile(path);
    if (!read.ok) {
        throw engine::json::AssetError(path.string() + ": " +
                                       (read.missing ? "the asset file is missing" : read.error));
    }
    return engine::json::ReadAsset<T>(read.bytes, path.string());
}

}  // namespace

PlayerInputSettings LoadPlayerInputSettings(const std::filesystem::path& assetsDir) {
    return ReadAssetFile<PlayerInputSettings>(assetsDir);
}

MovementSettings LoadMovementSettings(const std::filesystem::path& assetsDir) {
    return ReadAssetFile<MovementSettings>(assetsDir);
}

}  // namespace fw::input
