#pragma once
// Currency ids. Currencies are ordinary inventory items under these ids; counts are 64-bit floats.

#include <string_view>

namespace fw::profile {

struct Currencies {
    static constexpr std::string_view COINS = "coins";
    static constexpr std::string_view KEYS = "keys";
    // The pseudo-currency of shop items unlocked by watching a rewarded advertisement; never has a balance.
    static constexpr std::string_view REWARD = "reward";
};

}  // namespace fw::profile
