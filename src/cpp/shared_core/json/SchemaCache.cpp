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
   spareIndexNodes_.clear();
   // Swapping hands every kept schema to released, leaving idle_ empty without destroying any
   // schema under the lock.
   released.swap(idle_);
   spareEntries_.clear();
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
   // Oldest first: with capacity 1000, 900 held and 300 coming, entries go until at most 700
   // remain; bytes alone fits, so the loop stops by the time idle_ is empty.
   while (heldBytes_ + bytes > capacityBytes_)
      released.push_back(remove(idle_.begin(), false));
   if (spareEntries_.empty())
      spareEntries_.emplace_back();
   const auto entry = spareEntries_.begin();
   // Splicing moves the node without allocating, and its text stays where it is, so the index key
   // set below may view it.
   idle_.splice(idle_.end(), spareEntries_, entry);
   entry->text = text;
   entry->compiled = std::move(compiled);
   entry->bytes = bytes;
   if (spareIndexNodes_.empty())
   {
      byText_.emplace(entry->text, entry);
   }
   else
   {
      Index::node_type node = std::move(spareIndexNodes_.back());
      spareIndexNodes_.pop_back();
      node.key() = entry->text;
      node.mapped() = entry;
      byText_.insert(std::move(node));
   }
   heldBytes_ += bytes;
}

std::unique_ptr<CompiledSchema> SchemaCache::remove(Entries::iterator entry, bool keepNodes)
{
   // The same text can be kept several times, so the right index node is told apart by its list
   // iterator.
   auto [first, last] = byText_.equal_range(entry->text);
   for (auto found = first; found != last; ++found)
   {
      if (found->second == entry)
      {
         Index::node_type node = byText_.extract(found);
         if (keepNodes)
            spareIndexNodes_.push_back(std::move(node));
         break;
      }
   }
   heldBytes_ -= entry->bytes;
   std::unique_ptr<CompiledSchema> compiled = std::move(entry->compiled);
   // A taken entry's nodes wait in the spare lists for the next giveBack, while an evicted one's
   // are freed along with it.
   if (keepNodes)
      spareEntries_.splice(spareEntries_.end(), idle_, entry);
   else
      idle_.erase(entry);
   return compiled;
}

std::unique_ptr<CompiledSchema> SchemaCache::take(const std::string& text)
{
   std::lock_guard<std::mutex> lock(mutex_);
   const auto found = byText_.find(text);
   return found == byText_.end() ? nullptr : remove(found->second, true);
}

} // namespace velorin::core::json
