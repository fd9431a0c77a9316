/*
 * Prepares a support mail that carries device, version, region and advertising details below the
 * player's text. Initialize starts a background lookup that waits for the consent decision, then
 * fetches the region and the advertising identifier. Each way out of that lookup goes through
 * Finish, which completes initialized_; StartMessaging waits for that before it builds the mail
 * and opens it as a mailto link.
 */
#include <fw/privacy/support_messenger.h>

#include <engine/log.h>
#include <engine/net/url_escape.h>
#include <engine/tasks/scheduler.h>

namespace fw::privacy {

namespace {

// The form escaping, with its "+" for a space turned into "%20" (mail programs do not read "+" as a space).
std::string EscapeForMail(const std::string& text) {
    std::string escaped = engine::net::EscapeUrl(text);
    std::string out;
    out.reserve(escaped.size());
    for (const char c : escaped) {
        // Only spaces are affected, because the form escaping has already turned a real plus sign
        // into "%2B": "a b+c" arrives as "a+b%2Bc" and leaves as "a%20b%2Bc".
        if (c == '+') {
            out += "%20";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

void SupportSettings::Validate(engine::json::AssetIssues& issues) const {
    const std::size_t at = SupportEmail.find('@');
    // Requires text on both sides of the first "@". The listed characters are refused because
    // BuildMailtoUrl inserts the address unescaped, where a "?" or "&" would be read as the start
    // of the mail fields.
    if (at == std::string::npos || at == 0 || at + 1 >= SupportEmail.size() ||
        SupportEmail.find_first_of(" ?&<>\"\r\n") != std::string::npos) {
        issues.Add("SupportEmail", "must be one plain address like support@example.com");
    }
}

SupportMessenger::SupportMessenger(GeolocationManager& geolocation, const SupportSettings& settings,
                                   sdk::device::AdvertisingIdService& advertising, engine::Application& app,
                                   ConsentState& consent)
    : geolocation_(geolocation),
      settings_(settings),
      advertising_(advertising),
      app_(app),
      consent_(consent) {}

void SupportMessenger::Initialize() {
    initializing_.emplace(InitializeAsync());
}

engine::Task<void> SupportMessenger::InitializeAsync() {
    // Nothing personal is looked up before the player has decided, unless they ask for support first.
    while (!consent_.Decided() && !contactRequested_) {
        co_await engine::NextFrame();
    }
    // Reached undecided when the player asked for support first; the answer at this moment then
    // settles the mail for the whole run, since Finish takes effect once.
    if (!consent_.AnalyticsAllowed()) {
        Finish({}, false, kNotShared);
        co_return;
    }
    co_await geolocation_.RequestGeoDataAsync();
    const bool asked = advertising_.RequestAdvertisingIdentifier(
        [this](const std::string& id, bool tracking, const std::string& error) {
            Finish(id, tracking, error);
        });
    if (!asked) {
        Finish({}, false, kNoAdvertisingId);
        co_return;
    }
    // Runs its full length even after an early answer, but holds nobody up: StartMessaging waits
    // on initialized_, not on this coroutine.
    co_await engine::Delay(kAdvertisingIdWaitSeconds);
    if (!initialized_.IsCompleted()) {
        engine::log::Info(
            "Support mail: the platform gave no advertising identifier in time; sent without it");
        Finish({}, false, kNoAnswer);
    }
}

void SupportMessenger::Finish(const std::string& id, bool /*trackingEnabled*/, const std::string& error) {
    // The first result wins, so an identifier that arrives after the wait has run out is dropped.
    if (initialized_.IsCompleted()) {
        return;
    }
    // A non-empty error takes the identifier's place, so the mail shows the reason instead of a
    // blank.
    advertisingId_ = error.empty() ? id : error;
    initialized_.SetResult();
}

engine::Task<void> SupportMessenger::StartMessaging() {
    // Must be set before the wait: it releases the loop in InitializeAsync, which would otherwise
    // hold an undecided player's mail back.
    contactRequested_ = true;
    co_await initialized_.GetTask();
    const std::string body = "\n\n\nDevice: " + app_.Device().model + "\n" + GetDeviceVersionDescription() +
                             "\nApp version: " + app_.Version() + "\nRegion: " + geolocation_.CountryCode() +
                             "\nAdvertising ID: " + advertisingId_ + "\n";
    OpenMessenger(settings_.SupportEmail, settings_.NameOfTheGame, body);
}

std::string SupportMessenger::BuildMailtoUrl(const std::string& email, const std::string& subject,
                                             const std::string& body) {
    return "mailto:" + email + "?subject=" + EscapeForMail(subject) + "&body=" + EscapeForMail(body);
}

void SupportMessenger::OpenMessenger(const std::string& email, const std::string& subject,
                                     const std::string& body) {
    app_.OpenURL(BuildMailtoUrl(email, subject, body));
}

std::string AndroidSupportMessenger::GetDeviceVersionDescription() const {
    return "Android version: " + App().Device().operatingSystem;
}

std::string IosSupportMessenger::GetDeviceVersionDescription() const {
    return "iOS version: " + App().Device().operatingSystem;
}

}  // namespace fw::privacy
