/*
 * Keeps a set of registered records as one save file each in a Saves folder, so that a save
 * replaces them together or not at all. Save writes temporaries, then a journal naming them, and
 * only then renames; the constructor replays that journal before a record can be registered,
 * finishing an interrupted save. Registering loads the record at once, falling back from its file
 * to the earlier save, its own backup and last its defaults. The loaded journal, the generation
 * number and each entry's fingerprint of its file decide which old file may become a backup.
 */
#include <fw/data/data_container.h>

#include <engine/log.h>
#include <engine/services/file_io.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sstream>

#include <unistd.h>

namespace fw::data {
namespace {

// ParseJournal compares this as a whole line, so a journal whose first line differs in any
// character, the number included, is refused as an unknown header.
constexpr std::string_view kJournalHeader = "drill saves generation 1";

// FNV-1a: enough to tell our own files apart from anything else; nothing here defends against an attacker.
std::uint64_t Hash(std::string_view bytes) {
    // Empty input returns this starting value unchanged. The size is stored beside the hash in a
    // Fingerprint, so both must agree for a match.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Always sixteen digits, padded with zeros: 255 becomes 00000000000000ff. The buffer holds those
// sixteen plus the terminating null.
std::string Hex(std::uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

// Succeeds only if the whole text is one number in range: an empty text, a leading space or sign,
// an overflow, or "12x" all fail. In the last case `out` has already been set to 12, so callers
// must not use it after a false result.
bool ParseNumber(std::string_view text, std::uint64_t& out, int base = 10) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Runs of spaces count as one separator, so "  a  b" gives "a" and "b". The results are views into
// `line` and go stale as soon as the string behind it changes.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const std::size_t end = line.find(' ');
        // With no further space `end` is npos, and substr then takes the rest of the line as the
        // last word.
        words.push_back(line.substr(0, end));
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    return words;
}

// A record stem or temporary name as the journal may hold it: a plain file name in the Saves folder.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        // Spaces and control characters would break the journal's space-separated lines, and a
        // slash would let a name lead out of the folder. The cast keeps bytes above 127 positive
        // where char is signed; without it they would be refused too.
        if (c == '/' || c == '\0' || static_cast<unsigned char>(c) <= ' ') {
            return false;
        }
    }
    return true;
}

}  // namespace

// The pointer refers into `records`, so it must not be used after the journal it came from is
// replaced, as Save and RestorePreviousGeneration do once they have committed. Null means the stem
// was not part of that save.
const DataContainer::JournalRecord* DataContainer::Journal::Find(std::string_view stem) const {
    for (const JournalRecord& r : records) {
        if (r.stem == stem) {
            return &r;
        }
    }
    return nullptr;
}

namespace {

// The journal as text: a header, the generation, one line per record, then a check line over all of it.
//   record <stem> <size> <hash> <temporary> none|keep|rotate [<backup size> <backup hash> <backup
//   generation>]
template <class JournalT>
std::string JournalText(const JournalT& journal) {
    std::string text(kJournalHeader);
    text += "\ngeneration " + std::to_string(journal.generation) + "\n";
    for (const auto& r : journal.records) {
        text += "record " + r.stem + " " + std::to_string(r.content.size) + " " + Hex(r.content.hash) + " " +
                r.temporary + " ";
        using Backup = decltype(r.backup);
        if (r.backup == Backup::None) {
            text += "none\n";
            continue;
        }
        text += r.backup == Backup::Keep ? "keep " : "rotate ";
        text += std::to_string(r.backupContent.size) + " " + Hex(r.backupContent.hash) + " " +
                std::to_string(r.backupGeneration) + "\n";
    }
    // The hash is taken before the check line is appended, so it covers exactly the text in front
    // of "check ", the same range ParseJournal hashes.
    text += "check " + Hex(Hash(text)) + "\n";
    return text;
}

// Checks the hash before reading any field, so a truncated or altered journal is refused as a
// whole. On a false result `out` may already hold a generation and some records; the caller has to
// throw it away.
template <class JournalT>
bool ParseJournal(std::string_view text, JournalT& out, std::string& error) {
    // The last occurrence is taken because a stem ending in "check" puts the same six characters
    // inside a record line. If the real check line was cut off, such a match is not at the start
    // of a line and is refused here.
    const std::size_t checkAt = text.rfind("check ");
    if (checkAt == std::string_view::npos || (checkAt > 0 && text[checkAt - 1] != '\n')) {
        error = "no check line";
        return false;
    }
    std::string_view checkLine = text.substr(checkAt + 6);
    if (!checkLine.empty() && checkLine.back() == '\n') {
        checkLine.remove_suffix(1);
    }
    std::uint64_t check = 0;
    if (!ParseNumber(checkLine, check, 16) || check != Hash(text.substr(0, checkAt))) {
        error = "the check line does not match its content";
        return false;
    }
    // Only the part before the check line is split into lines, so the loop below meets nothing but
    // record lines after the first two.
    std::istringstream lines{std::string(text.substr(0, checkAt))};
    std::string line;
    if (!std::getline(lines, line) || line != kJournalHeader) {
        error = "unknown header";
        return false;
    }
    std::vector<std::string_view> words;
    if (!std::getline(lines, line) || (words = Words(line)).size() != 2 || words[0] != "generation" ||
        !ParseNumber(words[1], out.generation)) {
        error = "no generation number";
        return false;
    }
    while (std::getline(lines, line)) {
        words = Words(line);
        using Record = typename decltype(out.records)::value_type;
        Record r;
        using Backup = decltype(r.backup);
        // The size test comes first, since the short-circuit is what keeps words[1] to words[5]
        // within bounds. A line has six words when it ends in "none" and nine when "keep" or
        // "rotate" is followed by size, hash and generation of the backup.
        bool ok = words.size() >= 6 && words[0] == "record" && IsPlainName(words[1]) &&
                  ParseNumber(words[2], r.content.size) && ParseNumber(words[3], r.content.hash, 16) &&
                  IsPlainName(words[4]);
        if (ok && words[5] == "none") {
            ok = words.size() == 6;
        } else if (ok && (words[5] == "keep" || words[5] == "rotate")) {
            r.backup = words[5] == "keep" ? Backup::Keep : Backup::Rotate;
            ok = words.size() == 9 && ParseNumber(words[6], r.backupContent.size) &&
                 ParseNumber(words[7], r.backupContent.hash, 16) && ParseNumber(words[8], r.backupGeneration);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "malformed line \"" + line + "\"";
            return false;
        }
        // The words are views into `line`, which the next getline overwrites, so the names are
        // copied here.
        r.stem = std::string(words[1]);
        r.temporary = std::string(words[4]);
        out.records.push_back(std::move(r));
    }
    return true;
}

// Renames `from` over `to`; a directory or other non-file standing at `to` is moved aside first, as it
// would otherwise refuse every save of that record for ever.
engine::IoStatus ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return engine::IoStatus::Success();
    }
    // Saved at once, because the calls below may change errno before it is tested or put into the
    // message.
    int err = errno;
    if (err == EISDIR || err == ENOTEMPTY || err == EEXIST || err == ENOTDIR) {
        std::string error;
        std::filesystem::path aside = engine::SetFileAside(to, "blocked", &error);
        if (!aside.empty()) {
            engine::log::Error("'" + to.string() + "' was not a file; moved to '" + aside.string() + "'");
            if (::rename(from.c_str(), to.c_str()) == 0) {
                return engine::IoStatus::Success();
            }
            // The second rename may fail for another reason than the first, and the message should
            // give the latest one.
            err = errno;
        }
    }
    return engine::IoStatus::Failure("Cannot write file '" + to.string() + "': " + std::strerror(err));
}

}  // namespace

// Recovery runs before any record can be registered, so Load sees files from a finished save and
// generation_ already has the journal's number.
DataContainer::DataContainer(std::filesystem::path persistentDataFolder)
    : persistentDataFolder_(std::move(persistentDataFolder)) {
    Recover();
}

// Allows one record per type and throws logic_error for a second. The entry has to be in the list
// before Load runs, because Load looks it up by type and a restore of the earlier save walks the
// whole list.
DataContainer& DataContainer::Register(std::type_index type, std::string_view typeName,
                                       std::shared_ptr<SaveableBase> record) {
    for (const Entry& entry : registeredSaveable) {
        if (entry.type == type) {
            throw std::logic_error(std::string(typeName) + " already exist in container.");
        }
    }
    registeredSaveable.push_back(Entry{type, std::move(record), std::nullopt, generation_});
    Load(type);
    return *this;
}

SaveableBase& DataContainer::Find(std::type_index type, std::string_view typeName) const {
    for (const Entry& entry : registeredSaveable) {
        if (entry.type == type) {
            return *entry.record;
        }
    }
    throw std::logic_error("not found " + std::string(typeName) + " in container");
}

DataContainer::Entry& DataContainer::EntryOf(std::type_index type) {
    for (Entry& entry : registeredSaveable) {
        if (entry.type == type) {
            return entry;
        }
    }
    throw std::logic_error("record not registered");
}

std::filesystem::path DataContainer::SaveLocation() const {
    return persistentDataFolder_ / "Saves";
}

// Keeps what follows the last dot: "a.b.Item" becomes "Item", and a name without a dot stays
// whole. The result is both the file stem and the key for looking a record up in the journal, so
// changing it cuts a record off from its existing file.
std::string DataContainer::GetContainerName(const SaveableBase& record) const {
    std::string_view name = record.TypeName();
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    return std::string(name);
}

std::filesystem::path DataContainer::GetContainerPath(const SaveableBase& record) const {
    return SaveLocation() / (GetContainerName(record) + std::string(FileExtension()));
}

// The error_code overload turns a missing or unreadable folder into false instead of an exception.
bool DataContainer::SavesFolderExists() const {
    std::error_code ec;
    return std::filesystem::is_directory(SaveLocation(), ec);
}

// Keeps a copy and leaves the original where it is, so the caller decides what becomes of it:
// Recover and RestoreFromBackup delete it afterwards, while Load leaves it to be replaced by the
// recovery that follows.
void DataContainer::SetAside(const std::filesystem::path& path, std::string_view reason) {
    std::string error;
    std::filesystem::path aside = engine::SetFileAside(path, "corrupt", &error, /*keepOriginal=*/true);
    if (aside.empty()) {
        engine::log::Error("Save file '" + path.string() + "' is unusable (" + std::string(reason) +
                           ") and could not be kept aside: " + error);
        return;
    }
    engine::log::Error("Save file '" + path.string() + "' is unusable (" + std::string(reason) +
                       "); kept as '" + aside.string() + "'");
}

// The record is reset before merging, so no value from its earlier state in memory survives a
// load. `reason` is written only on failure.
bool DataContainer::LoadSaveFile(SaveableBase& record, std::string_view text, std::string& reason) {
    record.InitDefaultData();
    engine::json::MergeResult result = record.MergeData(text);
    if (result.Ok()) {
        return true;
    }
    reason = result.Describe();
    // A half-merged record is neither the file nor the defaults: start the way back from clean defaults.
    record.InitDefaultData();
    return false;
}

// Writes one record on its own, without a journal and without touching its backup; it serves new
// files and restored backups, while Save handles the whole set. The folder must exist already. The
// fingerprint and generation change only after full success.
bool DataContainer::SaveContainer(Entry& entry) {
    const std::filesystem::path path = GetContainerPath(*entry.record);
    std::string text;
    try {
        text = entry.record->SerializeData();
    } catch (const std::exception& ex) {
        engine::log::Error("Cannot save '" + path.string() + "': " + ex.what());
        return false;
    }
    std::filesystem::path temp;
    engine::IoStatus status = engine::WriteTemporary(path, text, temp);
    if (status) {
        status = ReplaceWith(temp, path);
        if (!status) {
            ::unlink(temp.c_str());
        } else {
            // A rename is sure to survive a power loss only once the folder itself has been
            // synced, so a failure here counts as a failed save.
            status = engine::SyncFolder(SaveLocation());
        }
    }
    if (!status) {
        engine::log::Error("Cannot save " + GetContainerName(*entry.record) + ": " + status.error);
        return false;
    }
    entry.onDisk = Fingerprint{text.size(), Hash(text)};
    entry.generation = generation_;
    return true;
}

void DataContainer::CreateNewSaveFile(Entry& entry) {
    entry.record->InitDefaultData();
    // Cleared before writing: if the write fails, the entry must not claim to know the file on
    // disk, or Save could take an old file for its own and rotate it into the backup.
    entry.onDisk.reset();
    if (engine::IoStatus folder = engine::EnsureDirectory(SaveLocation()); !folder) {
        engine::log::Error("Cannot save " + GetContainerName(*entry.record) + ": " + folder.error);
        return;
    }
    SaveContainer(entry);
}

// Replays the journal left by the last save. The file stays in place after success, since its
// backup fingerprints are needed by RestorePreviousGeneration and by the next Save; on a later
// start its temporaries are gone and Apply skips those records.
void DataContainer::Recover() {
    const std::filesystem::path folder = SaveLocation();
    const std::filesystem::path journalPath = folder / std::string(kJournalName);
    engine::ReadResult read = engine::ReadFile(journalPath, kMaxSaveBytes);
    if (read) {
        Journal journal;
        std::string error;
        if (ParseJournal(read.bytes, journal, error)) {
            journal_ = std::move(journal);
            generation_ = journal_.generation;
            Apply(journal_, /*verify=*/true);
        } else {
            // journal_ stays empty in this case, so Find returns null and damaged records go
            // straight to their own backups.
            SetAside(journalPath, "not a save journal: " + error);
            ::unlink(journalPath.c_str());
        }
    } else if (!read.missing && SavesFolderExists()) {
        SetAside(journalPath, read.error);
    }
    // Whatever temporaries remain belong to saves that never committed, or are finished already.
    if (std::size_t removed = engine::RemoveStaleTemporaries(folder)) {
        engine::log::Info("Removed " + std::to_string(removed) + " unfinished temporary file(s) from '" +
                          folder.string() + "'");
    }
}

// Moves the temporaries named by a journal into place. With `verify` set, for a journal found at
// startup, each temporary and each file to be rotated is first compared with its fingerprint;
// right after a commit the journal is taken at its word. Returns false if any rename failed, but
// still goes through the remaining records.
bool DataContainer::Apply(const Journal& journal, bool verify) {
    const std::filesystem::path folder = SaveLocation();
    bool all = true;
    std::size_t finished = 0;
    for (const JournalRecord& r : journal.records) {
        const std::filesystem::path target = folder / (r.stem + std::string(FileExtension()));
        const std::filesystem::path temp = folder / r.temporary;
        bool rotate = r.backup == JournalRecord::Backup::Rotate;
        if (verify) {
            engine::ReadResult pending = engine::ReadFile(temp, kMaxSaveBytes);
            if (!pending) {
                continue;  // renamed before the crash (or never there): nothing left to do for it
            }
            if (Fingerprint{pending.bytes.size(), Hash(pending.bytes)} != r.content) {
                engine::log::Error("Unfinished save of '" + target.string() +
                                   "' does not match its journal; left as it was");
                continue;
            }
            if (rotate) {
                // Only the very content the journal names may become the backup, never whatever is there.
                engine::ReadResult current = engine::ReadFile(target, kMaxSaveBytes);
                // If the current file is missing or differs, the existing backup is left alone and
                // the pending content still goes in.
                rotate = current && Fingerprint{current.bytes.size(), Hash(current.bytes)} == r.backupContent;
            }
            ++finished;
        }
        // The backup has to be made before the rename below, which replaces the old content.
        // Failing to make it is logged but does not hold back the new content.
        if (rotate) {
            if (engine::IoStatus kept = engine::KeepBackup(target); !kept) {
                engine::log::Error("Saved " + r.stem + " without a backup: " + kept.error);
            }
        }
        if (engine::IoStatus replaced = ReplaceWith(temp, target); !replaced) {
            engine::log::Error("Cannot save " + r.stem + ": " + replaced.error);
            // The temporary is not deleted, so a later start that still finds this journal can
            // complete the rename.
            all = false;
        }
    }
    if (verify && finished > 0) {
        engine::log::Info("Finished the interrupted save of generation " +
                          std::to_string(journal.generation) + " (" + std::to_string(finished) +
                          " record(s))");
    }
    if (!verify || finished > 0) {
        if (engine::IoStatus synced = engine::SyncFolder(folder); !synced) {
            engine::log::Error(synced.error);
        }
    }
    return all;
}

void DataContainer::Load(std::type_index type) {
    Entry& entry = EntryOf(type);
    SaveableBase& record = *entry.record;
    const std::filesystem::path path = GetContainerPath(record);

    engine::ReadResult file = engine::ReadFile(path, kMaxSaveBytes);
    // An unreadable file counts as absent only if there is no Saves folder. With the folder
    // present it is treated as damaged, so it is kept aside before anything replaces it.
    if (file.missing || (!file && !SavesFolderExists())) {
        // No file is a record that starts over (a first start, or its file was deleted to reset it).
        CreateNewSaveFile(entry);
        return;
    }
    std::string reason = file.error;
    if (file && LoadSaveFile(record, file.bytes, reason)) {
        entry.onDisk = Fingerprint{file.bytes.size(), Hash(file.bytes)};
        const JournalRecord* known = journal_.Find(GetContainerName(record));
        // Content matching the journal belongs to the last save and takes its generation; anything
        // else gets 0. If one record carries 0 and another 5 into the next save, their backups
        // will not pass as one set in RestorePreviousGeneration.
        entry.generation = known != nullptr && known->content == *entry.onDisk ? journal_.generation : 0;
        return;
    }
    SetAside(path, reason);
    entry.onDisk.reset();
    RecoverDamaged(entry, path);
}

// Prefers taking the whole set back to the earlier save over mixing one older record with newer
// ones. Only a record named in the journal can trigger that; others use their own backup.
void DataContainer::RecoverDamaged(Entry& entry, const std::filesystem::path& path) {
    const std::string name = GetContainerName(*entry.record);
    if (!restoredGeneration_ && journal_.Find(name) != nullptr) {
        // Set before the attempt, so it is made at most once per container, whether it succeeds or
        // not. A second damaged record then uses its own backup instead of rolling the set back
        // again.
        restoredGeneration_ = true;
        if (RestorePreviousGeneration()) {
            // Every record registered so far, this one included, reloads from the restored set.
            for (Entry& other : registeredSaveable) {
                const std::filesystem::path otherPath = GetContainerPath(*other.record);
                engine::ReadResult restored = engine::ReadFile(otherPath, kMaxSaveBytes);
                std::string reason = restored.error;
                if (restored && LoadSaveFile(*other.record, restored.bytes, reason)) {
                    other.onDisk = Fingerprint{restored.bytes.size(), Hash(restored.bytes)};
                    other.generation = generation_;
                } else if (restored.missing) {
                    CreateNewSaveFile(other);
                } else {
                    SetAside(otherPath, reason);
                    RestoreFromBackup(other, otherPath);
                }
            }
            return;
        }
    }
    RestoreFromBackup(entry, path);
}

// Works in two passes: the first reads and checks each backup into memory, the second writes. A
// false result therefore means no save file has been replaced, and the caller can still fall back
// to a single backup.
bool DataContainer::RestorePreviousGeneration() {
    const std::filesystem::path folder = SaveLocation();
    // The backups form one earlier generation only if every record of the last save has one, they all
    // come from the same save, and each still holds what the journal says.
    std::vector<std::string> contents;
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < journal_.records.size(); ++i) {
        const JournalRecord& r = journal_.records[i];
        // The first record has nothing to compare with and sets the generation for the rest:
        // backups from 4, 4 and 3 fail at the third.
        if (r.backup == JournalRecord::Backup::None || (i > 0 && r.backupGeneration != previous)) {
            engine::log::Error("No complete earlier save to restore: the backups come from different saves");
            return false;
        }
        previous = r.backupGeneration;
        const std::filesystem::path backup =
            engine::BackupPathFor(folder / (r.stem + std::string(FileExtension())));
        engine::ReadResult read = engine::ReadFile(backup, kMaxSaveBytes);
        if (!read || Fingerprint{read.bytes.size(), Hash(read.bytes)} != r.backupContent) {
            engine::log::Error("No complete earlier save to restore: '" + backup.string() + "' " +
                               (read ? "is not the backup of the last save" : read.error));
            return false;
        }
        contents.push_back(std::move(read.bytes));
    }
    if (engine::IoStatus folderOk = engine::EnsureDirectory(folder); !folderOk) {
        engine::log::Error("Cannot restore the earlier save: " + folderOk.error);
        return false;
    }

    // Committed like any save: temporaries, the journal, then the renames. Backups stay as they are.
    Journal next;
    // The restored set counts as a new save: if the last one was 7 and its backups came from 6,
    // the old content is committed as 8.
    next.generation = journal_.generation + 1;
    for (std::size_t i = 0; i < journal_.records.size(); ++i) {
        const JournalRecord& r = journal_.records[i];
        const std::filesystem::path target = folder / (r.stem + std::string(FileExtension()));
        std::filesystem::path temp;
        if (engine::IoStatus written = engine::WriteTemporary(target, contents[i], temp); !written) {
            for (const JournalRecord& done : next.records) {
                ::unlink((folder / done.temporary).c_str());
            }
            engine::log::Error("Cannot restore the earlier save: " + written.error);
            return false;
        }
        JournalRecord restored = r;
        restored.content = r.backupContent;
        restored.temporary = temp.filename().string();
        // The backup already equals the content being restored. Rotate would make Apply put the
        // file now in place, possibly the damaged one, over that good backup.
        restored.backup = JournalRecord::Backup::Keep;
        next.records.push_back(std::move(restored));
    }
    // The newer files about to be replaced were good: keep them for inspection rather than lose them.
    for (const JournalRecord& r : journal_.records) {
        const std::filesystem::path target = folder / (r.stem + std::string(FileExtension()));
        engine::ReadResult current = engine::ReadFile(target, kMaxSaveBytes);
        // A damaged file does not match r.content and is skipped, as Load has already kept it
        // aside. A record whose content equals its backup loses nothing and needs no copy.
        if (current && Fingerprint{current.bytes.size(), Hash(current.bytes)} == r.content &&
            r.content != r.backupContent) {
            std::string error;
            engine::SetFileAside(target, "superseded", &error, /*keepOriginal=*/true);
        }
    }
    const std::filesystem::path journalPath = folder / std::string(kJournalName);
    if (engine::IoStatus committed = engine::WriteFileAtomic(journalPath, JournalText(next)); !committed) {
        for (const JournalRecord& r : next.records) {
            ::unlink((folder / r.temporary).c_str());
        }
        engine::log::Error("Cannot restore the earlier save: " + committed.error);
        return false;
    }
    Apply(next, /*verify=*/false);
    journal_ = std::move(next);
    generation_ = journal_.generation;
    engine::log::Error("Restored every record from the earlier save (generation " + std::to_string(previous) +
                       ") so that all records come from one save");
    return true;
}

// Last step before defaults, for one record alone. A usable backup is written back as the main
// file and stays in place itself; a missing one leads directly to the defaults.
void DataContainer::RestoreFromBackup(Entry& entry, const std::filesystem::path& path) {
    const std::string name = GetContainerName(*entry.record);
    const std::filesystem::path backup = engine::BackupPathFor(path);
    engine::ReadResult copy = engine::ReadFile(backup, kMaxSaveBytes);
    std::string reason = copy.error;
    if (copy && LoadSaveFile(*entry.record, copy.bytes, reason)) {
        engine::log::Info("Loaded " + name + " from backup '" + backup.string() + "'");
        SaveContainer(entry);
        return;
    }
    if (!copy.missing) {
        SetAside(backup, reason);
        // A damaged backup must not be rotated back in later; its content is kept aside above.
        ::unlink(backup.c_str());
    }
    engine::log::Error(name + " has no usable save; it starts from its defaults");
    CreateNewSaveFile(entry);
}

// Serializes and writes each record to a temporary before anything is replaced, so a failure up to
// the journal write leaves the previous files untouched. False after that point means the save is
// committed but some file could not be renamed into place.
bool DataContainer::Save() {
    if (registeredSaveable.empty()) {
        return true;
    }
    const std::filesystem::path folder = SaveLocation();
    if (engine::IoStatus made = engine::EnsureDirectory(folder); !made) {
        engine::log::Error("Cannot save any record: " + made.error);
        return false;
    }
    Journal next;
    // generation_ itself moves on only after the commit, so an abandoned save uses up no number.
    next.generation = generation_ + 1;
    next.records.reserve(registeredSaveable.size());
    // Valid only before the journal is written, because afterwards these temporaries are the
    // committed data. It always returns false so that callers can return its result directly.
    auto abandon = [&](const std::string& error) {
        for (const JournalRecord& r : next.records) {
            ::unlink((folder / r.temporary).c_str());
        }
        engine::log::Error("Cannot save: " + error + "; every record keeps its previous save");
        return false;
    };

    for (Entry& entry : registeredSaveable) {
        const std::string name = GetContainerName(*entry.record);
        const std::filesystem::path target = GetContainerPath(*entry.record);
        std::string text;
        try {
            text = entry.record->SerializeData();
        } catch (const std::exception& ex) {
            return abandon(name + " cannot be written: " + ex.what());
        }
        std::filesystem::path temp;
        if (engine::IoStatus written = engine::WriteTemporary(target, text, temp); !written) {
            return abandon(written.error);
        }
        JournalRecord r;
        r.stem = name;
        r.content = Fingerprint{text.size(), Hash(text)};
        r.temporary = temp.filename().string();
        // The current file becomes the backup only if it is still what this record loaded or last wrote.
        bool rotate = false;
        if (entry.onDisk) {
            engine::ReadResult current = engine::ReadFile(target, kMaxSaveBytes);
            // A file changed or damaged since then fails the comparison and so cannot push out a
            // good backup.
            rotate = current && Fingerprint{current.bytes.size(), Hash(current.bytes)} == *entry.onDisk;
        }
        if (rotate) {
            r.backup = JournalRecord::Backup::Rotate;
            r.backupContent = *entry.onDisk;
            // The backup keeps the generation its content was saved in: a record loaded from save
            // 5 is written as part of save 6 with a backup marked 5.
            r.backupGeneration = entry.generation;
        } else if (const JournalRecord* last = journal_.Find(name);
                   last != nullptr && last->backup != JournalRecord::Backup::None) {
            // The backup on disk is not touched this time, so its description is carried over from
            // the last journal. Without it, the next journal would no longer vouch for a backup
            // that still exists.
            r.backup = JournalRecord::Backup::Keep;
            r.backupContent = last->backupContent;
            r.backupGeneration = last->backupGeneration;
        }
        // One record is added per entry in the same order, which the loop at the end relies on
        // when it pairs the two lists by index.
        next.records.push_back(std::move(r));
    }

    // The commit point: once the journal is in place, the next start finishes this save whatever happens.
    if (engine::IoStatus committed =
            engine::WriteFileAtomic(folder / std::string(kJournalName), JournalText(next));
        !committed) {
        return abandon(committed.error);
    }
    const bool all = Apply(next, /*verify=*/false);
    journal_ = std::move(next);
    generation_ = journal_.generation;
    for (std::size_t i = 0; i < registeredSaveable.size(); ++i) {
        registeredSaveable[i].onDisk = journal_.records[i].content;
        registeredSaveable[i].generation = generation_;
    }
    return all;
}

// Replaces the state in memory of the registered records with what is on disk, so unsaved changes
// are lost. The types are collected first because loading one damaged record can reload the other
// entries as well.
void DataContainer::LoadAll() {
    std::vector<std::type_index> types;
    types.reserve(registeredSaveable.size());
    for (const Entry& entry : registeredSaveable) {
        types.push_back(entry.type);
    }
    for (std::type_index type : types) {
        Load(type);
    }
}

}  // namespace fw::data
