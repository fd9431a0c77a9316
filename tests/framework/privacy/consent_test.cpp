#include "privacy_fixture.h"

#include <fw/privacy/analytics_hooks.h>

#include <engine/services/prefs.h>
#include <sdk/device/advertising_id.h>

namespace {

using fw::privacy::AnalyticsEventDispatcher;
using privacy_test::PrivacyTest;
using privacy_test::Start;
using servers::FaultMode;

// Hook calls, in order.
struct HookRecorder {
    // Declared before the connections so that it is destroyed after them, and no hook can write to
    // a vector that is gone.
    std::vector<std::string> calls;
    // The handlers hold this object's address, so a recorder has to stay where it was made.
    engine::ScopedConnection a = AnalyticsEventDispatcher::PrivacyPolicyAccepted().Connect(
        [this](const std::string& type) { calls.push_back("accepted:" + type); });
    // The two digits at the end are ads, then analytics: "saved:gdpr:popup:01" means ads refused
    // and analytics allowed.
    engine::ScopedConnection b = AnalyticsEventDispatcher::PrivacySettingsSaved().Connect(
        [this](const std::string& type, const std::string& source, bool ads, bool analytics) {
            calls.push_back("saved:" + type + ":" + source + ":" + (ads ? "1" : "0") +
                            (analytics ? "1" : "0"));
        });
};

TEST_F(PrivacyTest, NoDialogNeededSharesBothAndAsksAgainNextStart) {
    server.SetConsent({"none", 0, "none"});
    {
        // The block destroys the first start before the second begins, so only what the world
        // keeps can pass from one to the other.
        Start first(world, links);
        EXPECT_FALSE(Check(first));
        EXPECT_EQ(first.recorded.events, (std::vector<std::string>{"ads:true", "analytics:true"}));
        EXPECT_TRUE(first.consent.AdsAllowed());
        EXPECT_TRUE(first.consent.AnalyticsAllowed());
        EXPECT_FALSE(first.model.DialogShown());
    }
    Start second(world, links);
    EXPECT_FALSE(Check(second));
    // Sharing without a dialog does not count as an answer from the player, so the second start
    // sends its own request.
    EXPECT_EQ(server.ConsentRequests(), 2);
}

TEST_F(PrivacyTest, GdprAnswerShowsTheDialogAndConfirmingStoresExactlyTheKeys) {
    server.SetConsent({"gdpr", 16, "DE"});
    HookRecorder hooks;
    {
        Start first(world, links);
        ASSERT_TRUE(Check(first));
        EXPECT_EQ(first.model.MinAge(), 16);
        EXPECT_TRUE(first.recorded.events.empty()) << "nothing is shared before the player answers";
        EXPECT_FALSE(first.consent.Decided());

        // The arguments are ads, then analytics. They differ here so that a swap of the two would
        // show in the events, the hooks and the stored keys.
        first.controller.AcceptPrivacyPolicy(false, true);
        EXPECT_EQ(first.recorded.events,
                  (std::vector<std::string>{"accepted", "ads:false", "analytics:true"}));
        EXPECT_EQ(hooks.calls, (std::vector<std::string>{"accepted:gdpr", "saved:gdpr:popup:01"}));
        EXPECT_TRUE(first.consent.Decided());
        EXPECT_FALSE(first.consent.AdsAllowed());
        EXPECT_TRUE(first.consent.AnalyticsAllowed());
    }
    // The file on disk, read back as a fresh store would.
    engine::Prefs stored(world.App().GetPrefs().File());
    // The default of -1 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(stored.GetInt("DialogShown", -1), 1);
    EXPECT_EQ(stored.GetInt("AcceptPrivacyPolicy", -1), 1);
    EXPECT_EQ(stored.GetInt("ShareAdvertisementData", -1), 0);
    EXPECT_EQ(stored.GetInt("ShareAnalyticsAndSupportData", -1), 1);
    EXPECT_EQ(stored.GetInt("FirstRun", -1), 0);
    EXPECT_EQ(stored.GetString("Zone"), "gdpr");
    EXPECT_EQ(stored.GetInt("Offline", -1), 0);

    // Next start: no request, the stored values are announced.
    Start second(world, links);
    EXPECT_FALSE(Check(second));
    EXPECT_EQ(server.ConsentRequests(), 1);
    EXPECT_EQ(second.recorded.events, (std::vector<std::string>{"ads:false", "analytics:true"}));
    EXPECT_TRUE(second.consent.Decided());
}

// Only AcceptPrivacyPolicy settles the question. The first start ends without it, so the second
// asks the server again and needs the dialog once more.
TEST_F(PrivacyTest, ADialogClosedWithoutConfirmingIsShownAgainNextStart) {
    server.SetConsent({"ccpa", 18, "US"});
    {
        Start first(world, links);
        ASSERT_TRUE(Check(first));
    }
    Start second(world, links);
    EXPECT_TRUE(Check(second));
    EXPECT_EQ(server.ConsentRequests(), 2);
}

TEST_F(PrivacyTest, ChangesFromTheSettingsReachConsentStateAndTheReceivers) {
    server.SetConsent({"gdpr", 16, "DE"});
    Start start(world, links);
    ASSERT_TRUE(Check(start));
    start.controller.AcceptPrivacyPolicy(true, true);

    struct Receiver : sdk::IConsentReceiver {
        std::vector<sdk::ConsentValues> seen;
        void SetConsent(const sdk::ConsentValues& v) override { seen.push_back(v); }
    } receiver;
    start.consent.AddReceiver(receiver);
    start.model.ShareAdvertisementDataNotify(false);
    // The receiver is called once on being added, with the current values, and once for the
    // change, so two entries are expected after a single notify.
    ASSERT_EQ(receiver.seen.size(), 2u);
    EXPECT_TRUE(receiver.seen[0].AdsAllowed());
    EXPECT_FALSE(receiver.seen[1].AdsAllowed());
    EXPECT_TRUE(receiver.seen[1].AnalyticsAllowed());
    EXPECT_FALSE(start.model.ShareAdvertisementData());
    // The receiver is declared after start and so is destroyed first; without this call the
    // consent state would still know an object that is gone.
    start.consent.RemoveReceiver(receiver);
}

// Every way the consent server can fail ends the check in this run without a dialog, with nothing shared,
// one error line naming the endpoint (not its query) and the reason, and the question asked again next start.
TEST_F(PrivacyTest, EveryServerFaultEndsInTheOfflineFallback) {
    // The stopServer and offline cases leave the server's mode at Normal, since there the failure
    // lies outside the answer. The reason is a piece of text that the error line must contain.
    struct Case {
        const char* name;
        FaultMode mode;
        bool stopServer;
        bool offline;
        const char* reason;
    };
    const Case cases[] = {
        {"slow", FaultMode::Slow, false, false, "no answer within 5 s"},
        {"silent", FaultMode::Silent, false, false, "no answer within 5 s"},
        {"error status", FaultMode::Error, false, false, "status 503"},
        {"malformed", FaultMode::Malformed, false, false, "not JSON"},
        {"wrong shape", FaultMode::WrongShape, false, false, "wrong type"},
        {"oversized", FaultMode::Oversized, false, false, "answer too large"},
        {"refused", FaultMode::Normal, true, false, "connection refused"},
        {"offline", FaultMode::Normal, false, true, "no network"},
    };
    // The fixture's own server stays healthy throughout; it serves the follow-up start at the end
    // of every case.
    server.SetConsent({"gdpr", 16, "DE"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        servers::StandinServices faulty;
        ASSERT_TRUE(faulty.Start());
        faulty.SetConsent({"gdpr", 16, "DE"});
        faulty.SetConsentMode(c.mode);
        // Far beyond the check's limit of 5 s, so a slow answer ends with the same reason as none
        // at all.
        faulty.SetSlowSeconds(20.0);
        fw::privacy::GdprLinksSettings faultyLinks = links;
        // The query value is a marker that the test later looks for in the error line, where it
        // must not appear.
        faultyLinks.ProdCheckServerURL = faulty.ConsentUrl() + "?key=not-for-logs";
        if (c.stopServer) {
            // Stopped only after its URL was taken, so the check has an address to try but nothing
            // listens there.
            faulty.Stop();
        }
        world.Backend().SetOnline(!c.offline);
        // The world outlives the cases, so answers and log lines left by one would otherwise
        // change the next; the count of errors below relies on an empty log.
        world.App().GetPrefs().DeleteAll();
        world.Log().Clear();

        Start start(world, faultyLinks);
        const double before = world.Backend().Now();
        EXPECT_FALSE(Check(start));
        // Measured on the world's clock, with 0.2 s allowed on top of the limit.
        EXPECT_LE(world.Backend().Now() - before, 5.2) << "the check must end by its 5 s timer";
        EXPECT_TRUE(start.recorded.events.empty());
        EXPECT_FALSE(start.consent.Decided());
        EXPECT_FALSE(start.model.DialogShown());
        const std::vector<std::string> errors = world.Log().Texts(engine::LogLevel::Error);
        // Has to stop the test on failure, because the next lines read errors[0].
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(faulty.ConsentUrl()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("not-for-logs"), std::string::npos) << errors[0];

        world.Backend().SetOnline(true);
        // Network and server work again here and the preferences are left as the failed check made
        // them, so this shows that the failure stored nothing that would hold the dialog back.
        Start next(world, links);
        EXPECT_TRUE(Check(next)) << "asked again at the next start";
    }
}

TEST(PrivacySettings, PartnerListsRenderAsLinkLinesAndAgeWordsFallBack) {
    fw::privacy::GdprLinksSettings links;
    links.AdvertisementPartnersURLs = {{"Ads One", "https://one.example/p"}, {"Two", "https://two.example"}};
    // Every partner gives one link followed by a space and a line break, the last one too, while
    // an empty list gives an empty text.
    EXPECT_EQ(links.GetAdsUrlsText(),
              "<link=\"https://one.example/p\">Ads One</link> \n<link=\"https://two.example\">Two</link> \n");
    EXPECT_EQ(links.GetSupportUrlsText(), "");

    fw::privacy::OfflineCountryLimitations limits;
    limits.AgeWords = {{13, "thirteen"}, {16, "sixteen"}, {18, ""}};
    limits.CountyLimitations = {{"DE", 16}, {"US", 13}};
    EXPECT_EQ(limits.GetWordFromAge(16), "sixteen");
    // Age 18 has an entry with an empty word and 99 has no entry; both fall back to "thirteen".
    EXPECT_EQ(limits.GetWordFromAge(18), "thirteen");
    EXPECT_EQ(limits.GetWordFromAge(99), "thirteen");
    EXPECT_EQ(limits.GetMinAgeByRegion("US"), 13);
    // A region that is not listed gives 0, not an error.
    EXPECT_EQ(limits.GetMinAgeByRegion("FR"), 0);
}

TEST(PrivacySettings, EndpointsMustBeHttpsExceptToThisMachine) {
    EXPECT_TRUE(fw::privacy::IsAllowedEndpoint("https://consent.example/check"));
    EXPECT_TRUE(fw::privacy::IsAllowedEndpoint("http://127.0.0.1:8787/consent"));
    EXPECT_TRUE(fw::privacy::IsAllowedEndpoint("http://localhost/consent"));
    EXPECT_FALSE(fw::privacy::IsAllowedEndpoint("http://consent.example/check"));
    // In a URL the text before the @ is user information, so the host here is evil.example. A rule
    // that only compared the start of the string would take it for this machine.
    EXPECT_FALSE(fw::privacy::IsAllowedEndpoint("http://127.0.0.1@evil.example/"));
    EXPECT_FALSE(fw::privacy::IsAllowedEndpoint("ftp://127.0.0.1/"));
    EXPECT_FALSE(fw::privacy::IsAllowedEndpoint(""));
    // User name, password, query and fragment are all dropped, which leaves scheme, host and path
    // for the log.
    EXPECT_EQ(fw::privacy::EndpointForLog("https://user:pw@host.example/a?key=1#f"),
              "https://host.example/a");
}

TEST(PrivacyAnalytics, TheExampleMakesItsListenerOnceTheIdentifierArrivesAndNeverLogsIt) {
    platform::headless::TestWorld world;
    sdk::device::AdvertisingIdService advertising(world.App().GetPrefs(), world.Player().Scheduler());
    advertising.SetConsent({true, true, true});
    fw::privacy::AnalyticsExample example(advertising);
    ASSERT_TRUE(example.Start());
    // The identifier does not arrive within Start() but by the next step of the world, so there is
    // no listener yet.
    EXPECT_EQ(example.Listener(), nullptr);
    world.Step(1);
    ASSERT_NE(example.Listener(), nullptr);
    const std::string id = example.Listener()->AdvertisingId();
    // The length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(world.Log().Count("advertisingId (not logged) True "), 1u);
    // Goes through every captured line, since the identifier must not turn up in any message, not
    // just the one about its arrival.
    for (const engine::LogLine& line : world.Log().Lines()) {
        EXPECT_EQ(line.text.find(id), std::string::npos) << line.text;
    }
}

TEST(PrivacyAnalytics, ListenerLogsBothHooksAndFormatsLocalTime) {
    // Made before the listener so that lines logged while it is constructed are captured as well.
    engine::LogCapture log;
    fw::privacy::AnalyticsEventListener listener("6f1c2e9a-0000-4000-8000-123456789abc");
    AnalyticsEventDispatcher::InvokePrivacyPolicyAccepted("gdpr");
    AnalyticsEventDispatcher::InvokePrivacySettingsSaved("ccpa", "settings", true, false);
    EXPECT_EQ(log.Count("OnPrivacyPolicyAccepted: gdpr"), 1u);
    EXPECT_EQ(log.Count("OnPrivacySettingsSaved: ccpa:settings:True:False"), 1u);
    for (const engine::LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text.find("6f1c2e9a"), std::string::npos)
            << "the advertising id never reaches the log";
    }
    using namespace std::chrono;
    // The moment is 23:30:00.125 UTC on 1 January, late enough for an offset to the east to move
    // the date.
    const auto at =
        time_point_cast<system_clock::duration>(sys_days(2026y / January / 1) + 23h + 30min) + 125ms;
    // The offset is in seconds. Two hours more gives 01:30 on the next day, and the 125 ms appear
    // as .12.
    EXPECT_EQ(fw::privacy::AnalyticsEventListener::GetTime(at, 2 * 3600), "2026-01-02 01:30:00.12 +02:00");
    // The offset of -19800 s is minus five and a half hours, which gives 18:00 on the same day and
    // tests the minutes of a negative offset.
    EXPECT_EQ(fw::privacy::AnalyticsEventListener::GetTime(at, -5 * 3600 - 1800),
              "2026-01-01 18:00:00.12 -05:30");
}

}  // namespace

#include <fw/privacy/gdpr_mediation.h>

namespace {

// The stored-state rules: booleans as 1/0, "DialogShown" by the key's presence, "FirstRun" true once.
TEST(GdprModel, StoresBooleansAsIntegersAndReadsFirstRunOnce) {
    engine::Prefs prefs({});
    fw::privacy::PlayerPrefsDataStorage storage(prefs);
    fw::privacy::GdprModel model(storage);
    // Reading the value is what uses it up: the first call gives true and the next false, so a
    // caller that needs it twice has to keep it.
    EXPECT_TRUE(model.FirstRun());
    EXPECT_FALSE(model.FirstRun());
    EXPECT_FALSE(model.DialogShown());
    model.SetDialogShown(true);
    EXPECT_TRUE(model.DialogShown());
    prefs.SetInt("AcceptPrivacyPolicy", 2);
    EXPECT_FALSE(model.AcceptPrivacyPolicy()) << "only 1 reads true";

    std::vector<std::string> seen;
    engine::Connection later = model.ConnectPrivacyPolicyAccepted(
        [&](bool ads, bool analytics) { seen.push_back(std::to_string(ads) + std::to_string(analytics)); });
    // Set before the acceptance, because the handler receives the share values as they stand at
    // that moment. Ads was never set and reads false, hence "01".
    model.SetShareAnalyticsAndSupportData(true);
    model.SetAcceptPrivacyPolicy(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"01"}));
    EXPECT_EQ(prefs.GetInt("AcceptPrivacyPolicy"), 1);
    // Once accepted, a new handler is called at once instead of being subscribed.
    engine::Connection atOnce = model.ConnectPrivacyPolicyAccepted([&](bool ads, bool analytics) {
        seen.push_back("now" + std::to_string(ads) + std::to_string(analytics));
    });
    // The handler has already run, so the returned connection holds nothing to disconnect.
    EXPECT_FALSE(atOnce.Connected());
    EXPECT_EQ(seen.back(), "now01");

    std::vector<bool> changes;
    // Handlers must use the value passed to them, since the model still returns the old one during
    // the call.
    engine::ScopedConnection watch = model.ShareAdvertisementDataChanged().Connect([&](bool v) {
        changes.push_back(v);
        EXPECT_FALSE(model.ShareAdvertisementData()) << "raised before it is stored";
    });
    model.ShareAdvertisementDataNotify(true);
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    EXPECT_TRUE(model.ShareAdvertisementData());
    // A plain Connection is ended by hand here, as its handler refers to the local vector seen,
    // which is destroyed before the model.
    later.Disconnect();
}

TEST_F(PrivacyTest, MediationHandsTheValuesToAnSdkInListOrder) {
    server.SetConsent({"none", 0, "none"});
    Start start(world, links);
    struct Receiver : sdk::IConsentReceiver {
        std::vector<sdk::ConsentValues> seen;
        void SetConsent(const sdk::ConsentValues& v) override { seen.push_back(v); }
    } first, second;
    // Declared after the start and the receivers, so the adapters it owns are destroyed before the
    // objects they were given.
    fw::privacy::GdprMediationController mediation;
    mediation.Add(std::make_unique<fw::privacy::SdkConsentMediation>(start.controller, first));
    mediation.Add(std::make_unique<fw::privacy::SdkConsentMediation>(start.controller, second));
    // Hands over the current values at once, while nothing is decided. The check then brings the
    // second entry, with both kinds allowed.
    mediation.Initialize();
    EXPECT_FALSE(Check(start));
    ASSERT_EQ(first.seen.size(), 2u);
    EXPECT_FALSE(first.seen[0].decided);
    EXPECT_TRUE(first.seen[1].AdsAllowed() && first.seen[1].AnalyticsAllowed());
    EXPECT_EQ(second.seen.size(), 2u);
    mediation.Dispose();
    // The model still announces this change, so the count staying at 2 shows that Dispose() ended
    // the adapters' subscriptions.
    start.model.ShareAdvertisementDataNotify(false);
    EXPECT_EQ(first.seen.size(), 2u) << "disposed adapters hear nothing";
}

}  // namespace
