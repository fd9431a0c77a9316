#pragma once
// The rewarded-ad face the screens need: whether a rewarded ad can show at a placement, and showing one
// (true when the player earned the reward). The ads display service binds to it when it is in the
// project; until then the module binds InstantRewardedAds.
//
// Threads: main thread only.

#include <engine/tasks/task.h>

#include <string_view>

namespace fw::screens {

class IRewardedAds {
  public:
    virtual ~IRewardedAds() = default;
    virtual bool IsRewardedAvailable(std::string_view placement) const = 0;
    virtual engine::Task<bool> ShowRewardedAsync(std::string_view placement) = 0;
};

// Stand-in with no ad network: every placement has an ad, and watching it rewards at once.
class InstantRewardedAds final : public IRewardedAds {
  public:
    bool IsRewardedAvailable(std::string_view) const override { return true; }
    engine::Task<bool> ShowRewardedAsync(std::string_view) override { return engine::FromResult(true); }
};

}  // namespace fw::screens
