#pragma once
// A GameAnalytics whose events land in a list by name: for tests of what the level flow reports.

#include <fw/analytics/game_analytics.h>
#include <fw/data/data_container.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace test_support {

class RecordingSink final : public fw::analytics::IAnalyticsService {
  public:
    void Init() override {}
    std::string_view Name() const override { return "RecordingSink"; }
    void Track(std::string_view eventName, const fw::analytics::EventParameters&) override {
        events.emplace_back(eventName);
    }
    int Count(std::string_view name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), std::string(name)));
    }
    std::vector<std::string> events;
};

class AlwaysConsent final : public fw::analytics::IAnalyticsConsent {
  public:
    bool AnalyticsAllowed() const override { return true; }
    engine::Sink<bool> AnalyticsAllowedChanged() override { return changed_; }

  private:
    engine::Signal<bool> changed_;
};

class FixedClock final : public fw::analytics::IUtcClock {
  public:
    std::int64_t NowUnixMillis() const override { return 1'800'000'000'000; }
};

// GameAnalytics over the recording sink, with its save folder in a fresh temporary directory.
struct RecordedAnalytics {
    explicit RecordedAnalytics(const std::string& tag)
        : dataDir(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid()))),
          data(dataDir),
          analytics(sink, data, consent, nullptr, nullptr, clock) {}
    ~RecordedAnalytics() { std::filesystem::remove_all(dataDir); }

    std::filesystem::path dataDir;
    fw::data::DataContainer data;
    RecordingSink sink;
    AlwaysConsent consent;
    FixedClock clock;
    fw::analytics::GameAnalytics analytics;
};

}  // namespace test_support
