/*
 * Tests the privacy module the way a program installs it, from asset files through the project
 * container to the scene. The shipped assets are loaded as they are, while the full start uses
 * copies whose addresses lead to a server started by the test. In that start the container is
 * given the world's objects, the module adds its bindings, Build sets off the consent check, and a
 * decision made on the controller is followed into the services that depend on it. The scene test
 * counts consent roots to show which scene name receives one.
 */
#include <fw/privacy/consent_state.h>
#include <fw/privacy/gdpr_controller.h>
#include <fw/privacy/gdpr_root.h>
#include <fw/privacy/geolocation.h>
#include <fw/privacy/install_referrer.h>
#include <fw/privacy/privacy_module.h>
#include <fw/privacy/support_messenger.h>

#include <engine/json/config_assets.h>
#include <platform/headless/test_world.h>
#include <sdk/device/advertising_id.h>
#include <servers/standin_services.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

// The shipped assets, with the endpoints pointed at this test's stand-in server.
std::filesystem::path AssetsFor(const servers::StandinServices& server, const std::filesystem::path& dir) {
    // Opening an output stream does not create folders, so they must exist before the copies are
    // written.
    std::filesystem::create_directories(dir / "framework");
    for (const char* name : {"GdprLinksSettings", "OfflineCountryLimitations", "GeolocationSettings",
                             "SupportSettings", "DeviceStandIns"}) {
        std::ifstream in(std::filesystem::path(DRILL_ASSETS_DIR) / "framework" /
                         (std::string(name) + ".json"));
        // The extra parentheses keep this from being parsed as a function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text = std::regex_replace(text, std::regex("http://127\\.0\\.0\\.1:8787"), server.BaseUrl());
        // The temporary stream is closed at the end of the statement, so the copy is complete
        // before anything reads it.
        std::ofstream(dir / "framework" / (std::string(name) + ".json")) << text;
    }
    return dir;
}

TEST(PrivacyModule, ShippedAssetsLoadAndPointAtTheStandIns) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    for (const auto& use : fw::privacy::MakeModule().assets) {
        EXPECT_NO_THROW(use.load(assets, use.name)) << use.name;
    }
    const auto& links =
        assets.Get<fw::privacy::GdprLinksSettings>(fw::privacy::GdprLinksSettings::kAssetName);
    // The same address is the search pattern in AssetsFor; if the assets change, both must change,
    // or the copies keep the fixed port.
    EXPECT_EQ(links.ProdCheckServerURL, "http://127.0.0.1:8787/consent");
    EXPECT_NE(links.PrivacyPolicyDescription.find("<age>"), std::string::npos);
}

TEST(PrivacyModule, AnInsecureEndpointInTheAssetIsRefusedNamingTheMember) {
    // Plain http to another host is refused, whereas the shipped assets load with http on the
    // loopback address.
    const std::string text = R"({"ProdCheckServerURL": "http://consent.example/check"})";
    try {
        engine::json::ReadAsset<fw::privacy::GdprLinksSettings>(text, "GdprLinksSettings.json");
        ADD_FAILURE() << "expected an AssetError";
    } catch (const engine::json::AssetError& error) {
        EXPECT_NE(std::string(error.what()).find("ProdCheckServerURL"), std::string::npos) << error.what();
    }
}

TEST(PrivacyModule, BuildsChecksAtStartAndHandsConsentToTheStandIns) {
    servers::StandinServices server;
    ASSERT_TRUE(server.Start());
    server.SetConsent({"gdpr", 16, "DE"});
    platform::headless::TestWorld world;
    engine::json::ConfigAssets assets(AssetsFor(server, world.DataDir() / "assets"));
    {
        // The container has its own scope inside that of the server, world and assets, so it is
        // gone before the objects bound into it.
        engine::di::Container container;
        container.BindInstance(assets);
        container.BindInstance(world.Player());
        container.BindInstance(world.App());
        container.BindInstance(world.App().GetPrefs());
        fw::privacy::MakeModule().installProject(container);
        container.Build();

        auto& controller = container.Resolve<fw::privacy::GdprController>();
        // Nothing here calls StartStateCheck, so a task that exists right after Build shows that
        // installing the module started it.
        ASSERT_NE(controller.ShowGdprDialog(), nullptr) << "the check starts with the project";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!controller.ShowGdprDialog()->IsDone() && std::chrono::steady_clock::now() < deadline) {
            // Frames let the main thread take in the answer, and the short sleep gives the
            // loopback transfer real time; the deadline ends the wait if nothing comes.
            world.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(controller.ShowGdprDialog()->IsDone());
        EXPECT_TRUE(controller.ShowGdprDialog()->Result());
        EXPECT_EQ(server.ConsentRequests(), 1);

        auto& advertising = container.Resolve<sdk::device::AdvertisingIdService>();
        auto ask = [&] {
            std::string got;
            advertising.RequestAdvertisingIdentifier(
                [&](const std::string& id, bool, const std::string&) { got = id; });
            world.Step(1);
            return got;
        };
        // The same question is asked before and after the decision, so the change from the limited
        // identifier shows that consent reached this service.
        EXPECT_EQ(ask(), sdk::device::AdvertisingIdService::kLimitedId);
        controller.AcceptPrivacyPolicy(true, false);
        EXPECT_NE(ask(), sdk::device::AdvertisingIdService::kLimitedId);
        EXPECT_FALSE(container.Resolve<sdk::device::NativeBridge>().Consent().AnalyticsAllowed());
        EXPECT_TRUE(container.Resolve<fw::privacy::ConsentState>().AdsAllowed());
        // The results are dropped on purpose: these calls check that the bindings can be resolved.
        container.Resolve<fw::privacy::SupportMessenger>();
        container.Resolve<fw::privacy::InstallReffererBridge>();
        container.Resolve<fw::privacy::IGeoData>();
        container.Dispose();
    }
}

}  // namespace

namespace {

TEST(PrivacyModule, PutsTheConsentRootInTheDialogSceneOnly) {
    platform::headless::TestWorld world;
    world.RegisterScene("Game", [](engine::Scene&) {});
    engine::Scene* scene = world.LoadScene("Game");
    ASSERT_NE(scene, nullptr);
    auto roots = [&] {
        int count = 0;
        for (engine::GameObject* root : scene->GetRootGameObjects()) {
            // Looks at the scene's top-level objects and not at their children, so the consent
            // root must be added at the top.
            count += root->GetComponent<fw::privacy::GdprRoot>() != nullptr ? 1 : 0;
        }
        return count;
    };
    engine::di::Container container;
    container.SetSceneContext(&world.Scenes(), scene);
    // The container's context is the "Game" scene in both calls, so the name passed in decides
    // whether a root is added.
    fw::privacy::MakeModule().installScene(container, "Loading");
    EXPECT_EQ(roots(), 0);
    fw::privacy::MakeModule().installScene(container, "Game");
    EXPECT_EQ(roots(), 1);
    // An empty scene name leaves the installer unset, so the caller must test it before calling.
    EXPECT_FALSE(fw::privacy::MakeModule("").installScene) << "a program that adds the root itself";
}

}  // namespace
