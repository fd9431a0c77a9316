/*
 * Filters log lines by level, then passes them to a coloured stderr logger and to registered sink
 * callbacks; a capture object registers itself as such a sink and stores the lines for later
 * queries. One process-wide registry holds the threshold, the console switch and the sinks. The
 * two settings are atomics read without locking, while the sink list is guarded by a mutex that
 * stays held while sinks run.
 */
#include <engine/log.h>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<log::SinkId, std::function<void(const LogLine&)>>> sinks;
    log::SinkId nextId = 1;
    std::atomic<LogLevel> level{LogLevel::Info};
    std::atomic<bool> console{true};
    std::shared_ptr<spdlog::logger> consoleLogger;

    Registry() {
        // spdlog registers this logger by name and throws on a duplicate name, so the constructor
        // must run once; the local static in GetRegistry ensures that.
        consoleLogger = spdlog::stderr_color_mt("drill");
        consoleLogger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        consoleLogger->set_level(spdlog::level::info);
    }
};

Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view text) {
    Registry& r = GetRegistry();
    // Off works only as a threshold: a line sent with that level is dropped whatever the setting.
    if (level < r.level.load(std::memory_order_relaxed) || level == LogLevel::Off) {
        return;
    }
    if (r.console.load(std::memory_order_relaxed)) {
        // Passing the text as an argument to "{}" keeps braces inside it from being read as format
        // fields.
        r.consoleLogger->log(level == LogLevel::Error ? spdlog::level::err : spdlog::level::info, "{}", text);
    }
    // Sinks run under this non-recursive mutex, so a sink must not log, add or remove sinks
    // itself. In return, no sink call is still running once RemoveSink returns.
    std::lock_guard lock(r.mutex);
    if (r.sinks.empty()) {
        return;
    }
    LogLine line{level, std::string(text)};
    for (auto& [id, sink] : r.sinks) {
        sink(line);
    }
}

void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void SetLevel(LogLevel level) {
    GetRegistry().level.store(level);
}
LogLevel GetLevel() {
    return GetRegistry().level.load();
}
void SetConsoleEnabled(bool enabled) {
    GetRegistry().console.store(enabled);
}

// Matches exact lowercase words; on failure `out` keeps its old value.
bool ParseLevel(std::string_view text, LogLevel& out) {
    if (text == "info") {
        out = LogLevel::Info;
    } else if (text == "error") {
        out = LogLevel::Error;
    } else if (text == "off") {
        out = LogLevel::Off;
    } else {
        return false;
    }
    return true;
}

SinkId AddSink(std::function<void(const LogLine&)> sink) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    SinkId id = r.nextId++;
    r.sinks.emplace_back(id, std::move(sink));
    return id;
}

void RemoveSink(SinkId id) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.sinks, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace log

LogCapture::LogCapture(bool silenceConsole) : restoreConsole_(false) {
    // Only the capture that turned the console off turns it back on, so a nested capture leaves it
    // silent for the outer one.
    if (silenceConsole && GetRegistry().console.load()) {
        log::SetConsoleEnabled(false);
        restoreConsole_ = true;
    }
    id_ = log::AddSink([this](const LogLine& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() {
    // Unregister first: the sink holds `this` and writes to members about to be destroyed.
    log::RemoveSink(id_);
    if (restoreConsole_) {
        log::SetConsoleEnabled(true);
    }
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        if (line.level == level) {
            out.push_back(line.text);
        }
    }
    return out;
}

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) {
        return line.level == level && line.text.find(fragment) != std::string::npos;
    });
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& line) { return line.text.find(fragment) != std::string::npos; });
}

std::size_t LogCapture::Count(std::string_view exactText) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        lines_.begin(), lines_.end(), [&](const LogLine& line) { return line.text == exactText; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
