// drillrun: the game's program. Until the scene flow lands it runs a headless demo loop.
#include <engine/log.h>

#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"Drill Run"};
    bool headless = false;
    int frames = 3;
    app.add_flag("--headless", headless, "Run without a window");
    app.add_option("--frames", frames, "Frames to run");
    CLI11_PARSE(app, argc, argv);
    for (int i = 0; i < frames; ++i) {
        engine::log::Info("demo frame " + std::to_string(i));
    }
    return 0;
}
