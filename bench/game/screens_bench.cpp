// The campaign's screens as drillrun composes them (every module, the "Game" scene, headless, offline so
// no ad is offered), over copies of the shipped assets whose level lists are short levels to win or one
// whose time runs out at once:
//   BM_CampaignRunFrame          a frame mid-run, the reference the window frames are read against;
//   BM_VictoryWindowFrame        a steady frame with the victory window open over the finished run (the
//                                scene behind it keeps animating), heap allocations counted;
//   BM_RestartWindowFrame        the same with the restart window open over the failed run;
//   BM_VictoryPressToNextScreen  from a press on the victory window's button (a click through the
//                                scripted input, as a player's) to the main screen taking a press at
//                                Play (or the rating prompt over it, when its rules open it): frames and
//                                time, allocations on the way;
//   BM_RestartPressToNextScreen  from the restart button to the game screen over the run again, its
//                                controls taking a press;
//   BM_MainScreenFrame           a steady frame on the main screen;
//   BM_SettingsWindowFrame       a steady frame with the settings window open over it;
//   BM_SettingsOpenAndClose      the settings button to the window taking a press at its close button,
//                                and the close button back to the main screen taking one at Play;
//   BM_GameScreenLevelFrames     the frames of a level with the game screen over the run, from Play to
//                                the victory window (the stage bar's fills animating);
//   BM_GameScreenFrame           a steady frame of the game screen over a run under way;
//   BM_PlayPressToGameScreen     Play to the game screen over a run whose controls take a press.
// "allocs/frame" must be 0 for the steady frames; "alloc_frames" counts the frames that allocated at all.
// Each steady measurement holds about ten connectivity probes (the ads library's HEAD request every 5 s,
// offline here, so the web client answers without its worker); "allocs/probe" must be 0 too (it was 10,
// one frame in 300 allocating, until the probe kept one loop and one request definition and the web
// client reused its request state: bench/README.md has the figures).
#include <drill/autoplayer.h>
#include <drill/campaign.h>
#include <drill/game_config.h>
#include <drill/run_windows.h>

#include <fw/ads/connectivity.h>
#include <fw/app/app_root.h>
#include <fw/rateus/rate_us.h>
#include <fw/screens/end_windows.h>
#include <fw/screens/main_screen.h>
#include <fw/screens/screens_module.h>
#include <fw/screens/settings_window.h>
#include <fw/screens/ui_scene.h>

#include <engine/core/game_object.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <bench_support/frame_meter.h>
#include <bench_support/ratios.h>
#include <test_support/alloc_counter.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A copy of the shipped assets with its own level list, made once per list and removed at exit.
fs::path CampaignAssets(const std::string& kind, const std::string& levels) {
    static std::vector<fs::path> made;
    const fs::path dir =
        fs::temp_directory_path() / ("drill_screens_bench_" + std::to_string(::getpid()) + "_" + kind);
    if (std::find(made.begin(), made.end(), dir) == made.end()) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(drill::DefaultAssetsDir(), dir, fs::copy_options::recursive);
        std::ofstream(dir / "campaign" / "CampaignLevels.json")
            << R"({"loadDebugLevel": false, "levelGenerationType": 1, "levels": [)" << levels << "]}";
        if (made.empty()) {
            std::atexit([] {
                for (const fs::path& d : made) {
                    fs::remove_all(d);
                }
            });
        }
        made.push_back(dir);
    }
    return dir;
}

// Two short levels to win in turn (no time limit), or one that always runs out of time.
constexpr const char* kWinLevels =
    R"({"levelId": "short", "distance": 30.0, "stages": 2, "rewardData": {"ItemId": "coins", "Count": 5}},
       {"levelId": "short_b", "distance": 40.0, "stages": 2, "rewardData": {"ItemId": "coins", "Count": 6}})";
constexpr const char* kFailLevels =
    R"({"levelId": "hopeless", "distance": 5000.0, "stages": 3, "timeLimit": 1.0,
        "rewardData": {"ItemId": "coins", "Count": 5}})";

struct Campaign {
    explicit Campaign(bool failing = false) {
        world.Backend().SetOnline(false);
        const fs::path assets =
            failing ? CampaignAssets("fail", kFailLevels) : CampaignAssets("win", kWinLevels);
        root = std::make_unique<fw::app::AppRoot>(
            world.Player(),
            drill::MakeCampaignComposition(std::make_shared<engine::json::ConfigAssets>(assets), {3}));
        start = root->Start();
        world.Log().Clear();
    }
    ~Campaign() { world.Log().Clear(); }

    template <class T>
    T* Find() {
        engine::Scene* game = world.Scenes().GetSceneByName("Game");
        return game != nullptr ? game->FindFirstObjectOfType<T>(true) : nullptr;
    }
    template <class T>
    T* Shown() {
        T* view = Find<T>();
        return view != nullptr && view->gameObject().ActiveInHierarchy() ? view : nullptr;
    }
    // The scripted player plays until `done`, then lets go before it presses anything more.
    bool PlayUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        if (done()) {
            return true;
        }
        auto player = std::make_unique<drill::Autoplayer>(world.Player(), 1000, 3);
        player->Attach();
        for (int i = 0; i < maxFrames; ++i) {
            world.Step();
            world.Log().Clear();
            if (done()) {
                player.reset();
                world.Player().ScriptedInput().Clear();
                return true;
            }
        }
        return false;
    }
    // Whether a press at the centre of `target` would reach it: shown, interactable and first under the
    // point.
    bool TakesPress(engine::ui::Selectable* target) {
        if (target == nullptr || !target->gameObject().ActiveInHierarchy() || !target->IsInteractable()) {
            return false;
        }
        const engine::Vector2 at = Center(*target);
        engine::ui::UiSystem::Of(world.Scenes())->RaycastAll(at, hits);
        return !hits.empty() && hits.front().gameObject != nullptr &&
               (hits.front().gameObject == &target->gameObject() ||
                hits.front().gameObject->transform().IsChildOf(target->transform()));
    }
    static engine::Vector2 Center(const engine::Component& c) {
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The game screen over a run whose speed control takes a press (the game screen itself has no
    // buttons in the campaign).
    bool GameScreenInteractive() {
        drill::LevelInfoWindow* run = Shown<drill::LevelInfoWindow>();
        return Shown<fw::screens::GameScreenWindowView>() != nullptr && run != nullptr &&
               TakesPress(run->SpeedSlider());
    }

    engine::di::Container* Scene() {
        engine::Scene* game = world.Scenes().GetSceneByName("Game");
        return game != nullptr ? root->Context().ForScene(*game) : nullptr;
    }
    // The main screen, shown and taking a press at Play.
    fw::screens::MainScreenWindowView* MainScreen() {
        auto* view = Shown<fw::screens::MainScreenWindowView>();
        return view != nullptr && TakesPress(view->playButton.Get()) ? view : nullptr;
    }
    // The settings window (either form), shown and taking a press at its close button.
    engine::ui::Button* SettingsClose() {
        if (auto* window = Shown<fw::screens::SettingsWindowView>()) {
            return TakesPress(window->closeButton.Get()) ? window->closeButton.Get() : nullptr;
        }
        if (auto* widget = Shown<fw::screens::SettingsWidgetView>()) {
            return TakesPress(widget->closeButton.Get()) ? widget->closeButton.Get() : nullptr;
        }
        return nullptr;
    }
    // A click through the scripted input, as a player's; the frames until `ready` are counted and timed.
    struct Press {
        int frames = 0;
        double seconds = 0;
        std::uint64_t allocations = 0;
        bool reached = false;
    };
    Press PressUntil(engine::ui::Selectable& target, const std::function<bool()>& ready) {
        Press press;
        const engine::Vector2 at = Center(target);
        const std::uint64_t before = test_support::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        world.Player().ScriptedInput().QueueMouseButton(0, true, at);
        world.Player().ScriptedInput().QueueNextFrame();
        world.Player().ScriptedInput().QueueMouseButton(0, false, at);
        while (press.frames < 600 && !(press.frames > 0 && ready())) {
            world.Player().RunFrame();
            ++press.frames;
        }
        press.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        press.allocations = test_support::AllocationCount() - before;
        press.reached = press.frames < 600;
        world.Log().Clear();
        return press;
    }

    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
    std::optional<std::string> start;
    std::vector<engine::ui::RaycastResult> hits;
};

// Steady frames of whatever the campaign shows now. Frames in which the ads library's connectivity probe
// finished (one every 5 s whatever the screen) are counted apart too: "probes", "allocs/probe" and
// "probe_frame_us" (their median time).
void MeasureFrames(benchmark::State& state, Campaign& c) {
    // Warm: pools, text layouts, the hit list, and the start's own background work done (install checks,
    // the remote configuration's paced retries offline), so what is left is what every frame does.
    for (int i = 0; i < 900; ++i) {
        c.world.Player().RunFrame();
    }
    const auto& tracker = c.root->Context().Project().Resolve<fw::ads::NetworkConnectionTracker>();
    bench_support::FrameMeter meter(static_cast<std::size_t>(state.max_iterations));
    std::vector<double> probeMicros;
    probeMicros.reserve(static_cast<std::size_t>(state.max_iterations));
    std::uint64_t probeAllocations = 0;
    int probes = 0;
    for (auto _ : state) {
        // Read around the meter (it allocates nothing): a probe frame's time includes its few reads.
        const int probesBefore = tracker.ProbeCount();
        const std::uint64_t before = test_support::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        meter.Frame([&] { c.world.Player().RunFrame(); });
        const auto t1 = std::chrono::steady_clock::now();
        if (tracker.ProbeCount() != probesBefore) {
            probes += tracker.ProbeCount() - probesBefore;
            probeAllocations += test_support::AllocationCount() - before;
            probeMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    meter.Report(state);
    std::sort(probeMicros.begin(), probeMicros.end());
    state.counters["probes"] = probes;
    state.counters["allocs/probe"] = probes ? static_cast<double>(probeAllocations) / probes : 0;
    state.counters["probe_frame_us"] = probeMicros.empty() ? 0.0 : probeMicros[probeMicros.size() / 2];
    if (probes == 0) {
        state.SkipWithError("no connectivity probe finished while measured");
    }
    c.world.Log().Clear();
}

void BM_CampaignRunFrame(benchmark::State& state) {
    Campaign c;
    drill::LevelInfoWindow* run = nullptr;
    // The first level under way at the scripted player's speed, its distance then put out of reach.
    if (c.start || !c.PlayUntil([&] {
            run = c.Shown<drill::LevelInfoWindow>();
            return run != nullptr && run->SpeedSlider() != nullptr &&
                   run->SpeedSlider()->NormalizedValue() > 0.5f;
        })) {
        state.SkipWithError("the campaign's first run did not get going");
        return;
    }
    engine::Scene* game = c.world.Scenes().GetSceneByName("Game");
    c.root->Context().ForScene(*game)->Resolve<drill::ICoreGameplay>().GetMover()->SetDistance(1e12f);
    MeasureFrames(state, c);
    if (c.Shown<drill::LevelInfoWindow>() == nullptr) {
        state.SkipWithError("the run ended while measured");
    }
}
BENCHMARK(BM_CampaignRunFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_VictoryWindowFrame(benchmark::State& state) {
    Campaign c;
    if (c.start || !c.PlayUntil([&] { return c.Shown<fw::screens::VictoryWindowView>() != nullptr; })) {
        state.SkipWithError("the campaign did not reach its first victory");
        return;
    }
    MeasureFrames(state, c);
    if (c.Shown<fw::screens::VictoryWindowView>() == nullptr) {
        state.SkipWithError("the victory window closed while measured");
    }
}
BENCHMARK(BM_VictoryWindowFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RestartWindowFrame(benchmark::State& state) {
    Campaign c(true);
    if (c.start || !c.PlayUntil([&] { return c.Shown<fw::screens::RestartWindowView>() != nullptr; })) {
        state.SkipWithError("the campaign did not reach a failed level");
        return;
    }
    MeasureFrames(state, c);
    if (c.Shown<fw::screens::RestartWindowView>() == nullptr) {
        state.SkipWithError("the restart window closed while measured");
    }
}
BENCHMARK(BM_RestartWindowFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Each iteration: play to the window (untimed), press its button, run frames until the next screen takes
// a press (timed). "frames" is the mean count of frames from the press to that frame, the press's own
// frame included.
template <class View>
void MeasurePressToNextScreen(benchmark::State& state, bool failing, engine::ui::Button* (*button)(View&),
                              bool (*next)(Campaign&)) {
    Campaign c(failing);
    if (c.start) {
        state.SkipWithError(c.start->c_str());
        return;
    }
    std::uint64_t frames = 0;
    std::uint64_t allocations = 0;
    std::int64_t presses = 0;
    for (auto _ : state) {
        if (!c.PlayUntil([&] { return c.Shown<View>() != nullptr; })) {
            state.SkipWithError("the campaign did not reach the window");
            return;
        }
        c.world.Step(2);  // the window's first frames are not the press's cost
        View* view = c.Shown<View>();
        engine::ui::Button* target = view != nullptr ? button(*view) : nullptr;
        if (target == nullptr || !c.TakesPress(target)) {
            state.SkipWithError("the window's button takes no press");
            return;
        }
        const Campaign::Press press = c.PressUntil(*target, [&] { return next(c); });
        if (!press.reached) {
            state.SkipWithError("the next screen never took a press");
            return;
        }
        state.SetIterationTime(press.seconds);
        allocations += press.allocations;
        const int n = press.frames;
        frames += static_cast<std::uint64_t>(n);
        ++presses;
        c.world.Log().Clear();
    }
    state.counters["frames"] = presses ? static_cast<double>(frames) / static_cast<double>(presses) : 0;
    state.counters["allocs/press"] =
        presses ? static_cast<double>(allocations) / static_cast<double>(presses) : 0;
}

void BM_VictoryPressToNextScreen(benchmark::State& state) {
    MeasurePressToNextScreen<fw::screens::VictoryWindowView>(
        state, false,
        [](fw::screens::VictoryWindowView& v) -> engine::ui::Button* {
            return v.doneButton.Get() != nullptr && v.doneButton.Get()->gameObject().ActiveSelf()
                       ? v.doneButton.Get()
                       : v.claimButton.Get();
        },
        [](Campaign& c) {
            // The rating prompt may open over the main screen by its level rules: then it takes the press.
            auto* rate = c.Shown<fw::rateus::RateUsPopupView>();
            return rate != nullptr ? c.TakesPress(rate->laterButton.Get()) : c.MainScreen() != nullptr;
        });
}
BENCHMARK(BM_VictoryPressToNextScreen)->Iterations(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RestartPressToNextScreen(benchmark::State& state) {
    MeasurePressToNextScreen<fw::screens::RestartWindowView>(
        state, true,
        [](fw::screens::RestartWindowView& v) -> engine::ui::Button* { return v.restartButton.Get(); },
        [](Campaign& c) { return c.GameScreenInteractive(); });
}
BENCHMARK(BM_RestartPressToNextScreen)->Iterations(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the main screen, the settings window and the game screen

// The campaign at its start, on the main screen (taking a press at Play), the settings button set to open
// the settings window.
bool ToMainScreen(benchmark::State& state, Campaign& c) {
    if (c.start) {
        state.SkipWithError(c.start->c_str());
        return false;
    }
    if (!c.world.StepUntil([&] { return c.MainScreen() != nullptr; }, 1200)) {
        state.SkipWithError("no main screen took a press");
        return false;
    }
    auto& model = c.Scene()->Resolve<fw::screens::MainScreenWindowModel>();
    if (!model.SettingsWindow()) {
        model.SetSettingsWindow(fw::ui::WindowType::Of<fw::screens::SettingsMenuController>());
    }
    c.world.Log().Clear();
    return true;
}

void BM_MainScreenFrame(benchmark::State& state) {
    Campaign c;
    if (!ToMainScreen(state, c)) {
        return;
    }
    MeasureFrames(state, c);
    if (c.MainScreen() == nullptr) {
        state.SkipWithError("the main screen went while measured");
    }
}
BENCHMARK(BM_MainScreenFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_SettingsWindowFrame(benchmark::State& state) {
    Campaign c;
    if (!ToMainScreen(state, c)) {
        return;
    }
    if (!c.PressUntil(*c.MainScreen()->settingsButton.Get(), [&] {
              return c.SettingsClose() != nullptr;
          }).reached) {
        state.SkipWithError("the settings window did not open");
        return;
    }
    MeasureFrames(state, c);
    if (c.SettingsClose() == nullptr) {
        state.SkipWithError("the settings window went while measured");
    }
}
BENCHMARK(BM_SettingsWindowFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The settings button to the settings window taking a press at its close button, and the close button
// back to the main screen taking one at Play: one of each per iteration.
void BM_SettingsOpenAndClose(benchmark::State& state) {
    Campaign c;
    if (!ToMainScreen(state, c)) {
        return;
    }
    Campaign::Press open;
    Campaign::Press close;
    int openFrames = 0;
    int closeFrames = 0;
    std::uint64_t allocations = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        open =
            c.PressUntil(*c.MainScreen()->settingsButton.Get(), [&] { return c.SettingsClose() != nullptr; });
        if (!open.reached) {
            state.SkipWithError("the settings window did not take a press");
            return;
        }
        close = c.PressUntil(*c.SettingsClose(), [&] { return c.MainScreen() != nullptr; });
        if (!close.reached) {
            state.SkipWithError("the main screen did not take a press again");
            return;
        }
        state.SetIterationTime(open.seconds + close.seconds);
        openFrames += open.frames;
        closeFrames += close.frames;
        allocations += open.allocations + close.allocations;
        ++rounds;
    }
    state.counters["open_frames"] =
        rounds ? static_cast<double>(openFrames) / static_cast<double>(rounds) : 0;
    state.counters["close_frames"] =
        rounds ? static_cast<double>(closeFrames) / static_cast<double>(rounds) : 0;
    state.counters["allocs/round"] =
        rounds ? static_cast<double>(allocations) / static_cast<double>(rounds) : 0;
}
BENCHMARK(BM_SettingsOpenAndClose)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Frames of the game screen over a run at full speed: from Play on the main screen to the victory window,
// the stage bar filling as each depth stage is passed (its tweens running). "alloc_frames" counts the
// frames that allocated at all, the run's own first frames among them.
void BM_GameScreenLevelFrames(benchmark::State& state) {
    Campaign c;
    if (!ToMainScreen(state, c)) {
        return;
    }
    std::vector<double> micros;
    std::uint64_t allocatingFrames = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Campaign::Press play =
            c.PressUntil(*c.MainScreen()->playButton.Get(), [&] { return c.GameScreenInteractive(); });
        if (!play.reached) {
            state.SkipWithError("Play did not lead to the game screen");
            return;
        }
        // Full speed through the run's own control; no scripted player in the measured frames.
        c.Shown<drill::LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
        state.ResumeTiming();
        while (c.Shown<fw::screens::VictoryWindowView>() == nullptr && frames < 200000) {
            const std::uint64_t before = test_support::AllocationCount();
            const auto t0 = std::chrono::steady_clock::now();
            c.world.Player().RunFrame();
            const auto t1 = std::chrono::steady_clock::now();
            allocatingFrames += test_support::AllocationCount() != before ? 1 : 0;
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            ++frames;
        }
        state.PauseTiming();
        // Back to the main screen: the victory's button, then a rating prompt's "later" if one opens.
        c.world.Step(2);
        if (auto* victory = c.Shown<fw::screens::VictoryWindowView>()) {
            engine::ui::Button* done = victory->doneButton.Get();
            c.PressUntil(
                done != nullptr && done->gameObject().ActiveSelf() ? *done : *victory->claimButton.Get(),
                [&] { return c.MainScreen() != nullptr || c.Shown<fw::rateus::RateUsPopupView>(); });
        }
        if (auto* rate = c.Shown<fw::rateus::RateUsPopupView>()) {
            c.world.Step(30);
            c.PressUntil(*rate->laterButton.Get(), [&] { return c.MainScreen() != nullptr; });
        }
        if (c.MainScreen() == nullptr) {
            state.SkipWithError("the victory did not lead back to the main screen");
            return;
        }
        state.ResumeTiming();
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros.empty() ? 0.0 : micros[micros.size() / 2];
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["alloc_frames"] = static_cast<double>(allocatingFrames);
}
BENCHMARK(BM_GameScreenLevelFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

// A steady frame of the game screen over a run under way, its distance out of reach.
void BM_GameScreenFrame(benchmark::State& state) {
    Campaign c;
    if (!ToMainScreen(state, c)) {
        return;
    }
    if (!c.PressUntil(*c.MainScreen()->playButton.Get(), [&] { return c.GameScreenInteractive(); }).reached) {
        state.SkipWithError("Play did not lead to the game screen");
        return;
    }
    engine::Scene* game = c.world.Scenes().GetSceneByName("Game");
    c.root->Context().ForScene(*game)->Resolve<drill::ICoreGameplay>().GetMover()->SetDistance(1e12f);
    c.Shown<drill::LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    MeasureFrames(state, c);
    if (!c.GameScreenInteractive()) {
        state.SkipWithError("the game screen went while measured");
    }
}
BENCHMARK(BM_GameScreenFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Play on the main screen to the game screen over a run whose controls take a press (offline: the
// main_screen interstitial is refused at once).
void BM_PlayPressToGameScreen(benchmark::State& state) {
    Campaign c;
    if (!ToMainScreen(state, c)) {
        return;
    }
    std::uint64_t frames = 0;
    std::uint64_t allocations = 0;
    std::int64_t presses = 0;
    for (auto _ : state) {
        if (!c.PlayUntil([&] { return c.MainScreen() != nullptr; })) {
            state.SkipWithError("no main screen to press Play on");
            return;
        }
        const Campaign::Press play =
            c.PressUntil(*c.MainScreen()->playButton.Get(), [&] { return c.GameScreenInteractive(); });
        if (!play.reached) {
            state.SkipWithError("Play did not lead to the game screen");
            return;
        }
        state.SetIterationTime(play.seconds);
        frames += static_cast<std::uint64_t>(play.frames);
        allocations += play.allocations;
        ++presses;
    }
    state.counters["frames"] = presses ? static_cast<double>(frames) / static_cast<double>(presses) : 0;
    state.counters["allocs/press"] =
        presses ? static_cast<double>(allocations) / static_cast<double>(presses) : 0;
}
BENCHMARK(BM_PlayPressToGameScreen)->Iterations(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A window frame against a frame of the run under it: what the open window adds (or saves).
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_VictoryWindowFrame/iterations:3000", "BM_CampaignRunFrame/iterations:3000", 0},
         {"BM_RestartWindowFrame/iterations:3000", "BM_CampaignRunFrame/iterations:3000", 0}});
}
