/*
 * Parses settings text into a SettingsSO through the engine's JSON asset reader, passing source
 * along.
 */
#include <fw/settings/settings_config.h>

#include <engine/json/asset_reader.h>

namespace fw::settings {

SettingsSO SettingsSO::FromJson(std::string_view text, std::string_view source) {
    return engine::json::ReadAsset<SettingsSO>(text, source);
}

}  // namespace fw::settings
