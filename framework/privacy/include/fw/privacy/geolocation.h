#pragma once
// IP geolocation for support messages: the player's country from a JSON service ("country",
// "countryCode") whose URL is a setting ("framework/GeolocationSettings").
//
// Two views of one lookup: GeolocationChecker (GetData, what the settings window's mail reads) and
// GeolocationManager (IGeoData, what the support messenger reads). Both share one request and one cached
// answer per run, so concurrent callers never send two requests, and both read it the same way: a 2xx
// answer of that shape is the data, anything else "n/a" for both members.
//
// Privacy: the lookup sends the player's address to an outside service, so it runs only once the player
// allows sharing analytics and support data; before that (or without it) the answer is "n/a" and nothing
// is sent. Without a network the answer is "n/a" at once and stays so for the run.
//
// Ownership: keeps references to its collaborators; they must outlive it.

#include <fw/privacy/consent_state.h>

#include <engine/core/application.h>
#include <engine/json/asset_reader.h>
#include <engine/net/web_client.h>
#include <engine/tasks/task.h>

#include <optional>
#include <string>
#include <string_view>

namespace fw::privacy {

struct GeoData {
    static constexpr std::string_view kTypeName = "Privacy.GeoData";
    std::string country = "n/a";
    std::string countryCode = "n/a";
    template <class V>
    void Fields(V& v) {
        v("country", country);
        v("countryCode", countryCode);
    }
};

class GeolocationSettings {
  public:
    static constexpr std::string_view kTypeName = "Privacy.GeolocationSettings";
    static constexpr std::string_view kAssetName = "framework/GeolocationSettings";
    std::string Url;
    double TimeoutSeconds = 5.0;
    template <class V>
    void Fields(V& v) {
        v("Url", Url);
        v("TimeoutSeconds", TimeoutSeconds);
    }
    void Validate(engine::json::AssetIssues& issues) const;
};

class IGeoData {
  public:
    virtual ~IGeoData() = default;
    virtual std::string Country() const = 0;
    virtual std::string CountryCode() const = 0;
};

class GeolocationChecker {
  public:
    static constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

    GeolocationChecker(engine::net::WebClient& client, engine::Application& app, ConsentState& consent,
                       const GeolocationSettings& settings);

    // The cached data, or a lookup (see above). Never fails.
    engine::Task<GeoData> GetData();
    // What is known now ("n/a" until a lookup succeeded).
    const GeoData& CurrentData() const { return currentData_ ? *currentData_ : unknown_; }
    // Requests sent so far.
    int RequestCount() const { return requests_; }

  private:
    engine::Task<void> Lookup();

    engine::net::WebClient& client_;
    engine::Application& app_;
    ConsentState& consent_;
    const GeolocationSettings& settings_;
    std::optional<GeoData> currentData_;
    GeoData unknown_;
    std::optional<engine::TaskCompletionSource<void>> pending_;
    std::optional<engine::Task<void>> lookup_;
    int requests_ = 0;
};

class GeolocationManager final : public IGeoData {
  public:
    explicit GeolocationManager(GeolocationChecker& checker) : checker_(checker) {}
    // Waits for the lookup; failures only leave "n/a".
    engine::Task<void> RequestGeoDataAsync();
    std::string Country() const override { return checker_.CurrentData().country; }
    std::string CountryCode() const override { return checker_.CurrentData().countryCode; }

  private:
    GeolocationChecker& checker_;
};

}  // namespace fw::privacy
