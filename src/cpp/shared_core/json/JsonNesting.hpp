// JsonNesting.hpp: how deep arrays and objects may nest in a value, and how the model
// keeps every value within it.
//
// Writing, copying, validating and freeing a value all recurse once per level, so no
// value nests deeper than parsing accepts: each way of putting a value into another
// knows the depth of the place it goes, and counts the value's nesting while it copies
// it, or measures it when it moves it.
#pragma once

#include <algorithm>

#include <rapidjson/document.h>

#include <shared_core/ErrorLocation.hpp>

namespace velorin::core::json {

constexpr unsigned kMaxNestingDepth = 1000;

// The nesting a value may have where depth arrays and objects surround it.
inline unsigned roomBelow(unsigned depth)
{
   return depth >= kMaxNestingDepth ? 0 : kMaxNestingDepth - depth;
}

// Forwards a value's events to a document that builds it, stopping at an array or
// object nested deeper than the limit.
template <typename Document>
class NestingLimitedBuilder
{
public:
   using Ch = typename Document::Ch;

   NestingLimitedBuilder(Document& document, unsigned limit) : document_(document), limit_(limit) {}

   bool Null() { return document_.Null(); }
   bool Bool(bool b) { return document_.Bool(b); }
   bool Int(int i) { return document_.Int(i); }
   bool Uint(unsigned u) { return document_.Uint(u); }
   bool Int64(int64_t i) { return document_.Int64(i); }
   bool Uint64(uint64_t u) { return document_.Uint64(u); }
   bool Double(double d) { return document_.Double(d); }
   bool RawNumber(const Ch* str, rapidjson::SizeType length, bool copy)
   {
      return document_.RawNumber(str, length, copy);
   }
   bool String(const Ch* str, rapidjson::SizeType length, bool copy)
   {
      return document_.String(str, length, copy);
   }
   bool Key(const Ch* str, rapidjson::SizeType length, bool copy) { return document_.Key(str, length, copy); }
   bool StartObject() { return enter() && document_.StartObject(); }
   bool EndObject(rapidjson::SizeType count)
   {
      --depth_;
      return document_.EndObject(count);
   }
   bool StartArray() { return enter() && document_.StartArray(); }
   bool EndArray(rapidjson::SizeType count)
   {
      --depth_;
      return document_.EndArray(count);
   }

protected:
   Document& document_;

private:
   bool enter() { return ++depth_ <= limit_; }

   const unsigned limit_;
   unsigned depth_ = 0;
};

// The arrays and objects nested in value, counted no further than one past limit, so
// that measuring stays within the stack and stops early in a value that is too deep.
template <typename Value>
unsigned nestingDepth(const Value& value, unsigned limit)
{
   if (!value.IsArray() && !value.IsObject())
      return 0;
   if (limit == 0)
      return 1;
   unsigned deepest = 0;
   auto measure = [&](const Value& child) {
      deepest = std::max(deepest, nestingDepth(child, limit - 1));
      return deepest < limit;
   };
   if (value.IsArray())
   {
      for (const Value& element : value.GetArray())
         if (!measure(element))
            break;
   }
   else
   {
      for (const auto& member : value.GetObject())
         if (!measure(member.value))
            break;
   }
   return deepest + 1;
}

// Logs that a value was not put in place because the result would nest too deep.
void logNestingRefused(const ErrorLocation& location);

} // namespace velorin::core::json
