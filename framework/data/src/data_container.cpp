#include <fw/data/data_container.h>

#include <engine/log.h>
#include <engine/services/file_io.h>

#include <exception>

namespace fw::data {

DataContainer::DataContainer(std::filesystem::path persistentDataFolder)
    : persistentDataFolder_(std::move(persistentDataFolder)) {}

DataContainer& DataContainer::Register(std::type_index type, std::string_view typeName,
                                       std::shared_ptr<SaveableBase> record) {
    for (const Entry& entry : registeredSaveable) {
        if (entry.type == type) {
            throw std::logic_error(std::string(typeName) + " already exist in container.");
        }
    }
    registeredSaveable.push_back(Entry{type, std::move(record)});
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

std::filesystem::path DataContainer::SaveLocation() const {
    return persistentDataFolder_ / "Saves";
}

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

void DataContainer::SetAside(const std::filesystem::path& path, std::string_view reason) {
    std::string error;
    std::filesystem::path aside = engine::SetFileAside(path, "corrupt", &error);
    if (aside.empty()) {
        engine::log::Error("Save file '" + path.string() + "' is unusable (" + std::string(reason) +
                           ") and could not be moved aside: " + error);
        return;
    }
    engine::log::Error("Save file '" + path.string() + "' is unusable (" + std::string(reason) +
                       "); kept as '" + aside.string() + "'");
}

bool DataContainer::LoadSaveFile(SaveableBase& record, const std::filesystem::path& path,
                                 std::string_view text) {
    record.InitDefaultData();
    engine::json::MergeResult result = record.MergeData(text);
    if (!result.parsed) {
        SetAside(path, result.parseError);
        return false;
    }
    if (!result.memberErrors.empty()) {
        engine::log::Error("Save file '" + path.string() + "': " + result.Describe() + " (kept the default)");
    }
    return true;
}

void DataContainer::CreateNewSaveFile(SaveableBase& record) {
    record.InitDefaultData();
    if (engine::IoStatus folder = engine::EnsureDirectory(SaveLocation()); !folder) {
        engine::log::Error("Cannot save " + GetContainerName(record) + ": " + folder.error);
        return;
    }
    SaveContainer(record);
}

void DataContainer::Load(std::type_index type) {
    SaveableBase& record = Find(type, "record");
    const std::filesystem::path path = GetContainerPath(record);

    engine::ReadResult file = engine::ReadFile(path);
    if (file) {
        if (LoadSaveFile(record, path, file.bytes)) {
            return;
        }
    } else if (!file.missing) {
        SetAside(path, file.error);
    }

    // The main file is gone or unusable: the last good copy, if there is one, is the next best state.
    const std::filesystem::path backup = engine::BackupPathFor(path);
    engine::ReadResult copy = engine::ReadFile(backup);
    if (copy) {
        if (LoadSaveFile(record, backup, copy.bytes)) {
            engine::log::Info("Loaded " + GetContainerName(record) + " from backup '" + backup.string() +
                              "'");
            SaveContainer(record);
            return;
        }
    } else if (!copy.missing) {
        SetAside(backup, copy.error);
    }
    if (!file.missing || !copy.missing) {
        engine::log::Error(GetContainerName(record) + " has no usable save; it starts from its defaults");
    }
    CreateNewSaveFile(record);
}

bool DataContainer::SaveContainer(SaveableBase& record) {
    const std::filesystem::path path = GetContainerPath(record);
    std::string text;
    try {
        text = record.SerializeData();
    } catch (const std::exception& ex) {
        engine::log::Error("Cannot save '" + path.string() + "': " + ex.what());
        return false;
    }
    engine::IoStatus status = engine::WriteFileAtomic(path, text, /*keepBackup=*/true);
    if (!status) {
        engine::log::Error("Cannot save " + GetContainerName(record) + ": " + status.error);
        return false;
    }
    return true;
}

bool DataContainer::Save() {
    if (registeredSaveable.empty()) {
        return true;
    }
    if (engine::IoStatus folder = engine::EnsureDirectory(SaveLocation()); !folder) {
        engine::log::Error("Cannot save any record: " + folder.error);
        return false;
    }
    bool all = true;
    for (const Entry& entry : registeredSaveable) {
        all = SaveContainer(*entry.record) && all;
    }
    return all;
}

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
