// AllocationCount.hpp: the heap blocks a thread has asked for, so that a benchmark row
// can report allocations per call beside its time.
//
// The program that links AllocationCount.cpp counts every call of malloc, calloc and
// realloc, operator new's included, on the thread that makes it (glibc only).
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t allocationsOnThisThread();

} // namespace bench
