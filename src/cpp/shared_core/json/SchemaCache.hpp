// SchemaCache.hpp: compiled schemas kept for the next validation against the same text.
//
// Compiling and shape-checking a schema costs many times what applying it does, and
// callers validate against a handful of fixed schema texts. A compiled schema is used
// by one caller at a time: RapidJSON's regular expressions keep their match state in
// the compiled schema. So a caller takes one out and gives it back when done; callers
// on other threads meanwhile compile their own, which the cache then keeps as well.
// What it keeps is bounded by the memory it holds: a short text can compile into
// megabytes.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/schema.h>

#include "MeasuringAllocator.hpp"
#include "SchemaPreparation.hpp"

namespace velorin::core::json {

using CompiledSchemaDocument = rapidjson::GenericSchemaDocument<rapidjson::Value, MeasuringAllocator>;

// A schema text parsed into a pool-allocated document, prepared and compiled. Nothing
// in it changes while it validates, but for the match state of its patterns.
struct CompiledSchema
{
   rapidjson::Document document;
   SchemaStandIns standIns;
   // What the compiled patterns hold: RapidJSON allocates them on its own.
   std::size_t patternBytes = 0;
   MeasuringAllocator allocator;
   std::unique_ptr<CompiledSchemaDocument> schema;

   // The memory all of it holds (RapidJSON 1.1 shows a document's allocator only to
   // one that may change).
   std::size_t heldBytes();
};

class SchemaCache
{
public:
   explicit SchemaCache(std::size_t capacityBytes);

   // A compiled schema of text that nobody uses, now the caller's; null when none is kept.
   std::unique_ptr<CompiledSchema> take(const std::string& text);

   // Keeps a compiled schema of text for a later take, unless it alone outweighs the
   // cache; the ones given back longest ago go to make room for it.
   void giveBack(const std::string& text, std::unique_ptr<CompiledSchema> compiled);

   // Releases every schema kept, and keeps none given back from now on.
   void close();

private:
   struct Entry
   {
      std::string text;
      std::unique_ptr<CompiledSchema> compiled;
      std::size_t bytes;
   };
   using Entries = std::list<Entry>;
   using Index = std::multimap<std::string_view, Entries::iterator>;

   // Takes the entry out, leaving its schema to the caller. A schema taken for use
   // leaves its list and index nodes for the next one given back, as every validation
   // takes one and gives it back; there are no more of them than callers at once.
   std::unique_ptr<CompiledSchema> remove(Entries::iterator entry, bool keepNodes);

   const std::size_t capacityBytes_;
   std::mutex mutex_;
   Entries idle_; // oldest first
   Index byText_;
   Entries spareEntries_;
   std::vector<Index::node_type> spareIndexNodes_;
   std::size_t heldBytes_ = 0;
   bool closed_ = false;
};

} // namespace velorin::core::json
