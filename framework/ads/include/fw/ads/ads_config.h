#pragma once
// The ads configuration record (`AdsConfig`) and its placement lists (`AdPlacements`).
//
// A placement list's text form is {"value":["main_screen", ...]}; an empty text is an empty list. A text
// that is not of that form leaves the list empty and is reported (ParsePlacements names the field), so a
// bad value can never fail whoever loads the record.

#include <engine/json/asset_reader.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::ads {

struct AdPlacements {
    std::vector<std::string> value;

    // Exact, case-sensitive.
    bool HasPlacement(std::string_view placement) const;
    // False (and `error` says why) when the text is not of the form above; `out` is then left as it was.
    static bool Parse(std::string_view text, AdPlacements& out, std::string& error);
};

struct AdsConfig {
    static constexpr std::string_view kTypeName = "Ads.Service.AdsConfig";

    bool isRewardedEnable = false;
    bool isInterEnabled = false;
    bool isBannerEnabled = false;
    double interTimeoutAfterInter = 0.0;
    double interTimeoutAfterReward = 0.0;
    double interTimeoutAfterOpenApp = 0.0;
    std::string rewardPlacements;
    std::string interPlacements;
    std::string bannerPlacements;
    std::vector<std::int32_t> interPerformSteps;

    // Parsed from the three texts by ParsePlacements, or assigned directly.
    AdPlacements RewardedPlacements;
    AdPlacements InterPlacements;
    AdPlacements BannerPlacements;

    // Parses the three texts; a text that cannot be read gives an empty list and one log line naming the
    // field. False when any could not be read.
    bool ParsePlacements();

    template <class V>
    void Fields(V& v) {
        v("isRewardedEnable", isRewardedEnable);
        v("isInterEnabled", isInterEnabled);
        v("isBannerEnabled", isBannerEnabled);
        v("interTimeoutAfterInter", interTimeoutAfterInter);
        v("interTimeoutAfterReward", interTimeoutAfterReward);
        v("interTimeoutAfterOpenApp", interTimeoutAfterOpenApp);
        v("rewardPlacements", rewardPlacements);
        v("interPlacements", interPlacements);
        v("bannerPlacements", bannerPlacements);
        v("interPerformSteps", interPerformSteps);
    }
};

}  // namespace fw::ads
