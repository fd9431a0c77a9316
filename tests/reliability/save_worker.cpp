// The saving child of the crash-consistency test: loads the save set from the folder it is given, then
// saves step after step as fast as it can, writing "saved <n>" to stdout after each Save() that returned,
// until it is killed.
#include "save_set.h"

#include <engine/log.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    // Straight to the pipe: a line the parent reads was really written before the kill.
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) {
        std::_Exit(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_worker <data folder>\n");
        return 2;
    }
    engine::log::SetLevel(engine::LogLevel::Off);
    fw::data::DataContainer container(argv[1]);
    drill_reliability::RegisterSaveSet(container);
    auto n = static_cast<std::int32_t>(drill_reliability::StepOf(container));
    Say("ready " + std::to_string(n));
    for (;;) {
        drill_reliability::ApplyStep(container, ++n);
        if (!container.Save()) {
            Say("failed " + std::to_string(n));
            return 1;
        }
        Say("saved " + std::to_string(n));
    }
}
