/*
 * Reads placement lists from their JSON text and answers whether a placement is on one.
 * ParsePlacements runs Parse over the record's three texts and must run again after a text
 * changes, because HasPlacement looks only at the parsed names.
 */
#include <fw/ads/ads_config.h>

#include <engine/json/value.h>
#include <engine/log.h>

#include <algorithm>

namespace fw::ads {

bool AdPlacements::HasPlacement(std::string_view placement) const {
    return std::find(value.begin(), value.end(), placement) != value.end();
}

bool AdPlacements::Parse(std::string_view text, AdPlacements& out, std::string& error) {
    if (text.empty()) {
        out.value.clear();
        return true;
    }
    engine::json::ParseResult parsed = engine::json::Parse(text);
    if (!parsed) {
        error = parsed.error;
        return false;
    }
    const engine::json::Value* list = parsed.value.Find("value");
    if (list == nullptr || !list->IsArray()) {
        error = "expected an object with an array \"value\"";
        return false;
    }
    // Names gather in a local list first: in {"value":["a",3]} the 3 fails the parse after "a" was
    // read, and `out` must still hold its old names then.
    std::vector<std::string> names;
    for (const engine::json::Value& item : list->Items()) {
        if (item.GetKind() != engine::json::Kind::String) {
            error = "\"value\" holds something other than strings";
            return false;
        }
        names.push_back(item.GetText());
    }
    out.value = std::move(names);
    return true;
}

bool AdsConfig::ParsePlacements() {
    bool ok = true;
    const auto parse = [&ok](const char* field, const std::string& text, AdPlacements& out) {
        std::string error;
        if (!AdPlacements::Parse(text, out, error)) {
            // Parse leaves the list alone on failure, so names from an earlier text would stay in
            // force without this clear.
            out.value.clear();
            ok = false;
            engine::log::Error(std::string("AdsConfig ") + field + " is not a placement list: " + error);
        }
    };
    parse("rewardPlacements", rewardPlacements, RewardedPlacements);
    parse("interPlacements", interPlacements, InterPlacements);
    parse("bannerPlacements", bannerPlacements, BannerPlacements);
    return ok;
}

}  // namespace fw::ads
