#pragma once
// TestWorld: a Player on the headless backend, with the helpers a test needs: register and load scenes,
// step frames of virtual time, inject touches, clicks and focus/pause changes, read the log.
//
// Ownership: owns the backend, the Player and a LogCapture (console silenced) for its whole life. With no
// data folder given it makes a fresh temporary one and removes it when destroyed. Destroying the world
// shuts the Player down (scenes unload, survivors last).

#include <engine/core/player.h>
#include <engine/log.h>
#include <platform/headless/headless_backend.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform::headless {

struct TestWorldOptions {
    double frameDelta = 1.0 / 60.0;
    // Empty: a new temporary folder, removed afterwards.
    std::filesystem::path dataDir;
    std::string productName = "Drill Run";
    std::string version = "0.1.0";
    engine::ScreenInfo screen{};
    engine::DeviceInfo device{};
};

class TestWorld {
  public:
    explicit TestWorld(TestWorldOptions options = {});
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    engine::Player& Player() { return *player_; }
    engine::SceneManager& Scenes() { return player_->Scenes(); }
    engine::Application& App() { return player_->App(); }
    const engine::Time& Time() const { return player_->GetTime(); }
    const engine::Input& Input() const { return player_->GetInput(); }
    HeadlessBackend& Backend() { return backend_; }
    const engine::LogCapture& Log() const { return *log_; }
    engine::LogCapture& Log() { return *log_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }

    void RegisterScene(std::string name, engine::SceneBuilder build);
    // Loads at once; null (error logged) for an unknown scene.
    engine::Scene* LoadScene(const std::string& name);

    // Runs frames of `delta` virtual seconds each (the world's frame delta when omitted).
    void Step(int frames = 1);
    void Step(int frames, double delta);
    // Runs frames until at least `seconds` of virtual time have passed, or until a frame leaves the clock
    // where it was (a zero delta, a shut-down player).
    void StepSeconds(double seconds);
    // Runs frames until `done` returns true (checked before each frame); false if maxFrames ran out.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1000);

    // Input for the next frame(s). Positions in screen pixels, origin bottom-left.
    void Touch(int fingerId, engine::Vector2 position, engine::TouchPhase phase);
    // Press on the next frame, release on the one after; runs both frames.
    void Click(engine::Vector2 position);
    void MouseDown(engine::Vector2 position, int button = 0);
    void MouseUp(engine::Vector2 position, int button = 0);
    // Focus or pause change delivered during the next frame's input phase; runs that frame.
    void SetFocus(bool hasFocus);
    void SetPause(bool paused);

  private:
    std::unique_ptr<engine::LogCapture> log_;
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    HeadlessBackend backend_;
    std::unique_ptr<engine::Player> player_;
};

}  // namespace platform::headless
