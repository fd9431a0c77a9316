#pragma once
// Base of every saved player-state record.
//
// A record derives from Saveable<Self>, declares its tag and its persisted members once, and overrides
// InitDefaultData:
//
//     class SettingsData final : public fw::data::Saveable<SettingsData> {
//     public:
//         static constexpr std::string_view kTypeName = "UI.Windows.Settings.SettingsData";
//         bool sound = true;
//         void InitDefaultData() override { sound = true; }
//         template <class V> void Fields(V& v) { v("sound", sound); }
//     };
//
// kTypeName is the namespace-qualified class name: it is the "$type" of the file, the name in the
// registry's errors, and its last dot-separated part is the file stem. Members not named in Fields are
// not saved. Ownership: records are owned by the DataContainer they are registered with.

#include <engine/json/serializer.h>

#include <string>
#include <string_view>

namespace fw::data {

class SaveableBase {
  public:
    virtual ~SaveableBase() = default;

    // Sets the complete default contents; called before every load. The base does nothing.
    virtual void InitDefaultData() {}
    // The record in the save-file format.
    virtual std::string SerializeData() const = 0;
    // Merges a save file's text into this object (members present overwrite, absent keep their value).
    virtual engine::json::MergeResult MergeData(std::string_view text) = 0;
    // Namespace-qualified class name of the object, e.g. "UI.Windows.Settings.SettingsData".
    virtual std::string_view TypeName() const = 0;
};

template <class Derived>
class Saveable : public SaveableBase {
  public:
    std::string SerializeData() const override {
        return engine::json::Serialize(static_cast<const Derived&>(*this));
    }
    engine::json::MergeResult MergeData(std::string_view text) override {
        return engine::json::Merge(text, static_cast<Derived&>(*this));
    }
    std::string_view TypeName() const override { return Derived::kTypeName; }
};

}  // namespace fw::data
