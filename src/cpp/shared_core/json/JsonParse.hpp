// JsonParse.hpp: RapidJSON's reader with a nesting limit, for JSON values and schemas.
//
// The limit is counted in the handler: the reader recurses once per array or object,
// and stopping it at the limit reports RapidJSON's handler-termination error with
// the offset where it stopped.
#pragma once

#include <cmath>
#include <cstddef>

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include "JsonNesting.hpp"

namespace velorin::core::json {

constexpr std::size_t kParseStackCapacity = 1024;
// Room for the reader's first work stack, with the header of the pool it lies in.
constexpr std::size_t kReaderScratchSize = 512;
constexpr std::size_t kReaderChunkSize = 4096;

// The limit as a builder keeps it, and numbers that no writer could write back refused.
template <typename Document>
class DepthLimitedHandler : public NestingLimitedBuilder<Document>
{
public:
   DepthLimitedHandler(Document& document, unsigned limit) : NestingLimitedBuilder<Document>(document, limit) {}

   // RapidJSON lets a number whose digits fit but whose exponent takes it past the
   // double range through as an infinity, which no writer can write back.
   bool Double(double d)
   {
      if (!std::isfinite(d))
      {
         numberTooBig_ = true;
         return false;
      }
      return this->document_.Double(d);
   }

   bool numberTooBig() const { return numberTooBig_; }

private:
   bool numberTooBig_ = false;
};

// Parses NUL-terminated text into document with the default flags, arrays and objects
// nested no deeper than maxDepth; on failure the document keeps its value.
template <typename Document>
rapidjson::ParseResult parseText(const char* text, Document& document, unsigned maxDepth = kMaxNestingDepth)
{
   rapidjson::ParseResult result;
   bool numberTooBig = false;
   auto generator = [&](Document& target) {
      rapidjson::GenericStringStream<rapidjson::UTF8<>> stream(text);
      // The reader's work stack holds one string at a time; most fit in scratch memory.
      alignas(std::max_align_t) char scratch[kReaderScratchSize];
      rapidjson::MemoryPoolAllocator<> stackAllocator(scratch, sizeof(scratch), kReaderChunkSize);
      rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>> reader(
         &stackAllocator);
      DepthLimitedHandler<Document> handler(target, maxDepth);
      result = reader.template Parse<rapidjson::kParseDefaultFlags>(stream, handler);
      numberTooBig = handler.numberTooBig();
      return !result.IsError();
   };
   document.Populate(generator);
   if (numberTooBig)
      result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
   // RapidJSON reports a raw control character in a string as a bad escape; it is
   // an encoding error, like the other bytes a string may not hold.
   if (result.Code() == rapidjson::kParseErrorStringEscapeInvalid &&
       static_cast<unsigned char>(text[result.Offset()]) < 0x20)
      result.Set(rapidjson::kParseErrorStringInvalidEncoding, result.Offset());
   return result;
}

} // namespace velorin::core::json
