#pragma once
// Counts heap allocations: a program that links drill_alloc_counter gets a global operator new that
// counts every call (all threads). Measure a region by the difference of two readings:
//
//     const std::uint64_t before = test_support::AllocationCount();
//     player.RunFrame();
//     EXPECT_EQ(test_support::AllocationCount() - before, 0u);
//
// Only one such program per binary: keep the frame-allocation checks in test programs of their own.

#include <cstdint>

namespace test_support {

std::uint64_t AllocationCount();

}  // namespace test_support
