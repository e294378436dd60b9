// JsonText.cpp: JSON text in and out, and the two error categories of the JSON layer.
//
// Parsing is RapidJSON's reader with its default flags, feeding a fresh document, so
// a failed parse leaves the value as it was. The reader recurses once per nesting
// level, and so do writing, copying and freeing the result; a nesting limit keeps
// hostile text from overflowing the stack.
#include <shared_core/json/Json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <ostream>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "JsonImpl.hpp"
#include "JsonParse.hpp"

namespace velorin::core::json {
namespace {

constexpr int kLastParseErrorCode = rapidjson::kParseErrorUnspecificSyntaxError;

// Room for a small text such as a JSON-RPC reply, and for the writer's stack of open
// arrays and objects at its first size (32 levels).
constexpr std::size_t kTextScratchSize = 1024;
constexpr std::size_t kLevelScratchSize = 512;

using TextBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ScratchAllocator>;
using TextWriter = rapidjson::Writer<TextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ScratchAllocator>;

// Writes a number of at most Room characters, which format puts at the place it is
// given, straight into the text.
template <std::size_t Room, typename Format>
bool putNumber(TextBuffer& text, Format format)
{
   char* place = text.Push(Room);
   const char* end = format(place);
   text.Pop(Room - static_cast<std::size_t>(end - place));
   return true;
}

} // namespace
} // namespace velorin::core::json

// Numbers go straight into the text, as RapidJSON writes them into its own string
// buffer, rather than digit by digit through a copy; both writers take them from here.
namespace rapidjson {

template <>
inline bool velorin::core::json::TextWriter::WriteInt(int i)
{
   return velorin::core::json::putNumber<11>(*os_, [i](char* place) { return internal::i32toa(i, place); });
}

template <>
inline bool velorin::core::json::TextWriter::WriteUint(unsigned u)
{
   return velorin::core::json::putNumber<10>(*os_, [u](char* place) { return internal::u32toa(u, place); });
}

template <>
inline bool velorin::core::json::TextWriter::WriteInt64(std::int64_t i)
{
   return velorin::core::json::putNumber<21>(*os_, [i](char* place) { return internal::i64toa(i, place); });
}

template <>
inline bool velorin::core::json::TextWriter::WriteUint64(std::uint64_t u)
{
   return velorin::core::json::putNumber<20>(*os_, [u](char* place) { return internal::u64toa(u, place); });
}

template <>
inline bool velorin::core::json::TextWriter::WriteDouble(double d)
{
   // A NaN or an infinity stops the writer, as the default flags have it.
   if (internal::Double(d).IsNanOrInf())
      return false;
   return velorin::core::json::putNumber<25>(
      *os_, [this, d](char* place) { return internal::dtoa(d, place, maxDecimalPlaces_); });
}

} // namespace rapidjson

namespace velorin::core::json {
namespace {

// The text is built in scratch memory and copied out once. A small one takes no heap
// block but the string's own; a large one grows in one block by realloc, where a string
// growing by itself would copy all it holds at each doubling, onto fresh pages.
template <template <typename, typename, typename, typename, unsigned> class Writer>
std::string writeWith(const RapidValue& value)
{
   alignas(std::max_align_t) char textScratch[kTextScratchSize];
   ScratchAllocator textAllocator(textScratch, sizeof(textScratch));
   TextBuffer text(&textAllocator, sizeof(textScratch));
   alignas(std::max_align_t) char levelScratch[kLevelScratchSize];
   ScratchAllocator levelAllocator(levelScratch, sizeof(levelScratch));
   Writer<TextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ScratchAllocator, rapidjson::kWriteDefaultFlags> writer(
      text, &levelAllocator);
   // A NaN or infinity stops the writer; the text up to it is the result.
   value.Accept(writer);
   return std::string(text.GetString(), text.GetSize());
}

} // namespace

const char* JsonParseErrorCategory::name() const noexcept
{
   return "json-parse";
}

std::string JsonParseErrorCategory::message(int code) const
{
   if (code < 0 || code > kLastParseErrorCode)
      return "Unknown error.";
   return rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(code));
}

const char* JsonPointerParseErrorCategory::name() const noexcept
{
   return "json-pointer-parse";
}

std::string JsonPointerParseErrorCategory::message(int) const
{
   return "Pointer parse failure - see error code";
}

const boost::system::error_category& jsonParseCategory()
{
   static const JsonParseErrorCategory& category = *new JsonParseErrorCategory();
   return category;
}

const boost::system::error_category& jsonPointerParseCategory()
{
   static const JsonPointerParseErrorCategory& category = *new JsonPointerParseErrorCategory();
   return category;
}

Error Value::parse(const char* text)
{
   alignas(std::max_align_t) char scratch[kParseStackCapacity];
   ScratchAllocator stackAllocator(scratch, sizeof(scratch));
   ScratchDocument document(&sharedAllocator(), kParseStackCapacity, &stackAllocator);
   // Text parsed into a value inside another has only the room left below it.
   rapidjson::ParseResult result =
      parseText(text == nullptr ? "" : text, document, roomBelow(ValueAccess::depth(*this)));
   if (result.IsError())
   {
      return Error(boost::system::error_code(result.Code(), jsonParseCategory()),
                   "An error occurred while parsing json. Offset: " + std::to_string(result.Offset()),
                   ERROR_LOCATION);
   }
   moveInto(*impl_->value, document);
   return Success();
}

Error Value::parse(const std::string& text)
{
   return parse(text.c_str());
}

std::string Value::write() const
{
   return writeWith<rapidjson::Writer>(*impl_->value);
}

void Value::write(std::ostream& os) const
{
   os << write();
}

std::string Value::writeFormatted() const
{
   return writeWith<rapidjson::PrettyWriter>(*impl_->value);
}

void Value::writeFormatted(std::ostream& os) const
{
   os << writeFormatted();
}

} // namespace velorin::core::json
