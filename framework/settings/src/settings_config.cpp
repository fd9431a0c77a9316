#include <fw/settings/settings_config.h>

#include <engine/json/asset_reader.h>

namespace fw::settings {

SettingsSO SettingsSO::FromJson(std::string_view text, std::string_view source) {
    SettingsSO asset = engine::json::ReadAsset<SettingsSO>(text, source);
    if (!asset.contactUsEmail_.empty() && asset.contactUsEmail_.find('@') == std::string::npos) {
        throw AssetError(std::string(source) + ": member \"contactUsEmail\": \"" + asset.contactUsEmail_ +
                         "\" is not an e-mail address");
    }
    return asset;
}

}  // namespace fw::settings
