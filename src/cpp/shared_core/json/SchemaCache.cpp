// SchemaCache.cpp: idle compiled schemas, found by their text, weighed by their memory.
#include "SchemaCache.hpp"

#include <utility>
#include <vector>

namespace velorin::core::json {

std::size_t CompiledSchema::heldBytes()
{
   return sizeof(*this) + document.GetAllocator().Capacity() +
          (standIns.closedObjects.capacity() + standIns.movedAdditional.capacity()) * sizeof(void*) +
          patternBytes + (schema ? sizeof(*schema) : 0) + allocator.heldBytes();
}

SchemaCache::SchemaCache(std::size_t capacityBytes) : capacityBytes_(capacityBytes)
{
}

void SchemaCache::close()
{
   Entries released; // destroyed once the lock is released
   std::lock_guard<std::mutex> lock(mutex_);
   closed_ = true;
   byText_.clear();
   released.swap(idle_);
   heldBytes_ = 0;
}

void SchemaCache::giveBack(const std::string& text, std::unique_ptr<CompiledSchema> compiled)
{
   const std::size_t bytes = sizeof(Entry) + text.size() + compiled->heldBytes();
   // Destroyed once the lock is released, as is compiled when it is not kept.
   std::vector<std::unique_ptr<CompiledSchema>> released;
   std::lock_guard<std::mutex> lock(mutex_);
   if (closed_ || bytes > capacityBytes_)
      return;
   while (heldBytes_ + bytes > capacityBytes_)
      released.push_back(remove(idle_.begin()));
   const auto entry = idle_.insert(idle_.end(), Entry{text, std::move(compiled), bytes});
   byText_.emplace(entry->text, entry);
   heldBytes_ += bytes;
}

std::unique_ptr<CompiledSchema> SchemaCache::remove(Entries::iterator entry)
{
   auto [first, last] = byText_.equal_range(entry->text);
   for (auto found = first; found != last; ++found)
   {
      if (found->second == entry)
      {
         byText_.erase(found);
         break;
      }
   }
   heldBytes_ -= entry->bytes;
   std::unique_ptr<CompiledSchema> compiled = std::move(entry->compiled);
   idle_.erase(entry);
   return compiled;
}

std::unique_ptr<CompiledSchema> SchemaCache::take(const std::string& text)
{
   std::lock_guard<std::mutex> lock(mutex_);
   const auto found = byText_.find(text);
   return found == byText_.end() ? nullptr : remove(found->second);
}

} // namespace velorin::core::json
