#pragma once
// Local key-value preferences: small device-local switches and counters (ints, floats, strings).

#include <engine/services/file_io.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// One preferences store backed by one JSON file (for example "<data folder>/prefs.json"). The store owns its
// values in memory; the file is read once by the constructor and written only by Save(), atomically and with
// a ".bak" of the previous file. A damaged file is set aside as "<name>.corrupt-<time>" with an error logged,
// and the store falls back to the backup or starts empty: bad files never stop the program.
// An empty path makes a store that lives in memory only (Save() writes nothing).
// Not thread-safe: use it from the main thread.
class Prefs {
  public:
    // Largest preferences file read; a bigger one is treated as damaged.
    static constexpr std::size_t kMaxPrefsBytes = std::size_t{4} << 20;

    explicit Prefs(std::filesystem::path file);
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Reads return `fallback` when the key is absent or holds another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    // A set replaces whatever the key held, whatever its type. A non-finite float is refused (logged).
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file when something changed since the last load or save. Creates the folder if needed.
    // On failure the error (naming the file or folder) is logged and returned; the values stay in memory.
    IoStatus Save();

    bool IsDirty() const { return dirty_; }
    std::size_t Count() const { return values_.size(); }
    const std::filesystem::path& File() const { return file_; }

    // The JSON text Save() writes: one object, keys sorted, ints as integers, floats always with a fraction
    // or exponent, strings as strings.
    std::string ToJson() const;

  private:
    using Value = std::variant<int, float, std::string>;

    enum class LoadOutcome { Loaded, Missing, Damaged };
    LoadOutcome LoadFrom(const std::filesystem::path& path);
    template <typename T>
    void Set(std::string_view key, T&& value);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace engine
