/*
 * Checks what the consent decision allows outside the dialogs: the support mail, the country
 * lookup, the advertising identifier and the install-referrer bridge. DeviceStart adds the device
 * services to Start, so one object stands for one run of the game, and Consent finishes the state
 * check before accepting the policy. Tests then start a task and step frames until it ends,
 * reading the mail back from the URL recorded by the headless backend. The identifier and referrer
 * tests do without the consent server and build their services directly.
 */
#include "privacy_fixture.h"

#include <fw/privacy/install_referrer.h>
#include <fw/privacy/support_messenger.h>

#include <engine/net/url_escape.h>
#include <sdk/device/advertising_id.h>
#include <sdk/device/native_bridge.h>

namespace {

using privacy_test::PrivacyTest;
using privacy_test::Start;
using servers::FaultMode;

// The consent services plus geolocation and the support messenger, as one start of the game.
struct DeviceStart : Start {
    // The Start base is built first and supplies client and consent; the members follow in
    // declaration order. The messenger takes the manager and the advertising service, so both must
    // stay declared above it.
    DeviceStart(platform::headless::TestWorld& world, const fw::privacy::GdprLinksSettings& links,
                const fw::privacy::GeolocationSettings& geo, const fw::privacy::SupportSettings& support,
                sdk::device::AdvertisingIdSettings adSettings = {})
        : Start(world, links),
          checker(client, world.App(), consent, geo),
          manager(checker),
          advertising(world.App().GetPrefs(), world.Player().Scheduler(), adSettings),
          messenger(manager, support, advertising, world.App(), consent) {
        // Registered before any decision is made, so the identifier service is in place when a
        // test gives consent later.
        consent.AddReceiver(advertising);
        messenger.Initialize();
    }
    // This body runs before the members are destroyed and while the base's consent still exists,
    // so consent lets go of the advertising service before that service is gone.
    ~DeviceStart() { consent.RemoveReceiver(advertising); }

    fw::privacy::GeolocationChecker checker;
    fw::privacy::GeolocationManager manager;
    sdk::device::AdvertisingIdService advertising;
    fw::privacy::AndroidSupportMessenger messenger;
};

class DeviceServicesTest : public PrivacyTest {
  protected:
    DeviceServicesTest() {
        support.NameOfTheGame = "Drill Run";
        support.SupportEmail = "help@drill.example";
        engine::DeviceInfo device;
        // These device strings and the geo answer come back word for word in the expected mail
        // body, so a change here must be made there too.
        device.model = "Stand-in Phone";
        device.operatingSystem = "Android OS 13 / API-33";
        world.Backend().SetDevice(device);
        server.SetGeo({"Germany", "DE"});
    }
    // Consent as the player gave it in the dialog.
    void Consent(DeviceStart& start, bool ads, bool analytics) {
        // The server's answer is set before the check that fetches it, and the check must end
        // before the policy is accepted. A failed ASSERT leaves this helper but not the calling
        // test, which would go on without consent.
        server.SetConsent({"gdpr", 16, "DE"});
        ASSERT_TRUE(Check(start));
        start.controller.AcceptPrivacyPolicy(ads, analytics);
    }
    // The body of the one mail opened, unescaped.
    std::string MailBody() {
        const auto& urls = world.Backend().OpenedUrls();
        // ASSERT cannot be used in a function that returns a value, so the count is a soft check
        // and the empty case returns early to keep back() valid.
        EXPECT_EQ(urls.size(), 1u);
        if (urls.empty()) {
            return {};
        }
        const std::string& url = urls.back();
        // The marker is 6 characters long, so the text starts at body + 6; the URL must contain
        // it. The cut is made on the escaped form, and unescaping then turns "%0A" into a line
        // break.
        const std::size_t body = url.find("&body=");
        return engine::net::UnescapeUrl(url.substr(body + 6));
    }

    fw::privacy::SupportSettings support;
};

TEST_F(DeviceServicesTest, SupportMailOpensAsAnEscapedMailtoUrlWithTheDeviceDescription) {
    DeviceStart start(world, links, geoSettings, support);
    Consent(start, true, true);
    engine::Task<void> mail = start.messenger.StartMessaging();
    ASSERT_TRUE(RunUntilDone(mail));
    const std::string id = start.messenger.AdvertisingId();
    // 36 is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    ASSERT_EQ(world.Backend().OpenedUrls().size(), 1u);
    const std::string& url = world.Backend().OpenedUrls()[0];
    // Searching backwards from position 0 can match at the start and nowhere else, so a result of
    // 0 means the URL begins with this text.
    EXPECT_EQ(
        url.rfind(
            "mailto:help@drill.example?subject=Drill%20Run&body=%0A%0A%0ADevice%3A%20Stand-in%20Phone%0A", 0),
        0u)
        << url;
    // A mailto URL has to write a space as %20, since a plus sign there stands for itself and
    // would show up in the mail.
    EXPECT_EQ(url.find('+'), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
    EXPECT_EQ(MailBody(),
              "\n\n\nDevice: Stand-in Phone\nAndroid version: Android OS 13 / API-33\nApp version: 0.1.0"
              "\nRegion: DE\nAdvertising ID: " +
                  id + "\n");
    // The region line costs a single country lookup.
    EXPECT_EQ(server.GeoRequests(), 1);
}

TEST_F(DeviceServicesTest, WithoutAdvertisingIdSupportTheMailSaysSo) {
    // With these settings the service refuses the request outright, as the last case of the
    // AdvertisingId test shows, and the mail carries an explanation in place of an identifier.
    DeviceStart start(world, links, geoSettings, support, {false, false});
    Consent(start, true, true);
    engine::Task<void> mail = start.messenger.StartMessaging();
    ASSERT_TRUE(RunUntilDone(mail));
    EXPECT_NE(MailBody().find("\nAdvertising ID: Platform doesn't support Advertising Identifiers\n"),
              std::string::npos);
}

TEST_F(DeviceServicesTest, APlatformThatNeverAnswersStillOpensTheMailAndALateAnswerChangesNothing) {
    sdk::device::AdvertisingIdSettings hangs;
    hangs.neverAnswers = true;
    DeviceStart start(world, links, geoSettings, support, hangs);
    Consent(start, true, true);
    engine::Task<void> mail = start.messenger.StartMessaging();
    // The mail has to open within RunUntil's limits of 2,000 frames and ten seconds although the
    // identifier request gets no answer.
    ASSERT_TRUE(RunUntilDone(mail));
    EXPECT_NE(MailBody().find("\nAdvertising ID: not available (no answer from the platform)\n"),
              std::string::npos);
    // The identifier the mail named stays the one the player saw, whatever the platform does later.
    start.advertising.SetSettings({});
    // Default settings would let the service answer again, yet the messenger keeps the text it
    // already put in the mail.
    EXPECT_EQ(start.messenger.AdvertisingId(), fw::privacy::SupportMessenger::kNoAnswer);
}

TEST_F(DeviceServicesTest, NothingPersonalIsLookedUpWithoutSupportConsent) {
    DeviceStart start(world, links, geoSettings, support);
    // Advertising consent alone is not enough: with analytics refused, both the region and the
    // identifier are withheld, and the geo server sees no request.
    Consent(start, true, false);
    engine::Task<void> mail = start.messenger.StartMessaging();
    ASSERT_TRUE(RunUntilDone(mail));
    const std::string body = MailBody();
    EXPECT_NE(body.find("\nRegion: n/a\nAdvertising ID: not shared\n"), std::string::npos) << body;
    EXPECT_EQ(server.GeoRequests(), 0);
}

TEST_F(DeviceServicesTest, AContactBeforeAnyDecisionOpensTheMailWithoutPersonalData) {
    // The silent server keeps the decision open, so the check is started but not awaited. The mail
    // must still open, with the same text as after a refusal.
    server.SetConsentMode(FaultMode::Silent);
    DeviceStart start(world, links, geoSettings, support);
    start.controller.StartStateCheck();
    engine::Task<void> mail = start.messenger.StartMessaging();
    ASSERT_TRUE(RunUntilDone(mail));
    EXPECT_NE(MailBody().find("\nRegion: n/a\nAdvertising ID: not shared\n"), std::string::npos);
    EXPECT_EQ(server.GeoRequests(), 0);
}

TEST_F(DeviceServicesTest, GeolocationSharesOneRequestAndFailuresReadNa) {
    struct Case {
        FaultMode mode;
        const char* country;
        // Null means the case must log no error; otherwise this is a fragment the single error
        // line must contain.
        const char* log;
    };
    const Case cases[] = {
        {FaultMode::Normal, "DE", nullptr},
        {FaultMode::Error, "n/a", "status 503"},
        {FaultMode::Malformed, "n/a", "not a JSON object"},
        {FaultMode::WrongShape, "n/a", "wrong type"},
        {FaultMode::Oversized, "n/a", "answer too large"},
        {FaultMode::Silent, "n/a", "timed out"},
    };
    // Set before any DeviceStart is built, because the settings are passed to its constructor. It
    // keeps the silent case short.
    geoSettings.TimeoutSeconds = 0.3;  // real seconds: the lookup's transfer time-out
    for (const Case& c : cases) {
        SCOPED_TRACE(servers::ToString(c.mode));
        // Each case starts without a stored decision and with an empty log; otherwise the previous
        // case's consent and error would leak into this one.
        world.App().GetPrefs().DeleteAll();
        world.Log().Clear();
        server.SetGeoMode(c.mode);
        // The server's counter runs on through the whole loop, so the cases compare differences.
        const int before = server.GeoRequests();
        DeviceStart start(world, links, geoSettings, support);
        Consent(start, false, true);
        engine::Task<fw::privacy::GeoData> first = start.checker.GetData();
        // Asked before any frame is stepped, so the first lookup is still open and both tasks must
        // end with its answer.
        engine::Task<fw::privacy::GeoData> second = start.checker.GetData();
        ASSERT_TRUE(RunUntil([&] { return first.IsDone() && second.IsDone(); }));
        EXPECT_EQ(first.Result().countryCode, c.country);
        EXPECT_EQ(second.Result().countryCode, c.country);
        EXPECT_EQ(start.manager.CountryCode(), c.country);
        EXPECT_EQ(server.GeoRequests() - before, 1);
        const auto errors = world.Log().Texts(engine::LogLevel::Error);
        if (c.log == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            // Two callers waited, but the shared request fails once and so logs one line, which
            // also names the address.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.log), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(server.GeoUrl()), std::string::npos) << errors[0];
        }
    }
}

TEST_F(DeviceServicesTest, OfflineGeolocationIsNaAtOnceForTheRestOfTheRun) {
    DeviceStart start(world, links, geoSettings, support);
    Consent(start, true, true);
    world.Backend().SetOnline(false);
    engine::Task<fw::privacy::GeoData> offline = start.checker.GetData();
    // No frame has been stepped, so the offline answer must be ready when GetData returns.
    ASSERT_TRUE(offline.IsDone());
    EXPECT_EQ(offline.Result().country, "n/a");
    world.Backend().SetOnline(true);
    // The connection is back, but the first result holds for this run: the task is again done at
    // once and the server count stays at 0.
    engine::Task<fw::privacy::GeoData> later = start.checker.GetData();
    ASSERT_TRUE(later.IsDone());
    EXPECT_EQ(later.Result().countryCode, "n/a");
    EXPECT_EQ(server.GeoRequests(), 0);
}

TEST(AdvertisingId, KeptPerInstallAndZeroWhenLimitedUnconsentedOrUnsupported) {
    platform::headless::TestWorld world;
    auto& scheduler = world.Player().Scheduler();
    auto ask = [&](sdk::device::AdvertisingIdService& service) {
        std::string got;
        // Starts as true so that a false result has to come from the service; got likewise stays
        // empty if no answer arrives. The callback writes to these locals, so the answer is
        // expected within the one frame stepped below.
        bool tracking = true;
        EXPECT_TRUE(
            service.RequestAdvertisingIdentifier([&](const std::string& id, bool t, const std::string&) {
                got = id;
                tracking = t;
            }));
        world.Step(1);
        return std::make_pair(got, tracking);
    };
    sdk::ConsentValues allowed{true, true, true};
    sdk::device::AdvertisingIdService first(world.App().GetPrefs(), scheduler);
    EXPECT_EQ(ask(first).first, sdk::device::AdvertisingIdService::kLimitedId) << "no consent yet";
    first.SetConsent(allowed);
    const auto [id, tracking] = ask(first);
    EXPECT_TRUE(tracking);
    EXPECT_EQ(id.size(), 36u);
    // Index 14 is the UUID's version digit: 8 digits, a hyphen, 4 digits and a hyphen come before
    // it. A 4 marks a random UUID.
    EXPECT_EQ(id[14], '4');

    // A second service over the same preferences must return the same identifier, so it is read
    // from storage and not made per object.
    sdk::device::AdvertisingIdService again(world.App().GetPrefs(), scheduler);
    again.SetConsent(allowed);
    EXPECT_EQ(ask(again).first, id) << "one identifier per install";

    // Full consent does not override the platform's limit: the identifier is the limited one and
    // tracking is false.
    sdk::device::AdvertisingIdService limited(world.App().GetPrefs(), scheduler, {true, true});
    limited.SetConsent(allowed);
    EXPECT_EQ(ask(limited),
              std::make_pair(std::string(sdk::device::AdvertisingIdService::kLimitedId), false));

    sdk::device::AdvertisingIdService unsupported(world.App().GetPrefs(), scheduler, {false, false});
    EXPECT_FALSE(
        unsupported.RequestAdvertisingIdentifier([](auto&&...) { ADD_FAILURE() << "no answer expected"; }));
    // Gives a wrongly queued callback a frame in which to run and fail the test.
    world.Step(1);
}

class InstallReferrerTest : public ::testing::Test {
  protected:
    engine::MainThreadScheduler scheduler;
    // Members are built in this order and destroyed in reverse, so the scheduler is current before
    // the bridge exists and outlives both.
    engine::ScopedCurrentScheduler current{scheduler};
    sdk::device::NativeBridge native{scheduler};
};

TEST_F(InstallReferrerTest, AnswerCompletesTheLatestRequestAndTheReplacedOneEnds) {
    native.SetReferrerSettings({true, false, 0.5, "referrer=store"});
    fw::privacy::InstallReffererBridge bridge(native, scheduler, 10.0);
    engine::Task<std::string> first = bridge.GetAttributionDetails();
    engine::Task<std::string> second = bridge.GetAttributionDetails();
    // The second request cancels the first at once, before any frame runs.
    EXPECT_TRUE(first.IsCanceled());
    // 40 frames of 1/60 second are about 0.67 simulated seconds, far below the bridge's limit of
    // 10.
    for (int i = 0; i < 40 && !second.IsDone(); ++i) {
        scheduler.RunFrame(1.0 / 60.0);
    }
    ASSERT_TRUE(second.IsDone());
    EXPECT_EQ(second.Result(), "referrer=store");
    EXPECT_EQ(native.Calls().front(), "com.roradiz.installrefferer.Bridge.SetContext");
    EXPECT_EQ(native.Calls()[1], "com.roradiz.installrefferer.Bridge.GetAttributionDetails");
}

TEST_F(InstallReferrerTest, NeverAnsweringTimesOutAndMissingOrHugeAnswersFail) {
    native.SetReferrerSettings({true, true, 0.0, ""});
    fw::privacy::InstallReffererBridge bridge(native, scheduler, 3.0);
    engine::Task<std::string> waiting = bridge.GetAttributionDetails();
    // 170 frames are about 2.83 seconds, just under the limit of 3; the 20 that follow bring it to
    // about 3.17, just past it.
    for (int i = 0; i < 170; ++i) {
        scheduler.RunFrame(1.0 / 60.0);
    }
    EXPECT_FALSE(waiting.IsDone()) << "still within the time-out";
    for (int i = 0; i < 20; ++i) {
        scheduler.RunFrame(1.0 / 60.0);
    }
    ASSERT_TRUE(waiting.IsFaulted());

    // An answer of 10,000 characters is treated as a failure and not passed on; two frames are
    // enough for it to arrive.
    native.SetReferrerSettings({true, false, 0.0, std::string(10000, 'x')});
    engine::Task<std::string> huge = bridge.GetAttributionDetails();
    scheduler.RunFrame(1.0 / 60.0);
    scheduler.RunFrame(1.0 / 60.0);
    EXPECT_TRUE(huge.IsFaulted());

    native.SetReferrerSettings({false, false, 0.0, ""});
    engine::Task<std::string> missing = bridge.GetAttributionDetails();
    // A missing bridge fails within the call itself, so no frame is stepped, and reading the
    // result rethrows the native error.
    ASSERT_TRUE(missing.IsFaulted());
    EXPECT_THROW(missing.Result(), sdk::device::NativeCallError);
}

}  // namespace
