#pragma once
// The save registry: owns every player-state record for the whole run, one JSON file per record at
// <persistent data folder>/Saves/<ClassName>.sav.
//
// Registration loads the record at once: InitDefaultData, then the file merged over it; without a file
// the defaults are written. Save() writes every record, in registration order, every time.
//
// Files are crash-safe: each write goes to a temporary file in the same folder, is flushed to disk and
// renamed over the old file, then the folder is flushed; the file it replaces is kept as
// "<ClassName>.sav.bak". At load, a file that cannot be read or parsed is moved aside as
// "<ClassName>.sav.corrupt-<YYYYmmdd-HHMMSS>", an error naming it is logged, and the record loads from the
// backup (and rewrites its file) or, failing that, from its defaults; start-up goes on. A file that
// parses but has members of the wrong type loads the rest and logs the members that kept their defaults.
//
// I/O failures never throw: a failed write logs an error naming the file, leaves the old file as it was,
// and the remaining records are still written; Save() returns false if any record was not written. The
// Saves folder is created again when it went missing. Only contract breaks by the caller throw
// std::logic_error: registering a class twice ("<Name> already exist in container.") and asking for one
// that was never registered ("not found <Name> in container").
//
// Main thread only.

#include <fw/data/saveable_base.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace fw::data {

class DataContainer {
  public:
    explicit DataContainer(std::filesystem::path persistentDataFolder);
    DataContainer(const DataContainer&) = delete;
    DataContainer& operator=(const DataContainer&) = delete;

    // Registers the record under T and loads it. Returns the registry, so calls chain.
    template <class T>
    DataContainer& RegisterSaveable(std::shared_ptr<T> saveable) {
        static_assert(std::is_base_of_v<SaveableBase, T>, "records derive from SaveableBase");
        if (!saveable) {
            throw std::invalid_argument("RegisterSaveable<" + std::string(T::kTypeName) +
                                        ">: record is null");
        }
        return Register(typeid(T), T::kTypeName, std::move(saveable));
    }
    // Registers a fresh T.
    template <class T>
    DataContainer& RegisterSaveable() {
        return RegisterSaveable<T>(std::make_shared<T>());
    }

    // The live record registered under T; the same object on every call.
    template <class T>
    T& GetData() const {
        return static_cast<T&>(Find(typeid(T), T::kTypeName));
    }

    // Writes every record. False when some record could not be written (each failure is logged).
    bool Save();
    // Reloads every record from disk, in registration order.
    void LoadAll();

    // The folder the files live in: <persistent data folder>/Saves.
    std::filesystem::path SaveLocation() const;
    static constexpr std::string_view FileExtension() { return ".sav"; }

  private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<SaveableBase> record;
    };

    DataContainer& Register(std::type_index type, std::string_view typeName,
                            std::shared_ptr<SaveableBase> record);
    SaveableBase& Find(std::type_index type, std::string_view typeName) const;

    void Load(std::type_index type);
    bool SaveContainer(SaveableBase& record);
    std::filesystem::path GetContainerPath(const SaveableBase& record) const;
    std::string GetContainerName(const SaveableBase& record) const;
    // Merges one file's text; false when it cannot be parsed (the file is then moved aside).
    bool LoadSaveFile(SaveableBase& record, const std::filesystem::path& path, std::string_view text);
    void CreateNewSaveFile(SaveableBase& record);
    // Moves an unusable file out of the way and logs why.
    void SetAside(const std::filesystem::path& path, std::string_view reason);

    std::filesystem::path persistentDataFolder_;
    std::vector<Entry> registeredSaveable;
};

}  // namespace fw::data
