#pragma once
// What a fuzz target does when an invariant breaks: say which, then abort so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace drill_fuzz {

inline void Check(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

}  // namespace drill_fuzz
