/*
 * Reads configuration text from files below a root folder and overlays new values on records that
 * are already loaded. Read failures and type clashes throw, while overlay problems come back as
 * text. The overlay runs through a function stored with each record in entries_, and changed_ is
 * raised only after that function has reported a change.
 */
#include <engine/json/config_assets.h>

#include <engine/services/file_io.h>

#include <stdexcept>

namespace engine::json {

std::string ConfigAssets::ReadText(std::string_view name) const {
    const std::filesystem::path path = root_ / FileName(name);
    ReadResult read = ReadFile(path);
    if (!read.ok) {
        throw AssetError(FileName(name) + ": " +
                         (read.missing ? "missing (looked for " + path.string() + ")" : read.error));
    }
    // The move is written out because a member of a local is not moved implicitly on return.
    return std::move(read.bytes);
}

void ConfigAssets::ThrowTypeClash(std::string_view name) {
    throw std::logic_error("configuration asset \"" + std::string(name) +
                           "\" was asked for as two different record types");
}

std::vector<std::string> ConfigAssets::LoadedNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) {
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> ConfigAssets::ApplyRemote(std::string_view name, const Value& values) {
    auto found = entries_.find(name);
    if (found == entries_.end()) {
        return {FileName(name) + ": not loaded, so there is nothing to overlay"};
    }
    // An entry without an overlay function is left alone, and the empty list reports no problem.
    if (found->second.overlay == nullptr) {
        return {};
    }
    bool changed = false;
    std::vector<std::string> problems = found->second.overlay(found->second.record.get(), values, changed);
    // Depends on the flag alone, so a partly applied overlay raises the event and still returns
    // its problems.
    if (changed) {
        changed_.Raise(found->first);
    }
    return problems;
}

}  // namespace engine::json
