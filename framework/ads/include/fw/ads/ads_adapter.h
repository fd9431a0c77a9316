/*
 * Splits an ad adapter into separate interstitial, rewarded, banner and data-sharing interfaces,
 * joined by IAdsAdapter, and supplies an inert implementation. Load and show calls return nothing,
 * so callers learn the outcome from the event sinks and can ask the readiness queries at any time.
 */
#pragma once
// The contract every mediation adapter implements, as the display service relies on it, and the
// adapter in place before a real one is installed.
//
// Events are raised on the main thread, never inside the call that caused them.

#include <engine/signal.h>

#include <string>

namespace fw::ads {

class IDataSharable {
  public:
    // Lets an adapter be deleted through this interface alone; the other interfaces do the same.
    virtual ~IDataSharable() = default;
    virtual void ShareData(bool status) = 0;
};

class IAdsInterstitial {
  public:
    virtual ~IAdsInterstitial() = default;
    virtual bool IsInterstitialReady() const = 0;
    // Returns no result: the ready event or the fail event, which carries a text, tells how it
    // went.
    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial() = 0;
    virtual engine::Sink<> InterstitialAdReadyEvent() = 0;
    virtual engine::Sink<> InterstitialAdOpenEvent() = 0;
    virtual engine::Sink<> InterstitialAdCloseEvent() = 0;
    virtual engine::Sink<std::string> InterstitialAdFailEvent() = 0;
};

class IAdsRewarded {
  public:
    virtual ~IAdsRewarded() = default;
    virtual bool IsRewardedReady() const = 0;
    virtual void LoadRewarded() = 0;
    virtual void ShowRewarded() = 0;
    // Carries a bool because availability can also be lost, whereas the interstitial event only
    // announces readiness.
    virtual engine::Sink<bool> RewardedVideoAvailabilityChangedEvent() = 0;
    virtual engine::Sink<> RewardedCloseEvent() = 0;
    virtual engine::Sink<std::string> RewardedFailEvent() = 0;
    // Separate from the close event, so a close alone does not say that the reward was earned. No
    // order between the two is promised here.
    virtual engine::Sink<> RewardedSuccessEvent() = 0;
};

class IAdsBanner {
  public:
    virtual ~IAdsBanner() = default;
    virtual bool IsBannerReady() const = 0;
    virtual void LoadBanner() = 0;
    virtual void ShowBanner() = 0;
    // Hiding is up to the caller: unlike the other formats, a banner has no close event.
    virtual void HideBanner() = 0;
    virtual engine::Sink<> BannerLoadSuccessEvent() = 0;
    virtual engine::Sink<std::string> BannerLoadFailEvent() = 0;
};

// The four bases share no common ancestor, so plain inheritance is enough and one adapter object
// can be passed as any of them.
class IAdsAdapter : public IAdsInterstitial, public IAdsRewarded, public IAdsBanner, public IDataSharable {
  public:
    // Subscribes to the SDK (once).
    virtual void Initialize() = 0;
    // Starts the SDK.
    virtual void RunAdapter() = 0;
    virtual bool IsAdapterInitialized() const = 0;
};

// Nothing is ever ready, every operation does nothing, no event is ever raised.
class DefaultAdsAdapter final : public IAdsAdapter {
  public:
    bool IsInterstitialReady() const override { return false; }
    void LoadInterstitial() override {}
    void ShowInterstitial() override {}
    // Returns a real sink, so callers can subscribe without a special case for the missing
    // adapter.
    engine::Sink<> InterstitialAdReadyEvent() override { return none_; }
    engine::Sink<> InterstitialAdOpenEvent() override { return none_; }
    engine::Sink<> InterstitialAdCloseEvent() override { return none_; }
    engine::Sink<std::string> InterstitialAdFailEvent() override { return noneText_; }
    bool IsRewardedReady() const override { return false; }
    void LoadRewarded() override {}
    void ShowRewarded() override {}
    engine::Sink<bool> RewardedVideoAvailabilityChangedEvent() override { return noneBool_; }
    engine::Sink<> RewardedCloseEvent() override { return none_; }
    engine::Sink<std::string> RewardedFailEvent() override { return noneText_; }
    engine::Sink<> RewardedSuccessEvent() override { return none_; }
    bool IsBannerReady() const override { return false; }
    void LoadBanner() override {}
    void ShowBanner() override {}
    void HideBanner() override {}
    engine::Sink<> BannerLoadSuccessEvent() override { return none_; }
    engine::Sink<std::string> BannerLoadFailEvent() override { return noneText_; }
    void ShareData(bool) override {}
    void Initialize() override {}
    void RunAdapter() override {}
    // Stays false even after Initialize and RunAdapter, so code waiting for true would wait until
    // another adapter is installed.
    bool IsAdapterInitialized() const override { return false; }

  private:
    // One signal per payload type serves several events because none is raised; an adapter that
    // raises events needs one for each, or subscribers to one would hear the others.
    engine::Signal<> none_;
    engine::Signal<std::string> noneText_;
    engine::Signal<bool> noneBool_;
};

}  // namespace fw::ads
