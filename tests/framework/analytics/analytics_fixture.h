#pragma once
// The project container as the analytics module sees it, over a scratch save folder: the save system,
// the settings record, the profile, the level system, then the analytics installer with test settings
// (obviously fake keys), a settable clock and a settable consent. Restart() builds it again over the
// same folder, as the next start of the game would.

#include "../profile/save_folder.h"

#include <fw/analytics/analytics_module.h>
#include <fw/analytics/analytics_service.h>
#include <fw/analytics/analytics_settings.h>
#include <fw/analytics/game_analytics.h>
#include <fw/analytics/networks.h>
#include <fw/levels/level_services.h>
#include <fw/profile/user_profile_model.h>
#include <fw/settings/settings_services.h>

#include <engine/di/container.h>
#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace analytics_test {

inline constexpr std::int64_t kStart = 1'800'000'000'000;  // a fixed wall-clock start, ms
inline constexpr std::int64_t kHour = 3'600'000;

class FakeClock final : public fw::analytics::IUtcClock {
  public:
    std::int64_t NowUnixMillis() const override { return now; }
    std::int64_t now = kStart;
};

inline fw::analytics::AnalyticsSettings FakeSettings() {
    fw::analytics::AnalyticsSettings s;
    s.collector.endpoint = "http://127.0.0.1:9/events";
    s.collector.apiKey = "fake-collector-key-0000";
    s.reporter.apiKey = "fake-reporter-key-0000";
    s.attribution.devKey = "fakeDevKey000000000000";
    return s;
}

class AnalyticsFixture : public ::testing::Test {
  protected:
    AnalyticsFixture() : scope(scheduler) {}
    ~AnalyticsFixture() override { container.reset(); }

    void Start(bool consent = true) {
        container.reset();
        container.emplace();
        auto& c = *container;
        player_data_test::BindSaveSystem(c, folder);
        if (extraBindings) {
            extraBindings(c);
        }
        fw::settings::RegisterSettingsData(c);
        c.Install<fw::profile::UserProfileInstaller>();
        c.Install<fw::levels::LevelSystemInstaller>();
        c.Bind<fw::analytics::AnalyticsSettings>().FromInstance(
            std::make_shared<fw::analytics::AnalyticsSettings>(settings));
        c.Bind<fw::analytics::IUtcClock>().FromInstance(clock);
        c.Bind<fw::analytics::IAnalyticsConsent>().FromInstance(consentState);
        c.Install<fw::analytics::AnalyticsInstaller>();
        consentState.Set(consent);
        c.Build();
    }
    void Restart(bool consent = true) { Start(consent); }

    template <class T>
    T& Get() {
        return container->Resolve<T>();
    }
    fw::analytics::PrefsAnalyticsConsent& Consent() { return consentState; }
    fw::analytics::IAnalyticsService& Sink() { return Get<fw::analytics::IAnalyticsService>(); }
    sdk::event_reporter::Reporter& Reporter() {
        return Get<fw::analytics::AppMetricaAnalyticsNetwork>().Sdk();
    }
    sdk::collector::DurableQueue& CollectorQueue() {
        return Get<fw::analytics::AmplitudeAnalyticsNetwork>().Queue();
    }
    fw::analytics::FirebaseService& Firebase() { return Get<fw::analytics::FirebaseService>(); }

    // Names of the events the reporter got, in order.
    std::vector<std::string> Reported() {
        std::vector<std::string> names;
        for (const auto& r : Reporter().Reports()) {
            names.push_back(r.name);
        }
        return names;
    }
    std::size_t ReportedCount(const std::string& name) {
        std::size_t n = 0;
        for (const auto& r : Reporter().Reports()) {
            n += r.name == name ? 1 : 0;
        }
        return n;
    }

    // Advances virtual time frame by frame (60 per second).
    void RunFor(double seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            scheduler.RunFrame(1.0 / 60.0);
        }
    }
    // Pumps until the app-platform check's result reached the main thread (bounded in real time).
    bool PumpUntilFirebaseReady() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!Firebase().IsFirebaseInitialized() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scheduler.Pump();  // no virtual time passes: the install checks stay where they are
        }
        return Firebase().IsFirebaseInitialized();
    }

    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope;
    engine::LogCapture log;
    player_data_test::SaveFolder folder;
    fw::analytics::AnalyticsSettings settings = FakeSettings();
    FakeClock clock;
    fw::analytics::PrefsAnalyticsConsent consentState{nullptr};
    std::function<void(engine::di::Container&)> extraBindings;
    std::optional<engine::di::Container> container;
};

}  // namespace analytics_test
