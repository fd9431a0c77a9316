/*
 * Turns each report's parameter table into one string and keeps the latest reports in a bounded
 * queue. Activate must succeed before ReportEvent is accepted. Names and values are copied into
 * the report, so the caller's views need to live only for the call.
 */
#include <sdk/event_reporter/event_reporter.h>

#include <charconv>
#include <stdexcept>

namespace sdk::event_reporter {

namespace {

void AppendValue(std::string& out, const Value& value) {
    char digits[32];
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        out += *text;
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // to_chars ignores the locale and adds no terminator, so the returned end pointer sets the
        // length. 32 characters hold the longest int64 (20) and the shortest exact form of a
        // double.
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *integer).ptr);
    } else if (const auto* real = std::get_if<double>(&value)) {
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *real).ptr);
    } else {
        out += std::get<bool>(value) ? "true" : "false";
    }
}

}  // namespace

void Reporter::Activate(std::string_view apiKey) {
    if (apiKey.empty()) {
        throw std::invalid_argument("event reporter: no API key");
    }
    if (options_.activationThrows) {
        throw std::runtime_error("event reporter: activation rejected");
    }
    activated_ = true;
}

void Reporter::ReportEvent(std::string_view name, std::span<const Param> parameters) {
    if (!activated_) {
        throw std::logic_error("event reporter: report before activation");
    }
    if (options_.failReports) {
        throw std::runtime_error("event reporter: report failed");
    }
    // Reuse the oldest kept report's storage once the window is full.
    Report report;
    if (reports_.size() == kKeptReports) {
        report = std::move(reports_.front());
        reports_.pop_front();
    }
    report.name.assign(name);
    report.parameters.clear();
    for (const Param& p : parameters) {
        // Empty means first pair, since each pair adds at least '='. Level 3 and win true give
        // "level=3;win=true".
        if (!report.parameters.empty()) {
            report.parameters += ';';
        }
        report.parameters += p.name;
        report.parameters += '=';
        AppendValue(report.parameters, p.value);
    }
    reports_.push_back(std::move(report));
    // Counts beyond the window: after 300 reports, 256 are kept and this is 300.
    ++reportCount_;
}

}  // namespace sdk::event_reporter
