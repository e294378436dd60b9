// AllocationCount.cpp: malloc, calloc and realloc replaced by glibc's own, counted.
#include "AllocationCount.hpp"

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

// Per thread, so that threads running at once count without sharing a cache line.
thread_local std::uint64_t allocations = 0;

} // namespace

extern "C" void* malloc(std::size_t size)
{
   ++allocations;
   return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
   ++allocations;
   return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
   ++allocations;
   return __libc_realloc(block, size);
}

namespace bench {

std::uint64_t allocationsOnThisThread()
{
   return allocations;
}

} // namespace bench
