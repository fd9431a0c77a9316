#pragma once
// The native-code bridge, as a stand-in for the calls a phone build makes into platform libraries: static
// calls by class and method name, and answers that come back later as a text message addressed to a scene
// object by name and method (the way native libraries reach the game).
//
// The one native library the game calls is the install-referrer library: class
// "com.roradiz.installrefferer.Bridge" with "SetContext" (given the current activity) and
// "GetAttributionDetails" (no arguments; answers "InstallReffererBridge"."AndroidCallback" with the
// details). Its answer, delay and failures are settings: absent (the class is missing), never answering,
// or answering after some seconds of the scheduler's clock.
//
// Threads: main thread. Ownership: keeps a reference to the scheduler, which must outlive it.

#include <sdk/device/consent.h>

#include <engine/tasks/scheduler.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::device {

// A class or method the bridge does not know (what a missing native library raises).
class NativeCallError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An opaque native object (the current activity, say).
struct NativeObject {
    std::string description;
};

struct InstallReferrerSettings {
    bool available = true;  // false: the class is missing and every call raises NativeCallError
    bool neverAnswer = false;
    double answerDelaySeconds = 0.0;
    std::string details = "utm_source=stand-in&utm_medium=organic";
};

class NativeBridge final : public IConsentReceiver {
  public:
    static constexpr const char* kReferrerClass = "com.roradiz.installrefferer.Bridge";

    using MessageReceiver = std::function<void(const std::string& method, const std::string& message)>;

    explicit NativeBridge(engine::MainThreadScheduler& scheduler, InstallReferrerSettings referrer = {});
    ~NativeBridge() override;

    // The engine's current activity (stands for the platform's static field "currentActivity").
    NativeObject CurrentActivity() const { return {"activity"}; }
    // Calls a static method; throws NativeCallError for an unknown class or method.
    void CallStatic(std::string_view className, std::string_view method,
                    const std::vector<NativeObject>& args = {});

    // Scene objects register under their name to receive messages (SendMessage-style delivery).
    void RegisterReceiver(std::string objectName, MessageReceiver receiver);
    void UnregisterReceiver(const std::string& objectName);
    // Delivers a message now; false (logged) when nothing is registered under that name.
    bool SendMessage(const std::string& objectName, const std::string& method, const std::string& message);

    void SetReferrerSettings(InstallReferrerSettings settings) { referrer_ = std::move(settings); }
    // Calls made so far, "Class.Method" each, in order.
    const std::vector<std::string>& Calls() const { return calls_; }
    void SetConsent(const ConsentValues& consent) override { consent_ = consent; }
    const ConsentValues& Consent() const { return consent_; }

  private:
    void AnswerAttribution();

    engine::MainThreadScheduler& scheduler_;
    InstallReferrerSettings referrer_;
    ConsentValues consent_;
    bool contextSet_ = false;
    std::map<std::string, MessageReceiver, std::less<>> receivers_;
    std::vector<std::string> calls_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sdk::device
