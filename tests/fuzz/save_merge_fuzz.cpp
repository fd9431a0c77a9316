// The save merge over the game's real records: any bytes must merge without crashing, and a file that
// merges cleanly must save to text that reads back to the very same record (what the registry relies on
// when it rewrites a file it loaded).
#include "fuzz_check.h"

#include <fw/levels/level_progress.h>
#include <fw/profile/user_records.h>
#include <fw/settings/settings_data.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

template <class R>
void RoundTrip(std::string_view text) {
    R record;
    record.InitDefaultData();
    if (!record.MergeData(text).Ok()) {
        return;  // damage: the registry keeps such a file aside
    }
    const std::string saved = record.SerializeData();
    R again;
    again.InitDefaultData();
    drill_fuzz::Check(again.MergeData(saved).Ok(), "a record's own save text merges cleanly");
    drill_fuzz::Check(again.SerializeData() == saved,
                      "a record's own save text reads back to the same record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<fw::levels::LevelProgressData>(text);
    RoundTrip<fw::profile::UserInventory>(text);
    RoundTrip<fw::profile::UserData>(text);
    RoundTrip<fw::settings::SettingsData>(text);
    return 0;
}
