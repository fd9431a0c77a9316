#pragma once
// A headless world with the privacy services built by hand over the stand-in servers, and helpers that
// step frames while real answers travel over loopback (bounded in frames and in real time).

#include <fw/privacy/consent_state.h>
#include <fw/privacy/gdpr_controller.h>
#include <fw/privacy/geolocation.h>

#include <engine/net/web_client.h>
#include <platform/headless/test_world.h>
#include <servers/standin_services.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace privacy_test {

// What the controller announced, in order ("accepted", "ads:true", "analytics:false").
struct Recorded {
    std::vector<std::string> events;
    engine::ScopedConnection a, b, c;
    void Attach(fw::privacy::GdprController& controller) {
        a = controller.PrivacyPolicyAccepted().Connect([this] { events.push_back("accepted"); });
        b = controller.ShareAdvertisementDataValueSet().Connect(
            [this](bool v) { events.push_back(std::string("ads:") + (v ? "true" : "false")); });
        c = controller.ShareAnalyticsDataValueSet().Connect(
            [this](bool v) { events.push_back(std::string("analytics:") + (v ? "true" : "false")); });
    }
};

// One start of the game: the consent services over the world's preferences.
struct Start {
    Start(platform::headless::TestWorld& world, const fw::privacy::GdprLinksSettings& links)
        : client(world.Player().Scheduler(),
                 [&world] {
                     return world.App().InternetReachability() != engine::NetworkReachability::NotReachable;
                 }),
          storage(world.App().GetPrefs()),
          model(storage),
          request(client, world.Player().Scheduler()),
          controller(model, request, links),
          consent(controller) {
        recorded.Attach(controller);
        controller.Initialize();
    }
    ~Start() { controller.Dispose(); }

    engine::net::WebClient client;
    fw::privacy::PlayerPrefsDataStorage storage;
    fw::privacy::GdprModel model;
    fw::privacy::WWWTask request;
    fw::privacy::GdprController controller;
    fw::privacy::ConsentState consent;
    Recorded recorded;
};

class PrivacyTest : public ::testing::Test {
  protected:
    PrivacyTest() {
        EXPECT_TRUE(server.Start());
        links.ProdCheckServerURL = server.ConsentUrl() + "?key=not-for-logs";
        geoSettings.Url = server.GeoUrl();
    }

    // Steps frames until `done`; at most 2,000 frames and ten seconds of real time.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int frame = 0; frame < 2000 && std::chrono::steady_clock::now() < deadline; ++frame) {
            if (done()) {
                return true;
            }
            world.Step(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    template <class T>
    bool RunUntilDone(engine::Task<T>& task) {
        return RunUntil([&task] { return task.IsDone(); });
    }
    // Runs a start's state check to its end.
    bool Check(Start& start) {
        start.controller.StartStateCheck();
        return RunUntilDone(*start.controller.ShowGdprDialog()) &&
               start.controller.ShowGdprDialog()->Result();
    }

    platform::headless::TestWorld world;
    servers::StandinServices server;
    fw::privacy::GdprLinksSettings links;
    fw::privacy::GeolocationSettings geoSettings;
};

}  // namespace privacy_test
