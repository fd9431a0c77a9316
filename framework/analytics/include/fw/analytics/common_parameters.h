#pragma once
// The parameters the sink adds to every event, in this order: "event_timestamp" (int64 ms, UTC),
// "coins" (double, the inventory's "coins"), "level_number" (the level shown to the player),
// "level_id" (string) and "sublevel_number" (stage + 1).
//
// Ownership: one per application; keeps references to the level progress and inventory records, which
// the DataContainer owns for the whole run, and to the clock.

#include <fw/analytics/analytics.h>
#include <fw/data/data_container.h>
#include <fw/levels/level_progress.h>
#include <fw/profile/user_records.h>

#include <engine/di/container.h>

namespace fw::analytics {

class CommonParametersProvider {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&, IUtcClock&>;
    CommonParametersProvider(data::DataContainer& dataContainer, IUtcClock& clock)
        : levelProgress_(&dataContainer.GetData<levels::LevelProgressData>()),
          inventory_(&dataContainer.GetData<profile::UserInventory>()),
          clock_(&clock) {}

    // A new table with the five entries; the event name is not looked at.
    EventParameters GetCommonParameters(std::string_view eventName) const {
        EventParameters table;
        AddCommonParameters(eventName, table);
        return table;
    }
    // Sets the five entries on `table` (replacing same-named ones), reusing its storage.
    void AddCommonParameters(std::string_view eventName, EventParameters& table) const;

  private:
    const levels::ILevelProgressSaveable* levelProgress_;
    const profile::UserInventory* inventory_;
    const IUtcClock* clock_;
};

}  // namespace fw::analytics
