/*
 * Keeps int, float and string values in memory under string keys and mirrors them to a JSON file
 * whose top level is one object. The constructor fills the map through LoadFrom, trying the backup
 * when the main file is damaged. After that the getters, setters and deletes work on memory alone,
 * and a real change raises dirty_. Save writes the whole map back through ToJson, and only while
 * dirty_ is set.
 */
#include <engine/log.h>
#include <engine/services/prefs.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {
namespace {

std::string Quoted(std::string_view text) {
    // Replacement keeps invalid UTF-8 from throwing: a damaged key must not stop a save.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Expects a finite value: an infinity would come out as text that is not JSON. SetFloat and
// LoadFrom both turn such values away before they reach the map.
std::string FloatText(float value) {
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float, so repeated saves and loads do not drift.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";  // keeps the type on reload: "1.0" is a float, "1" an int
    }
    return text;
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    // A bare file name has an empty parent path, so the current directory is searched instead.
    if (!file_.empty()) {
        // Left by a writer killed between writing its temporary and renaming it.
        RemoveStaleTemporaries(file_.parent_path().empty() ? "." : file_.parent_path(),
                               file_.filename().string() + ".");
    }
    // A missing file is a normal first start: the map stays empty and the backup is not consulted.
    LoadOutcome outcome = LoadFrom(file_);
    if (outcome != LoadOutcome::Damaged) {
        return;
    }
    std::filesystem::path backup = BackupPathFor(file_);
    values_.clear();
    if (LoadFrom(backup) == LoadOutcome::Loaded) {
        log::Info("Preferences restored from backup '" + backup.string() + "'");
        dirty_ = true;  // the next save puts the restored values back in the main file
    } else {
        values_.clear();
        log::Error("Starting with empty preferences: no usable backup '" + backup.string() + "'");
    }
}

// Problems come in two sizes. If the text as a whole is unusable, the file is set aside and
// Damaged is returned before values_ is touched. A single bad entry is logged and skipped, and the
// result is still Loaded, so that key disappears from the file at the next save that writes.
Prefs::LoadOutcome Prefs::LoadFrom(const std::filesystem::path& path) {
    ReadResult read = ReadFile(path, kMaxPrefsBytes);
    if (read.missing) {
        return LoadOutcome::Missing;
    }
    std::string problem;
    nlohmann::json root;
    if (!read) {
        problem = read.error;
    } else if (auto nul = read.bytes.find('\0'); nul != std::string::npos) {
        // The library reads a NUL as the end of the text and would drop whatever follows it.
        problem = "unexpected NUL byte at byte " + std::to_string(nul);
    } else {
        // An empty file also ends up in the catch, since empty text is not valid JSON; it counts
        // as damaged, not as an empty set of preferences.
        try {
            root = nlohmann::json::parse(read.bytes);
            if (!root.is_object()) {
                problem = "the top level is not a JSON object";
            }
        } catch (const nlohmann::json::exception& e) {
            problem = e.what();
        }
    }
    if (!problem.empty()) {
        std::string asideError;
        std::filesystem::path aside = SetFileAside(path, "corrupt", &asideError);
        log::Error("Preferences file '" + path.string() + "' cannot be used (" + problem + "); " +
                   (aside.empty() ? asideError : "kept as '" + aside.string() + "'"));
        return LoadOutcome::Damaged;
    }

    for (const auto& [key, value] : root.items()) {
        if (value.is_number_integer()) {
            // The parser stores non-negative integers as unsigned, so they are compared as such.
            // Read as signed, 18446744073709551615 would turn into -1 and pass; here it exceeds
            // 2147483647 and is skipped.
            bool fits = value.is_number_unsigned()
                            ? value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<int>::max()}
                            : value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                  value.get<std::int64_t>() <= std::numeric_limits<int>::max();
            if (!fits) {
                log::Error("Preferences file '" + path.string() + "': key '" + key +
                           "' is out of the int range; skipped");
                continue;
            }
            values_[key] = static_cast<int>(value.get<std::int64_t>());
        } else if (value.is_number_float()) {
            double d = value.get<double>();
            // Checked before the cast, because converting a double beyond the float range is
            // undefined. 1e39 is a fine double but is above the float limit of about 3.4e38, so it
            // is skipped.
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
                log::Error("Preferences file '" + path.string() + "': key '" + key +
                           "' is out of the float range; skipped");
                continue;
            }
            values_[key] = static_cast<float>(d);
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else {
            log::Error("Preferences file '" + path.string() + "': key '" + key + "' holds a " +
                       value.type_name() + ", not an int, float or string; skipped");
        }
    }
    return LoadOutcome::Loaded;
}

// Types are not converted: a key holding the float 1.0 gives the fallback here, just as a missing
// key does. The other getters follow the same rule.
int Prefs::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    const int* v = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
    return v != nullptr ? *v : fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    const float* v = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
    return v != nullptr ? *v : fallback;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    const std::string* v = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
    return v != nullptr ? *v : std::string(fallback);
}

// Raises dirty_ only when the stored value changes, so setting the same value again causes no
// write. Variants of different types compare unequal, so replacing int 1 with float 1.0 counts as
// a change.
template <typename T>
void Prefs::Set(std::string_view key, T&& value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), Value(std::forward<T>(value)));
        dirty_ = true;
        return;
    }
    Value next(std::forward<T>(value));
    if (it->second != next) {
        it->second = std::move(next);
        dirty_ = true;
    }
}

void Prefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void Prefs::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity. A refused value leaves whatever the key held before.
    if (!std::isfinite(value)) {
        log::Error("Preference '" + std::string(key) + "' not set: the float value is not finite");
        return;
    }
    Set(key, value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Prefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void Prefs::DeleteAll() {
    if (!values_.empty()) {
        values_.clear();
        dirty_ = true;
    }
}

std::string Prefs::ToJson() const {
    if (values_.empty()) {
        return "{}\n";
    }
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : values_) {
        // The comma goes before every entry but the first, as JSON allows none after the last.
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += "  " + Quoted(key) + ": ";
        if (const int* i = std::get_if<int>(&value)) {
            out += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            out += FloatText(*f);
        } else {
            out += Quoted(std::get<std::string>(value));
        }
    }
    out += "\n}\n";
    return out;
}

// With nothing changed or no file path, this reports success without touching the disk. Both
// failure returns leave dirty_ set, so a later call tries again.
IoStatus Prefs::Save() {
    if (!dirty_ || file_.empty()) {
        return IoStatus::Success();
    }
    std::filesystem::path folder = file_.parent_path();
    if (!folder.empty()) {
        IoStatus made = EnsureDirectory(folder);
        if (!made) {
            log::Error("Cannot save preferences: " + made.error);
            return made;
        }
    }
    IoStatus written = WriteFileAtomic(file_, ToJson(), true);
    if (!written) {
        log::Error("Cannot save preferences: " + written.error);
        return written;
    }
    // A warning is not a failure: the preferences were written, so dirty_ is still cleared below.
    if (!written.warning.empty()) {
        log::Error("Preferences saved without a backup: " + written.warning);
    }
    dirty_ = false;
    return written;
}

}  // namespace engine
