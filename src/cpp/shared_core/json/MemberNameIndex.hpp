// MemberNameIndex.hpp: an object's members by name, so that merging objects and
// collecting schema defaults cost in proportion to their members, not its square.
//
// The names are sorted once: a search then takes a logarithmic number of comparisons
// whatever names the object holds, where a hash could be made to collide by names that
// a hostile text chooses.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "JsonImpl.hpp"

namespace velorin::core::json {

class MemberNameIndex
{
public:
   static constexpr rapidjson::SizeType kNone = ~rapidjson::SizeType{0};

   // The object's names must not change while the index is used.
   explicit MemberNameIndex(const RapidValue& object);

   // The position of the first member named name, or kNone.
   rapidjson::SizeType find(const RapidValue& name) const;

   // The position of the first member that has the name of the member at position.
   rapidjson::SizeType firstOfName(rapidjson::SizeType position) const { return firstOfName_[position]; }

private:
   // Sorted by name, then by position.
   std::vector<std::pair<std::string_view, rapidjson::SizeType>> byName_;
   std::vector<rapidjson::SizeType> firstOfName_;
};

// Builds an object as Object::operator[] does, from values stored under the names of
// a source object's members: the first value stored under a name makes a member at
// the end, a later one replaces that member's value.
class MemberStore
{
public:
   // result starts without the names of source; source's names must not change.
   MemberStore(RapidValue& result, const RapidValue& source, const MemberNameIndex& sourceNames);

   // Stores value, which becomes null, under the name of source's member at position.
   void store(rapidjson::SizeType position, RapidValue& value);

private:
   RapidValue& result_;
   const RapidValue& source_;
   const MemberNameIndex& sourceNames_;
   // Where in result each name is, by the position of its first member in source.
   std::vector<rapidjson::SizeType> stored_;
};

} // namespace velorin::core::json
