/*
 * Drives an engine player over the headless backend for tests. Input is queued on the backend and
 * waits there until a frame polls it: Click, SetFocus and SetPause run the frames themselves,
 * while Touch, MouseDown and MouseUp leave that to the caller. The stepping methods differ in what
 * ends them: a frame count, a span of engine time or a condition.
 */
#include <platform/headless/test_world.h>

#include <atomic>
#include <chrono>
#include <system_error>

namespace platform::headless {

namespace {
std::filesystem::path MakeTempDataDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The stamp tells separate runs apart, and the counter tells apart worlds that one process
    // makes within the same clock tick.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("drill-testworld-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}
}  // namespace

TestWorld::TestWorld(TestWorldOptions options)
    : log_(std::make_unique<engine::LogCapture>(true)), backend_(options.frameDelta) {
    if (options.dataDir.empty()) {
        dataDir_ = MakeTempDataDir();
        ownsDataDir_ = true;
    } else {
        dataDir_ = options.dataDir;
    }
    backend_.SetScreen(options.screen);
    backend_.SetDevice(options.device);
    engine::ApplicationSettings settings;
    settings.productName = options.productName;
    settings.version = options.version;
    settings.persistentDataPath = dataDir_;
    player_ = std::make_unique<engine::Player>(backend_, std::move(settings));
}

TestWorld::~TestWorld() {
    // The player goes first, while its data folder and the backend it was built on still exist. A
    // folder passed in by the caller is left in place.
    player_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

void TestWorld::RegisterScene(std::string name, engine::SceneBuilder build) {
    Scenes().RegisterScene(std::move(name), std::move(build));
}

engine::Scene* TestWorld::LoadScene(const std::string& name) {
    return Scenes().LoadScene(name);
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        player_->RunFrame();
    }
}

void TestWorld::Step(int frames, double delta) {
    const double previous = backend_.FrameDelta();
    backend_.SetFrameDelta(delta);
    Step(frames);
    backend_.SetFrameDelta(previous);
}

void TestWorld::StepSeconds(double seconds) {
    // The 1e-9 slack absorbs rounding in summed deltas: ten additions of 0.1 give
    // 0.9999999999999999, which would otherwise cost an eleventh frame to reach 1.0.
    const double end = player_->GetTime().RealtimeSinceStartup() + seconds - 1e-9;
    while (player_->GetTime().RealtimeSinceStartup() < end) {
        const double before = player_->GetTime().RealtimeSinceStartup();
        player_->RunFrame();
        if (!(player_->GetTime().RealtimeSinceStartup() > before)) {
            break;  // a frozen clock (no delta, one lost to rounding, a shut-down player) never gets there
        }
    }
}

bool TestWorld::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        player_->RunFrame();
    }
    // The last permitted frame may have met the condition, so it is checked once more; with
    // maxFrames 0 this is the sole check.
    return done();
}

void TestWorld::Touch(int fingerId, engine::Vector2 position, engine::TouchPhase phase) {
    backend_.QueueTouch(fingerId, position, phase);
}

void TestWorld::Click(engine::Vector2 position) {
    backend_.QueueMouseButton(0, true, position);
    // Splits press and release over two frames, which is why two are stepped below.
    backend_.QueueNextFrame();
    backend_.QueueMouseButton(0, false, position);
    Step(2);
}

void TestWorld::MouseDown(engine::Vector2 position, int button) {
    backend_.QueueMouseButton(button, true, position);
}
void TestWorld::MouseUp(engine::Vector2 position, int button) {
    backend_.QueueMouseButton(button, false, position);
}

void TestWorld::SetFocus(bool hasFocus) {
    backend_.QueueFocus(hasFocus);
    Step(1);
}

void TestWorld::SetPause(bool paused) {
    backend_.QueuePause(paused);
    Step(1);
}

}  // namespace platform::headless
