#pragma once
// The save registry: owns every player-state record for the whole run, one JSON file per record at
// <persistent data folder>/Saves/<ClassName>.sav.
//
// Registration loads the record at once: InitDefaultData, then the file merged over it; without a file
// the defaults are written (deleting a record's file resets that record). Save() writes every record,
// in registration order, every time.
//
// One save is one generation, all records or none. Save() writes each record to a flushed temporary file,
// then commits the set by writing the journal "Saves/.generation" (generation number, and for each record
// its temporary, the size and hash of its new content and what its backup holds), and only then renames
// the temporaries over the record files, each previous file kept as "<ClassName>.sav.bak". A record's file
// is replaced by rename, so it is never absent. Construction finishes a save that a crash interrupted after
// its commit (the journal names the temporaries still to rename) and removes the temporaries of one that
// never committed, so every record comes from the same completed save.
//
// Damage: a file that is not a regular file, is larger than kMaxSaveBytes, cannot be parsed (trailing
// bytes included) or does not merge cleanly (a member of the wrong type or out of range) is kept aside as
// "<ClassName>.sav.corrupt-<YYYYmmdd-HHMMSS>" with an error naming it. When the backups hold one complete
// earlier generation, every record of it is restored together (a consistent set, so nothing paid in one
// record is paid again or lost in another; the newer files replaced this way are kept as
// ".sav.superseded-<time>"); otherwise the damaged record alone comes back from its backup or its defaults.
// A damaged file never becomes a backup: only the file a record was loaded from or last saved to is.
//
// I/O failures never throw: a failed write logs an error naming the file and aborts the save, so every
// record keeps its previous generation; Save() returns false. A backup that cannot be kept is logged and
// never stops the save. The Saves folder is created again when it went missing. Only contract breaks by
// the caller throw std::logic_error: registering a class twice ("<Name> already exist in container.") and
// asking for one that was never registered ("not found <Name> in container").
//
// Main thread only; one program at a time per data folder.

#include <fw/data/saveable_base.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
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

    // Largest save file read; a bigger one is damage.
    static constexpr std::size_t kMaxSaveBytes = std::size_t{4} << 20;
    // The commit record of the last save, in the Saves folder.
    static constexpr std::string_view kJournalName = ".generation";
    // Number of the last completed save (0 before the first).
    std::uint64_t Generation() const { return generation_; }

  private:
    struct Fingerprint {
        std::uint64_t size = 0;
        std::uint64_t hash = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    // What the journal says of one record in its generation.
    struct JournalRecord {
        std::string stem;
        Fingerprint content;
        std::string temporary;  // file name in the Saves folder
        enum class Backup { None, Keep, Rotate } backup = Backup::None;
        Fingerprint backupContent;  // Keep, Rotate: what "<stem>.sav.bak" holds once the save is done
        std::uint64_t backupGeneration = 0;
    };
    struct Journal {
        std::uint64_t generation = 0;
        std::vector<JournalRecord> records;
        const JournalRecord* Find(std::string_view stem) const;
    };
    struct Entry {
        std::type_index type;
        std::shared_ptr<SaveableBase> record;
        std::optional<Fingerprint> onDisk;  // the content of its file as loaded or last written
        std::uint64_t generation = 0;       // the save that content belongs to
    };

    DataContainer& Register(std::type_index type, std::string_view typeName,
                            std::shared_ptr<SaveableBase> record);
    SaveableBase& Find(std::type_index type, std::string_view typeName) const;
    Entry& EntryOf(std::type_index type);

    void Load(std::type_index type);
    // Writes one record's file on its own (defaults, a restored copy), outside any generation.
    bool SaveContainer(Entry& entry);
    std::filesystem::path GetContainerPath(const SaveableBase& record) const;
    std::string GetContainerName(const SaveableBase& record) const;
    // Merges one file's text over fresh defaults; false (with `reason`) when it is damaged.
    bool LoadSaveFile(SaveableBase& record, std::string_view text, std::string& reason);
    void CreateNewSaveFile(Entry& entry);
    // False when the folder is missing or something else stands in its place: then no file is there.
    bool SavesFolderExists() const;
    // Keeps an unusable file aside (a second name where possible, so its place is never empty) and logs why.
    void SetAside(const std::filesystem::path& path, std::string_view reason);

    // Start-up: reads the journal, finishes its save if a crash interrupted it, removes stale temporaries.
    void Recover();
    // Renames a journal's temporaries over their files, keeping backups as it says. `verify` checks each
    // temporary and current file against the journal first (after a crash nothing else can be trusted).
    bool Apply(const Journal& journal, bool verify);
    // The damaged record's way back: the whole previous generation when the backups hold it, else its own
    // backup or defaults.
    void RecoverDamaged(Entry& entry, const std::filesystem::path& path);
    bool RestorePreviousGeneration();
    void RestoreFromBackup(Entry& entry, const std::filesystem::path& path);

    std::filesystem::path persistentDataFolder_;
    std::vector<Entry> registeredSaveable;
    Journal journal_;
    std::uint64_t generation_ = 0;
    bool restoredGeneration_ = false;  // at most once a run, so damage in the restored set cannot loop
};

}  // namespace fw::data
