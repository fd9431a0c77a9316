// drillrun: the game's program. Until the game's scenes exist it runs a headless demo scene: a rig
// descends through the ground for the requested number of frames while its drill head spins, and the
// program reports what happens.
#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/services/prefs.h>
#include <platform/headless/headless_backend.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace {

// Moves its object down at a fixed speed and reports the depth once per simulated second.
class DemoRig : public engine::Component {
  public:
    float speed = 2.5f;  // metres per second

    float Depth() const { return -transform().Position().y; }

  protected:
    void Start() override { engine::log::Info("Rig starts drilling at depth 0 m"); }
    void Update() override {
        const engine::Time& time = engine::Player::Current()->GetTime();
        transform().Translate(engine::Vector3::Down() * (speed * time.DeltaTime()), engine::Space::World);
        const auto second = static_cast<int>(time.TimeSinceStart());
        if (second != lastReported_) {
            lastReported_ = second;
            engine::log::Info("t=" + std::to_string(second) + " s: rig at depth " + std::to_string(Depth()) +
                              " m");
        }
    }
    void OnDestroy() override { engine::log::Info("Rig stops at depth " + std::to_string(Depth()) + " m"); }

  private:
    int lastReported_ = 0;
};

class DemoDrillHead : public engine::Component {
  protected:
    void Update() override {
        const float dt = engine::Player::Current()->GetTime().DeltaTime();
        transform().Rotate(engine::Vector3::Up(), 360.0f * dt, engine::Space::Self);
    }
};

void BuildDemo(engine::Scene& scene) {
    auto& rig = scene.CreateGameObject("Rig");
    rig.AddComponent<DemoRig>();
    auto& head = scene.CreateGameObject("DrillHead", &rig.transform());
    head.transform().SetLocalPosition({0, -1, 0});
    head.AddComponent<DemoDrillHead>();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Drill Run. Without a window backend yet, it always runs the headless demo scene."};
    bool headless = false;
    int frames = 180;
    std::string dataDir;
    std::string logLevel = "info";
    app.add_flag("--headless", headless, "Run without a window (the only mode for now)");
    app.add_option("--frames", frames, "Frames to run at 60 frames per second of virtual time")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--data-dir", dataDir,
                   "Persistent data folder (saves and preferences); none when omitted");
    app.add_option("--log-level", logLevel, "Lowest log level shown: info, error or off")
        ->check(CLI::IsMember({"info", "error", "off"}));
    CLI11_PARSE(app, argc, argv);

    engine::LogLevel level = engine::LogLevel::Info;
    engine::log::ParseLevel(logLevel, level);
    engine::log::SetLevel(level);

    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::ApplicationSettings settings;
    settings.persistentDataPath = dataDir;
    engine::Player player(backend, settings);

    if (player.App().DataFolderUsable()) {
        engine::Prefs& prefs = player.App().GetPrefs();
        const int runs = prefs.GetInt("demo_runs") + 1;
        prefs.SetInt("demo_runs", runs);
        engine::log::Info("Demo run number " + std::to_string(runs) + " with data folder '" + dataDir + "'");
    }

    player.Scenes().RegisterScene("Demo", BuildDemo);
    if (player.Scenes().LoadScene("Demo") == nullptr) {
        return 1;
    }
    engine::log::Info("Loaded scene 'Demo'; running " + std::to_string(frames) + " frames headless");
    const std::int64_t ran = player.Run(frames);
    player.Shutdown();
    engine::log::Info("Demo finished after " + std::to_string(ran) + " frames (" +
                      std::to_string(player.GetTime().RealtimeSinceStartup()) + " s of virtual time)");
    return 0;
}
