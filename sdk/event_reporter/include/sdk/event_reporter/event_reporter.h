#pragma once
// The event-reporting SDK: activated once with the app's API key, then reports named events with a
// parameter table. Like the real kind it refuses reports before activation.
//
// Stand-in behaviour (ReporterOptions, set from the analytics settings so tests can drive each case):
// `activationThrows` makes Activate fail as with a rejected key, `failReports` makes every report throw
// as a broken SDK build would. Reports that went through are kept (the last `kKeptReports`) so tests and
// the debug view can see what left the game. Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace sdk::event_reporter {

using Value = std::variant<std::string_view, std::int64_t, double, bool>;
struct Param {
    std::string_view name;
    Value value;
};

struct ReporterOptions {
    bool activationThrows = false;
    bool failReports = false;
};

struct Report {
    std::string name;
    // "name=value" pairs joined by ";", in the table's order.
    std::string parameters;
};

class Reporter {
  public:
    static constexpr std::size_t kKeptReports = 256;

    explicit Reporter(ReporterOptions options = {}) : options_(options) {}

    // Throws std::invalid_argument for an empty key, std::runtime_error when told to fail.
    void Activate(std::string_view apiKey);
    bool IsActivated() const { return activated_; }

    // Throws std::logic_error before activation, std::runtime_error when told to fail.
    void ReportEvent(std::string_view name, std::span<const Param> parameters);

    const std::deque<Report>& Reports() const { return reports_; }
    std::uint64_t ReportCount() const { return reportCount_; }

  private:
    ReporterOptions options_;
    bool activated_ = false;
    std::deque<Report> reports_;
    std::uint64_t reportCount_ = 0;
};

}  // namespace sdk::event_reporter
