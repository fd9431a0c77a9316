#pragma once
// The analytics settings asset ("framework/AnalyticsSettings"): the networks' keys and the collector's
// endpoint, the collector upload's batching and bounds, and the SDK stand-ins' behaviour switches (so a
// build or a test can make any one SDK throw at init, become ready late or never, or fail its checks).
//
// Keys and endpoints live only here, never in code, and are never written to the log: the checks below
// name the member, not its value. Empty keys are allowed; the network that needs one then fails its
// init, which is logged, and the others go on. A build overrides the asset by shipping its own assets
// folder.

#include <engine/json/asset_reader.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fw::analytics {

inline constexpr const char* kAnalyticsSettingsAsset = "framework/AnalyticsSettings";

struct CollectorSettings {
    static constexpr std::string_view kTypeName = "Core.Analytics.CollectorSettings";
    std::string endpoint;  // https://<host>/events (http only to a loopback host)
    std::string apiKey;
    std::int32_t batchSize = 50;
    double uploadIntervalSeconds = 10.0;
    std::int32_t maxQueuedEvents = 10000;
    double backoffBaseSeconds = 1.0;
    double backoffMaxSeconds = 300.0;
    double requestTimeoutSeconds = 10.0;
    // Extra CA bundle (PEM) for the collector's certificate; empty: the system store.
    std::string caFile;
    bool initThrows = false;

    template <class V>
    void Fields(V& v) {
        v("endpoint", endpoint);
        v("apiKey", apiKey);
        v("batchSize", batchSize);
        v("uploadIntervalSeconds", uploadIntervalSeconds);
        v("maxQueuedEvents", maxQueuedEvents);
        v("backoffBaseSeconds", backoffBaseSeconds);
        v("backoffMaxSeconds", backoffMaxSeconds);
        v("requestTimeoutSeconds", requestTimeoutSeconds);
        v("caFile", caFile);
        v("initThrows", initThrows);
    }
};

struct ReporterSettings {
    static constexpr std::string_view kTypeName = "Core.Analytics.ReporterSettings";
    std::string apiKey;
    bool activationThrows = false;
    bool failReports = false;

    template <class V>
    void Fields(V& v) {
        v("apiKey", apiKey);
        v("activationThrows", activationThrows);
        v("failReports", failReports);
    }
};

struct AttributionSettings {
    static constexpr std::string_view kTypeName = "Core.Analytics.AttributionSettings";
    std::string devKey;
    bool debug = false;  // the SDK's debug mode: on for development builds
    bool initThrows = false;

    template <class V>
    void Fields(V& v) {
        v("devKey", devKey);
        v("debug", debug);
        v("initThrows", initThrows);
    }
};

struct SocialSettings {
    static constexpr std::string_view kTypeName = "Core.Analytics.SocialSettings";
    bool initThrows = false;
    bool initFails = false;
    bool neverReady = false;
    double readyAfterSeconds = 0.0;

    template <class V>
    void Fields(V& v) {
        v("initThrows", initThrows);
        v("initFails", initFails);
        v("neverReady", neverReady);
        v("readyAfterSeconds", readyAfterSeconds);
    }
};

struct PlatformSettings {
    static constexpr std::string_view kTypeName = "Core.Analytics.PlatformSettings";
    // "Available", "UnavailableDisabled", "UnavailableMissing" or "UnavailableOther".
    std::string dependencyStatus = "Available";
    bool neverCompletes = false;
    std::int32_t completeAfterMs = 0;

    template <class V>
    void Fields(V& v) {
        v("dependencyStatus", dependencyStatus);
        v("neverCompletes", neverCompletes);
        v("completeAfterMs", completeAfterMs);
    }
};

class AnalyticsSettings {
  public:
    static constexpr std::string_view kTypeName = "Core.Analytics.AnalyticsSettings";

    // Events a waiting network keeps at most.
    std::int32_t bufferLimit = 1000;
    CollectorSettings collector;
    ReporterSettings reporter;
    AttributionSettings attribution;
    SocialSettings social;
    PlatformSettings platform;

    template <class V>
    void Fields(V& v) {
        v("bufferLimit", bufferLimit);
        v("collector", collector);
        v("reporter", reporter);
        v("attribution", attribution);
        v("social", social);
        v("platform", platform);
    }

    void Validate(engine::json::AssetIssues& issues) const;
};

}  // namespace fw::analytics
