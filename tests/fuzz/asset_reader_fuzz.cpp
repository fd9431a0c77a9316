// The strict asset reader over the framework's own assets: any bytes give the asset or an AssetError that
// names the file, and an accepted asset written back out is accepted again with the same values.
#include "fuzz_check.h"

#include <fw/levels/level_config.h>
#include <fw/settings/settings_config.h>

#include <engine/json/asset_reader.h>
#include <engine/json/serializer.h>
#include <engine/json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

template <class T>
void ReadBack(std::string_view text, std::string_view source) {
    std::string written;
    try {
        written = engine::json::Serialize(engine::json::ReadAsset<T>(text, source));
    } catch (const engine::json::AssetError& error) {
        drill_fuzz::Check(std::string_view(error.what()).starts_with(source),
                          "an asset error names the file");
        return;
    }
    try {
        drill_fuzz::Check(engine::json::Serialize(engine::json::ReadAsset<T>(written, source)) == written,
                          "an accepted asset reads back to the same values");
    } catch (const engine::json::AssetError&) {
        drill_fuzz::Check(false, "an accepted asset, written back out, is accepted again");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::json::ParseResult parsed = engine::json::Parse(text);
    drill_fuzz::Check(!parsed || text.find('\0') == std::string_view::npos, "no JSON text holds a NUL byte");
    ReadBack<fw::levels::LevelReward>(text, "framework/LevelReward.json");
    ReadBack<fw::settings::SettingsSO>(text, "framework/SettingsSO.json");
    return 0;
}
