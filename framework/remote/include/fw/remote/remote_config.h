#pragma once
// Remote configuration: tuning values of configuration records replaced from a remote-configuration
// endpoint without a new release.
//
// A record's remote members are its `RemoteFields`, named by their remote keys; ConfigAssets::ApplyRemote
// overlays them. At start the service applies the values activated at an earlier run (kept on disk in
// "RemoteConfig.json" in the data folder) and announces the update (fromServer false), before any fetch,
// so start-up never waits on the network. Then it fetches from the endpoint (a setting); a complete answer
// (2xx, a JSON object) is activated: kept on disk, applied, announced (fromServer true). A failed fetch
// (error status, transport failure, time-out, malformed body) is retried after a growing pause, never back
// to back, up to `requeryAttemptsCount` attempts; a fetch cancelled by shutdown is neither a success nor
// retried. A value that cannot be used is logged naming its key and leaves the previous value.
//
// Ownership and lifetime: borrows the assets service, the web client and the scheduler, which must outlive
// it. Threads: main thread only.

#include <engine/json/asset_reader.h>
#include <engine/json/config_assets.h>
#include <engine/json/value.h>
#include <engine/net/web_client.h>
#include <engine/signal.h>
#include <engine/tasks/cancellation.h>
#include <engine/tasks/task.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::remote {

inline constexpr const char* kGameAdsRemoteAsset = "Common/GameAdsRemoteSO";
inline constexpr const char* kRateUsRemoteAsset = "Common/RateUsSO";
inline constexpr const char* kRemoteConfigSettingsAsset = "framework/RemoteConfigSettings";
inline constexpr const char* kActivatedFile = "RemoteConfig.json";

struct GameAdsRemoteConfig {
    static constexpr std::string_view kTypeName = "Common.GameAdsRemoteConfig";
    std::string minimalAppVersion = "0.0.0";
    std::int32_t interTimeoutAfterInter = 30;
    std::int32_t interTimeoutAfterReward = 30;
    std::int32_t interTimeoutAfterOpenApp = 30;
    std::string interPlacements;
    std::int32_t interMinLevel = 0;
    bool interEnabled = false;
    std::string rewardedPlacements;
    bool rewardedEnabled = false;
    std::string bannerPlacements;
    std::int32_t bannerMinLevel = 0;
    bool bannerEnabled = false;

    template <class V>
    void RemoteFields(V& v) {
        v("minimal_app_version", minimalAppVersion);
        v("ad_inter_timeout", interTimeoutAfterInter);
        v("ad_reward_timeout", interTimeoutAfterReward);
        v("ad_interstitial_mintime", interTimeoutAfterOpenApp);
        v("ad_inter_placements", interPlacements);
        v("ad_interstitial_minlevel", interMinLevel);
        v("ad_inter_enabled", interEnabled);
        v("ad_rewarded_placements", rewardedPlacements);
        v("ad_rewarded_enabled", rewardedEnabled);
        v("ad_banner_placements", bannerPlacements);
        v("ad_banner_minlevel", bannerMinLevel);
        v("ad_banner_enabled", bannerEnabled);
    }
    template <class V>
    void Fields(V& v) {
        RemoteFields(v);
    }
    // Timeouts are not negative; the placement texts are lists ({"value":[...]}) or empty.
    void Validate(engine::json::AssetIssues& issues) const;
};

struct RateUsRemoteConfig {
    static constexpr std::string_view kTypeName = "Common.RateUsRemoteConfig";
    std::int32_t rateUsFirstShow = 3;
    std::int32_t rateUsFrequency = 5;

    template <class V>
    void RemoteFields(V& v) {
        v("rateus_firstshow", rateUsFirstShow);
        v("rateus_frequency", rateUsFrequency);
    }
    template <class V>
    void Fields(V& v) {
        RemoteFields(v);
    }
};

struct RemoteConfigSettings {
    static constexpr std::string_view kTypeName = "Common.RemoteConfigSettings";
    // https://<host>/remote-config (http only to this machine); empty: no fetch, stored values only.
    std::string endpoint;
    std::string caFile;
    double requestTimeoutSeconds = 10.0;
    std::int32_t requeryAttemptsCount = 3;
    // The pause after failed attempt n (from 0) is coefficient^n seconds.
    std::int32_t exponentialBackoffCoefficient = 2;

    template <class V>
    void Fields(V& v) {
        v("endpoint", endpoint);
        v("caFile", caFile);
        v("requestTimeoutSeconds", requestTimeoutSeconds);
        v("requeryAttemptsCount", requeryAttemptsCount);
        v("exponentialBackoffCoefficient", exponentialBackoffCoefficient);
    }
    void Validate(engine::json::AssetIssues& issues) const;
};

class RemoteConfigService {
  public:
    // `records` are the asset names whose remote members the values overlay. `dataDir` holds the
    // activated values (empty: nothing kept).
    RemoteConfigService(engine::json::ConfigAssets& assets, engine::net::WebClient& client,
                        engine::MainThreadScheduler& scheduler, RemoteConfigSettings settings,
                        std::filesystem::path dataDir, std::vector<std::string> records);
    ~RemoteConfigService();
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    // Applies the stored values, then starts fetching. Once.
    void Start();
    // Ends a fetch in flight (not a success) and any further attempt.
    void Stop();

    // Raised after every applied update with whether it came from the server. A handler connected after
    // an update is not called for it: it reads the records, which already carry the values.
    engine::Sink<bool> OnUpdated() { return updated_; }

    bool IsUpdateFinished() const { return updateFinished_; }
    bool FromServer() const { return fromServer_; }
    int Attempts() const { return attempts_; }
    bool Fetching() const { return fetch_.has_value() && !fetch_->IsDone(); }

    // Overlays a values object on every record; the problems are logged, naming the keys.
    void Apply(const engine::json::Value& values, bool fromServer);

  private:
    engine::Task<void> FetchLoop(engine::CancellationToken token);

    engine::json::ConfigAssets& assets_;
    engine::net::WebClient& client_;
    engine::MainThreadScheduler& scheduler_;
    RemoteConfigSettings settings_;
    std::filesystem::path dataDir_;
    std::vector<std::string> records_;
    engine::CancellationSource stop_;
    engine::net::WebRequest request_;
    std::optional<engine::Task<void>> fetch_;
    bool started_ = false;
    bool updateFinished_ = false;
    bool fromServer_ = false;
    int attempts_ = 0;
    engine::Signal<bool> updated_;
};

}  // namespace fw::remote
