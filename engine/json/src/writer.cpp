/*
 * Builds indented JSON by appending straight to one string. A stack of frames records for each
 * open container whether it is an array and whether it is still empty; BeforeValue and Key use it
 * to place commas and line breaks, and the closing calls pop it. In an object a value must follow
 * a Key call, whose flag keeps that value on the key's line. A key outside an object throws
 * std::logic_error, while a non-finite number is written as 0.0 and logged.
 */
#include <engine/json/writer.h>

#include <engine/log.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace engine::json {
namespace {

template <class T>
bool AppendFloating(std::string& out, T value) {
    if (!std::isfinite(value)) {
        out += "0.0";
        return false;
    }
    char buffer[400];  // the widest fixed double below 1e21 with its fraction fits easily
    const T magnitude = std::fabs(value);
    // Zero and magnitudes from 1e-6 up to 1e21 are written without an exponent, the rest in the
    // shortest form: 5.0 gives "5" and then "5.0", while 1e21 gives "1e+21" and gets no ".0".
    const bool plain = magnitude == T(0) || (magnitude >= T(1e-6) && magnitude < T(1e21));
    auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                           : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) {
        out += "0.0";
        return false;
    }
    std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
    out += digits;
    if (plain && digits.find('.') == std::string_view::npos) {
        out += ".0";
    }
    return true;
}

bool NeedsEscaping(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count too, although valid UTF-8 needs no escape: the slower path has
        // to check them and replace broken sequences.
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') {
            return true;
        }
    }
    return false;
}

}  // namespace

bool AppendDouble(std::string& out, double value) {
    return AppendFloating(out, value);
}

bool AppendFloat(std::string& out, float value) {
    return AppendFloating(out, value);
}

void AppendQuoted(std::string& out, std::string_view text) {
    if (!NeedsEscaping(text)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // ensure_ascii off: UTF-8 stays as it is; invalid sequences are replaced instead of throwing.
    out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Writer::NewLine(std::size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void Writer::BeforeValue() {
    // The key already wrote the comma and the line break. The flag is used up here, so the next
    // value is laid out normally.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!frames_.empty()) {
        Frame& top = frames_.back();
        if (!top.empty) {
            out_ += ',';
        }
        top.empty = false;
        NewLine(frames_.size());
    }
}

void Writer::BeginObject() {
    BeforeValue();
    out_ += '{';
    frames_.push_back(Frame{false, true});
}

void Writer::EndObject() {
    if (frames_.empty()) {
        throw std::logic_error("JSON writer: closing a container that was never opened");
    }
    const bool empty = frames_.back().empty;
    frames_.pop_back();
    if (!empty) {
        NewLine(frames_.size());
    }
    out_ += '}';
}

void Writer::BeginArray() {
    BeforeValue();
    out_ += '[';
    frames_.push_back(Frame{true, true});
}

void Writer::EndArray() {
    // EndObject pops the frame and leaves '}' as the last character, which is then overwritten.
    EndObject();
    out_.back() = ']';
}

void Writer::Key(std::string_view key) {
    if (frames_.empty() || frames_.back().array) {
        throw std::logic_error("JSON writer: member \"" + std::string(key) + "\" outside an object");
    }
    Frame& top = frames_.back();
    if (!top.empty) {
        out_ += ',';
    }
    top.empty = false;
    NewLine(frames_.size());
    AppendQuoted(out_, key);
    out_ += ": ";
    afterKey_ = true;
    lastKey_.assign(key);
}

void Writer::TypeTag(std::string_view typeName) {
    Key("$type");
    BeforeValue();
    std::string tag;
    tag.reserve(typeName.size() + kModuleName.size() + 2);
    tag.append(typeName).append(", ").append(kModuleName);
    AppendQuoted(out_, tag);
}

void Writer::Null() {
    BeforeValue();
    out_ += "null";
}

void Writer::Bool(bool v) {
    BeforeValue();
    out_ += v ? "true" : "false";
}

void Writer::Int(std::int64_t v) {
    BeforeValue();
    // The longest 64-bit values take 20 characters, so the conversion cannot run out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, end);
}

void Writer::UInt(std::uint64_t v) {
    BeforeValue();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, end);
}

// For an array element lastKey_ is the last key written before it, so the log names that member
// and no index.
void Writer::ReportNonFinite() {
    engine::log::Error("JSON writer: member \"" + lastKey_ + "\" is not a finite number; written as 0.0");
}

void Writer::Double(double v) {
    BeforeValue();
    if (!AppendDouble(out_, v)) {
        ReportNonFinite();
    }
}

void Writer::Float(float v) {
    BeforeValue();
    if (!AppendFloat(out_, v)) {
        ReportNonFinite();
    }
}

void Writer::String(std::string_view v) {
    BeforeValue();
    AppendQuoted(out_, v);
}

std::string Writer::Take() {
    // With no open frame and no pending key, the next value starts at the top level.
    frames_.clear();
    afterKey_ = false;
    return std::move(out_);
}

}  // namespace engine::json
