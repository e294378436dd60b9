// MeasuringAllocator.cpp: C heap blocks behind a header that counts them.
#include "MeasuringAllocator.hpp"

#include <cstdlib>

namespace velorin::core::json {

void MeasuringAllocator::Free(void* block)
{
   if (block == nullptr)
      return;
   // Malloc hands out the byte just past the header, so stepping back one Header recovers the size
   // and the counting allocator; the header's max_align_t alignment keeps that block aligned for
   // any type.
   Header* header = static_cast<Header*>(block) - 1;
   if (header->owner != nullptr)
      header->owner->held_ -= sizeof(Header) + header->size;
   std::free(header);
}

void* MeasuringAllocator::Malloc(std::size_t size)
{
   // As RapidJSON's own allocator: nothing for nothing.
   if (size == 0)
      return nullptr;
   auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
   if (header == nullptr)
      return nullptr;
   *header = Header{size, this};
   // With a 16-byte header, a 40-byte request adds 56.
   held_ += sizeof(Header) + size;
   return header + 1;
}

void* MeasuringAllocator::Realloc(void* original, std::size_t, std::size_t newSize)
{
   if (original == nullptr)
      return Malloc(newSize);
   if (newSize == 0)
   {
      Free(original);
      return nullptr;
   }
   Header* header = static_cast<Header*>(original) - 1;
   // The header is copied first because once realloc moves the block, header points at freed
   // memory.
   const Header before = *header;
   auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + newSize));
   if (moved == nullptr)
      return nullptr;
   moved->size = newSize;
   if (before.owner != nullptr)
      before.owner->held_ = before.owner->held_ - before.size + newSize;
   return moved + 1;
}

} // namespace velorin::core::json
