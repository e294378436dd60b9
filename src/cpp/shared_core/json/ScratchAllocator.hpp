// ScratchAllocator.hpp: the allocator of the work stacks that RapidJSON's readers,
// writers, string buffers and documents fill while they build or write a value.
//
// A stack starts in memory that the caller lends from its own frame, so a small text
// costs no heap block for it. One that outgrows that memory moves once to a heap block,
// which then grows with realloc as it does on RapidJSON's CrtAllocator, so a large text
// costs what it costs there. (A memory pool would add a block at each growth step,
// copy the stack into it and keep every earlier block to the end: three times the
// memory, each page of it faulted in fresh.)
#pragma once

#include <cstddef>
#include <cstdlib>

namespace velorin::core::json {

// Serves one stack: the block it hands out is that stack's only one.
class ScratchAllocator
{
public:
   // The heap block goes with the allocator; Free releases nothing.
   static const bool kNeedFree = false;

   // Without scratch memory, for RapidJSON's stacks that make their own allocator.
   ScratchAllocator() = default;
   ScratchAllocator(void* scratch, std::size_t size) : scratch_(scratch), scratchSize_(size) {}
   ~ScratchAllocator() { std::free(heap_); }

   ScratchAllocator(const ScratchAllocator&) = delete;
   ScratchAllocator& operator=(const ScratchAllocator&) = delete;

   void* Malloc(std::size_t size) { return Realloc(nullptr, 0, size); }

   void* Realloc(void* original, std::size_t originalSize, std::size_t newSize);

   // A stack that frees its block may take one again; the block waits for that, or for
   // the allocator's end.
   static void Free(void*) {}

private:
   void* scratch_ = nullptr;
   std::size_t scratchSize_ = 0;
   void* heap_ = nullptr;
};

} // namespace velorin::core::json
