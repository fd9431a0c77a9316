/*
 * Answers platform questions by forwarding them to the backend, and settles at construction
 * whether the persistent data folder can hold saved data. The folder check has to run before the
 * prefs are made, because its result chooses between a prefs file in that folder and an empty
 * path. The settings must in turn be stored before the check, which reads the folder from them.
 */
#include <engine/core/application.h>
#include <engine/core/backend.h>
#include <engine/log.h>
#include <engine/services/file_io.h>
#include <engine/services/prefs.h>

#include <fstream>
#include <system_error>

namespace engine {

std::string_view ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Headless:
            return "Headless";
        case RuntimePlatform::LinuxDesktop:
            return "LinuxDesktop";
        case RuntimePlatform::WindowsDesktop:
            return "WindowsDesktop";
        case RuntimePlatform::MacDesktop:
            return "MacDesktop";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhone:
            return "IPhone";
    }
    return "?";
}

Application::Application(Backend& backend, ApplicationSettings settings)
    : backend_(backend), settings_(std::move(settings)) {
    CheckDataFolder();
    // Without a usable folder the prefs stay in memory: one error about the folder says it all.
    prefs_ = std::make_unique<Prefs>(dataFolderUsable_ ? settings_.persistentDataPath / "prefs.json"
                                                       : std::filesystem::path{});
}

Application::~Application() = default;

RuntimePlatform Application::Platform() const {
    return backend_.Platform();
}
const ScreenInfo& Application::Screen() const {
    return backend_.Screen();
}
const DeviceInfo& Application::Device() const {
    return backend_.Device();
}

void Application::OpenURL(std::string_view url) {
    if (url.empty()) {
        log::Error("OpenURL was given an empty URL");
        return;
    }
    backend_.OpenURL(url);
}

NetworkReachability Application::InternetReachability() const {
    return backend_.InternetReachability();
}
std::chrono::system_clock::time_point Application::UtcNow() const {
    return backend_.UtcNow();
}
int Application::UtcOffsetSeconds() const {
    return backend_.UtcOffsetSeconds();
}

// The flag starts false so that each early return leaves it false; it turns true only once the
// folder has been listed and written to.
void Application::CheckDataFolder() {
    const std::filesystem::path& folder = settings_.persistentDataPath;
    dataFolderUsable_ = false;
    if (folder.empty()) {
        log::Info("No persistent data folder is set; nothing will be saved");
        return;
    }
    const std::string name = "Data folder '" + folder.string() + "'";
    std::error_code exists;
    if (std::filesystem::exists(folder, exists) && !std::filesystem::is_directory(folder, exists)) {
        log::Error(name + " is a file, not a folder; nothing will be saved");
        return;
    }
    if (IoStatus made = EnsureDirectory(folder); !made) {
        log::Error(name + " cannot be created: " + made.error + "; nothing will be saved");
        return;
    }
    std::error_code ec;
    // Opening an iterator is the read test. The error_code overload reports a folder that cannot
    // be listed instead of throwing.
    std::filesystem::directory_iterator probeRead(folder, ec);
    if (ec) {
        log::Error(name + " cannot be read: " + ec.message());
        return;
    }
    const std::filesystem::path probe = folder / ".write-probe";
    {
        // Flushing pushes the bytes out of the stream's buffer, so a failed write shows here and
        // not unnoticed in the destructor. The inner block closes the file before it is removed.
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out || !(out << "probe") || !out.flush()) {
            log::Error(name + " cannot be written");
            return;
        }
    }
    // The result is not looked at: a probe left behind is simply truncated by the next check.
    std::filesystem::remove(probe, ec);
    dataFolderUsable_ = true;
}

}  // namespace engine
