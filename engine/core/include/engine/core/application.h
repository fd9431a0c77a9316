#pragma once
// Application-wide information and switches: data folder, product, platform, focus and pause, target
// frame rate, URL opening, quit requests, local preferences. Also the screen and device descriptions
// a backend reports.
//
// Ownership: the Player owns the one Application; it lives as long as the Player. The Prefs store it
// holds is backed by "<persistent data folder>/prefs.json" (kept in memory only when the folder is unusable).

#include <engine/math.h>
#include <engine/signal.h>
#include <engine/tasks/cancellation.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Backend;
class Prefs;

enum class RuntimePlatform : std::uint8_t {
    Headless,
    LinuxDesktop,
    WindowsDesktop,
    MacDesktop,
    Android,
    IPhone
};
std::string_view ToString(RuntimePlatform platform);

enum class NetworkReachability : std::uint8_t {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

// Screen of the device, in pixels. The safe area is the part not covered by notches or system bars.
struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    float dpi = 401.0f;
    Rect safeArea{0, 0, 1080, 1920};
};

struct DeviceInfo {
    std::string model = "Headless";
    // Free text as the platform reports it; on Android it carries the API level ("Android OS 9 / API-28").
    std::string operatingSystem = "Linux";
    std::string uniqueIdentifier = "headless-0";
};

// What the application is started with.
struct ApplicationSettings {
    std::string productName = "Drill Run";
    std::string version = "0.1.0";
    std::string companyName = "Drill";
    // Where saves and prefs live. Empty: nothing is persisted (an info line says so).
    std::filesystem::path persistentDataPath;
    int targetFrameRate = 60;
};

class Application {
  public:
    Application(Backend& backend, ApplicationSettings settings);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::filesystem::path& PersistentDataPath() const { return settings_.persistentDataPath; }
    // False when the data folder is missing and could not be made, or cannot be read or written; the
    // error was logged naming the folder. The game still runs; saving reports its own failures.
    bool DataFolderUsable() const { return dataFolderUsable_; }
    const std::string& ProductName() const { return settings_.productName; }
    const std::string& Version() const { return settings_.version; }
    const std::string& CompanyName() const { return settings_.companyName; }
    RuntimePlatform Platform() const;
    bool IsPlaying() const { return playing_; }
    // Cancelled when the application stops playing (the Player shuts down). The token outlives the
    // Application, so work that may finish after its world is gone checks this instead of the world.
    CancellationToken PlayingToken() const { return playingToken_.Token(); }
    bool IsFocused() const { return focused_; }
    bool IsPaused() const { return paused_; }

    // Frames per second the loop aims at (the desktop backend waits; headless ignores it). 0 or less:
    // as fast as possible.
    int TargetFrameRate() const { return settings_.targetFrameRate; }
    void SetTargetFrameRate(int fps) { settings_.targetFrameRate = fps; }

    // Hands the URL to the backend (the headless backend records it).
    void OpenURL(std::string_view url);
    NetworkReachability InternetReachability() const;
    // The wall clock (see Backend::UtcNow); local time is UtcNow() + UtcOffsetSeconds().
    std::chrono::system_clock::time_point UtcNow() const;
    int UtcOffsetSeconds() const;
    // Asks the loop to stop after the current frame.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Raised after components got OnApplicationFocus / OnApplicationPause.
    Sink<bool> FocusChanged() { return focusChanged_; }
    Sink<bool> PauseChanged() { return pauseChanged_; }
    // Raised once when the player shuts down, before scenes are unloaded.
    Sink<> Quitting() { return quitting_; }

    Prefs& GetPrefs() { return *prefs_; }

    const ScreenInfo& Screen() const;
    const DeviceInfo& Device() const;

  private:
    friend class Player;
    void CheckDataFolder();

    Backend& backend_;
    ApplicationSettings settings_;
    std::unique_ptr<Prefs> prefs_;
    bool dataFolderUsable_ = false;
    bool playing_ = true;
    CancellationSource playingToken_;
    bool focused_ = true;
    bool paused_ = false;
    bool quitRequested_ = false;
    Signal<bool> focusChanged_;
    Signal<bool> pauseChanged_;
    Signal<> quitting_;
};

}  // namespace engine
