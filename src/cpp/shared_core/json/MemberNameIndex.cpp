// MemberNameIndex.cpp: sorted member names and the object built under them.
#include "MemberNameIndex.hpp"

#include <algorithm>

namespace velorin::core::json {
namespace {

std::string_view nameText(const RapidValue& name)
{
   // Taking the length from the value, not from a NUL, lets names holding NULs compare in full.
   return std::string_view(name.GetString(), name.GetStringLength());
}

} // namespace

MemberNameIndex::MemberNameIndex(const RapidValue& object) : firstOfName_(object.MemberCount())
{
   const rapidjson::SizeType count = object.MemberCount();
   byName_.reserve(count);
   for (rapidjson::SizeType i = 0; i < count; ++i)
      byName_.emplace_back(nameText(object.MemberBegin()[i].name), i);
   // Equal names end up in runs, each run starting with its earliest position.
   std::sort(byName_.begin(), byName_.end());
   for (std::size_t i = 0; i < byName_.size(); ++i)
   {
      const bool startsAName = i == 0 || byName_[i].first != byName_[i - 1].first;
      // Example: names b, a, b at positions 0, 1, 2 sort to (a,1), (b,0), (b,2); (b,2) continues a
      // run, so firstOfName_[2] takes firstOfName_[0], which is 0.
      firstOfName_[byName_[i].second] = startsAName ? byName_[i].second : firstOfName_[byName_[i - 1].second];
   }
}

rapidjson::SizeType MemberNameIndex::find(const RapidValue& name) const
{
   const std::string_view text = nameText(name);
   // Position 0 sorts before any other, so lower_bound finds the earliest member of that name.
   auto found = std::lower_bound(byName_.begin(), byName_.end(), std::make_pair(text, rapidjson::SizeType{0}));
   return found != byName_.end() && found->first == text ? found->second : kNone;
}

MemberStore::MemberStore(RapidValue& result, const RapidValue& source, const MemberNameIndex& sourceNames) :
   result_(result),
   source_(source),
   sourceNames_(sourceNames),
   stored_(source.MemberCount(), MemberNameIndex::kNone)
{
}

void MemberStore::store(rapidjson::SizeType position, RapidValue& value)
{
   // Members of source that share a name share this slot, so a later value replaces the first
   // rather than adding a duplicate member.
   rapidjson::SizeType& slot = stored_[sourceNames_.firstOfName(position)];
   if (slot != MemberNameIndex::kNone)
   {
      moveInto(result_.MemberBegin()[slot].value, value);
      return;
   }
   slot = result_.MemberCount();
   RapidValue name(source_.MemberBegin()[position].name, sharedAllocator());
   result_.AddMember(name, value, sharedAllocator());
}

} // namespace velorin::core::json
