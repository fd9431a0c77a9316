#pragma once
// The one logger of the system. Everything writes through engine::log; sinks decide where lines go.
// The console sink (spdlog) is installed by default; tests add a LogCapture to read lines back.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel : std::uint8_t { Info = 0, Error = 1, Off = 2 };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {

void Info(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// Lines below this level are dropped before reaching any sink (the console and captures alike).
void SetLevel(LogLevel level);
LogLevel GetLevel();

// Turns the console sink on or off (tests that expect errors keep the console quiet this way).
void SetConsoleEnabled(bool enabled);

// Parses "info", "error" or "off"; false when the text names no level.
bool ParseLevel(std::string_view text, LogLevel& out);

using SinkId = std::uint64_t;
SinkId AddSink(std::function<void(const LogLine&)> sink);
void RemoveSink(SinkId id);

}  // namespace log

// Records every line written while it lives. Thread-safe; lines keep their order.
class LogCapture {
  public:
    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts(LogLevel level) const;
    // True when some line of that level contains the fragment.
    bool Contains(std::string_view fragment, LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    std::size_t Count(std::string_view exactText) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    log::SinkId id_;
    bool restoreConsole_;
};

}  // namespace engine
