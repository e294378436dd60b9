// MeasuringAllocator.hpp: a RapidJSON allocator over the C heap that knows how many
// bytes its blocks hold, so that the schema cache can weigh what it keeps.
//
// RapidJSON frees through a static function, so every block starts with a header
// naming its size and the allocator that counts it; a default-made allocator, which
// RapidJSON makes for its own temporary stacks and pointers, counts nothing anyone
// reads.
#pragma once

#include <cstddef>

namespace velorin::core::json {

class MeasuringAllocator
{
public:
   static const bool kNeedFree = true;

   MeasuringAllocator() = default;
   MeasuringAllocator(const MeasuringAllocator&) = delete;
   MeasuringAllocator& operator=(const MeasuringAllocator&) = delete;

   void* Malloc(std::size_t size);
   void* Realloc(void* original, std::size_t originalSize, std::size_t newSize);
   static void Free(void* block);

   // What this allocator's blocks hold now, their headers included.
   std::size_t heldBytes() const { return held_; }

private:
   struct alignas(alignof(std::max_align_t)) Header
   {
      std::size_t size;
      MeasuringAllocator* owner;
   };

   std::size_t held_ = 0;
};

} // namespace velorin::core::json
