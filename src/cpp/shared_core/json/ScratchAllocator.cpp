// ScratchAllocator.cpp: a work stack's block, in the caller's scratch memory or on the
// heap. Out of line, since a stack reaches it only when it grows.
#include "ScratchAllocator.hpp"

#include <cstring>

namespace velorin::core::json {

void* ScratchAllocator::Realloc(void* original, std::size_t originalSize, std::size_t newSize)
{
   if (original != nullptr && original == heap_)
   {
      void* grown = std::realloc(heap_, newSize);
      if (grown != nullptr)
         heap_ = grown;
      return grown;
   }
   if (newSize <= scratchSize_)
      return scratch_;
   // Out of the scratch memory. A block that the stack gave back earlier is not kept:
   // only the stack's content is worth carrying over.
   std::free(heap_);
   heap_ = std::malloc(newSize);
   if (heap_ != nullptr && original != nullptr)
      std::memcpy(heap_, original, originalSize);
   return heap_;
}

} // namespace velorin::core::json
