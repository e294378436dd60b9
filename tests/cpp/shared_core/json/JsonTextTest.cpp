// JsonTextTest.cpp: parsing, writing and the JSON error categories.
#include <shared_core/json/Json.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

using namespace velorin::core;

namespace {

// Builds the exact message every parse error carries; the offset is a byte position in the text,
// so each case checks both the error code and where parsing stopped.
std::string offsetMessage(std::size_t offset)
{
   return "An error occurred while parsing json. Offset: " + std::to_string(offset);
}

// Each malformed text must fail in the json-parse category with no extra properties. For example,
// whitespace only fails as empty (code 1, "The document is empty.") at offset 3, just past the
// three spaces, and "[1" fails at offset 2, where the text runs out.
TEST(JsonParseTest, MalformedTextGivesRapidJsonCodesAndOffsets)
{
   struct Case
   {
      std::string text;
      int code;
      // The offset is the byte where the parser gave up. For a number too big for a double it is
      // where that number starts: 0 for "1e400", and 3 for the second element of
      // "[1,-1233720537e300]".
      std::size_t offset;
   } const cases[] = {
      {"", 1, 0},
      {"   ", 1, 3},
      {"{}[]", 2, 2},
      {"[1,]", 3, 3},
      {"// comment\n1", 3, 0},
      {"nul", 3, 3},
      {"[1", 7, 2},
      {R"({"a" 1})", 5, 5},
      {R"({1:2})", 4, 1},
      {R"({"a":1 "b":2})", 6, 7},
      {R"("\u12G4")", 8, 1},
      {R"("\uD800x")", 9, 1},
      {R"("\q")", 10, 1},
      {"\"abc", 11, 4},
      {"\"a\x01\"", 12, 2},
      {"\"a\nb\"", 12, 2},
      {"1e400", 13, 0},
      // Digits that fit but an exponent beyond the double range.
      {"[1,-1233720537e300]", 13, 3},
      {"12345e305", 13, 0},
      {"1.", 14, 2},
      {"1e", 15, 2},
      {"NaN", 3, 0},
      {"[Infinity]", 3, 1},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      // Seeding the value with 42 lets the last check prove that a failed parse leaves the target
      // exactly as it was.
      json::Value value(42);
      Error error = value.parse(c.text);
      EXPECT_EQ("json-parse", error.getName());
      EXPECT_EQ(c.code, error.getCode());
      EXPECT_EQ(offsetMessage(c.offset), error.getMessage());
      EXPECT_TRUE(error.getProperties().empty());
      EXPECT_EQ(42, value.getInt());
   }
}

// A parse replaces the storage that every handle of that value shares, so the Array handle taken
// before the second parse now reports an object.
TEST(JsonParseTest, ReplacesContentSeenThroughSharedHandles)
{
   json::Value value;
   ASSERT_FALSE(value.parse("[1,2]"));
   // The handle shares the value's storage rather than copying it, which is why the next parse
   // shows through it.
   json::Array array = value.getArray();
   ASSERT_FALSE(value.parse(R"({"a":true})"));
   EXPECT_TRUE(array.isObject());
   EXPECT_TRUE(value.getObject()["a"].getBool());

   // A failed parse through the shared handle leaves both unchanged.
   EXPECT_TRUE(array.parse("{").isError());
   EXPECT_EQ(R"({"a":true})", value.write());

   // Parsing into a member view replaces that member in place.
   ASSERT_FALSE(value.getObject()["a"].parse("[1,{}]"));
   EXPECT_EQ(R"({"a":[1,{}]})", value.write());
}

// Integers stay Integer while they fit int64 or uint64: uint64 max and int64 min do, and one past
// either end becomes Real instead of failing. A fraction or exponent always makes the number Real,
// even when its value is whole.
TEST(JsonParseTest, NumbersTakeRapidJsonKinds)
{
   struct Case
   {
      const char* text;
      json::Type type;
   } const cases[] = {
      {"1", json::Type::Integer},
      {"-9223372036854775808", json::Type::Integer},
      {"18446744073709551615", json::Type::Integer},
      {"18446744073709551616", json::Type::Real},
      {"-9223372036854775809", json::Type::Real},
      {"1.0", json::Type::Real},
      {"1e2", json::Type::Real},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      json::Value value;
      ASSERT_FALSE(value.parse(c.text));
      EXPECT_EQ(c.type, value.getType());
   }
}

TEST(JsonParseTest, StopsAtTheFirstNulAndKeepsDuplicates)
{
   json::Value value;
   // The explicit length of 11 keeps the NUL and the bytes after it in the string. Parsing stops
   // at that NUL, so only "[1]" is read and the trailing bytes are no error.
   ASSERT_FALSE(value.parse(std::string("[1]\0garbage", 11)));
   EXPECT_EQ("[1]", value.write());

   // Duplicate names are both kept, in order, not merged into one member.
   ASSERT_FALSE(value.parse(R"({"a":1,"a":2})"));
   EXPECT_EQ(2u, value.getObject().getSize());
   EXPECT_EQ(R"({"a":1,"a":2})", value.write());

   // A null pointer fails like empty text, with code 1.
   EXPECT_EQ(1, value.parse(static_cast<const char*>(nullptr)).getCode());
}

// String bytes that are not valid UTF-8 are neither rejected nor replaced; they come back byte for
// byte and are written unescaped.
TEST(JsonParseTest, StringBytesAreKeptUnvalidated)
{
   json::Value value;
   const std::string invalidUtf8 = "[\"\xff\xfe\xc3\"]";
   ASSERT_FALSE(value.parse(invalidUtf8));
   EXPECT_EQ("\xff\xfe\xc3", value.getArray()[0].getString());
   EXPECT_EQ(invalidUtf8, value.write());
}

// Depth 1000 is the deepest text accepted. The 1001st bracket fails with code 16 at offset 1001,
// and the earlier 1000-deep value stays in place.
TEST(JsonParseTest, NestingBeyondTheLimitIsRefused)
{
   auto nested = [](int depth) {
      return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
   };
   json::Value value(1);
   EXPECT_FALSE(value.parse(nested(1000)));
   EXPECT_EQ(nested(1000), value.write());

   Error error = value.parse(nested(1001));
   EXPECT_EQ(16, error.getCode());
   EXPECT_EQ(offsetMessage(1001), error.getMessage());
   EXPECT_EQ(nested(1000), value.write());

   // Far deeper text, even unterminated, fails without exhausting the stack.
   EXPECT_EQ(16, value.parse(std::string(1000000, '[')).getCode());
   // Each {"a": opens one more level, so the nesting limit is reached long before this text ends.
   std::string objects;
   for (int i = 0; i < 200000; ++i)
      objects += R"({"a":)";
   EXPECT_EQ(16, value.parse(objects).getCode());
}

// write gives text with no spaces. writeFormatted indents four spaces per level and keeps empty
// containers as {} and [].
TEST(JsonWriteTest, CompactAndFormattedTexts)
{
   json::Value value;
   ASSERT_FALSE(value.parse(R"({"a": 1, "b": [true, null], "c": {}, "d": []})"));
   EXPECT_EQ(R"({"a":1,"b":[true,null],"c":{},"d":[]})", value.write());
   EXPECT_EQ("{\n"
             "    \"a\": 1,\n"
             "    \"b\": [\n"
             "        true,\n"
             "        null\n"
             "    ],\n"
             "    \"c\": {},\n"
             "    \"d\": []\n"
             "}",
             value.writeFormatted());

   // The stream overloads must produce the same bytes as the string-returning ones.
   std::ostringstream compact;
   value.write(compact);
   EXPECT_EQ(value.write(), compact.str());
   std::ostringstream formatted;
   value.writeFormatted(formatted);
   EXPECT_EQ(value.writeFormatted(), formatted.str());

   // A default-constructed value is null and writes as "null" in both forms.
   EXPECT_EQ("null", json::Value().write());
   EXPECT_EQ("null", json::Value().writeFormatted());
}

// Reals always carry a fraction or an exponent, so they read back as Real: 1.0 writes "1.0" and
// 1e20 writes all its digits plus ".0", while 1e21 and 1e-7 switch to exponent form. A float is
// widened to double first, so 0.1f shows its double digits.
TEST(JsonWriteTest, Numbers)
{
   struct Case
   {
      json::Value value;
      const char* text;
   } const cases[] = {
      {json::Value(0.1), "0.1"},
      {json::Value(1.0), "1.0"},
      {json::Value(0.1f), "0.10000000149011612"},
      {json::Value(-0.0), "-0.0"},
      {json::Value(1e21), "1e21"},
      {json::Value(1e20), "100000000000000000000.0"},
      {json::Value(1e-7), "1e-7"},
      {json::Value(-42), "-42"},
      {json::Value(UINT64_MAX), "18446744073709551615"},
      {json::Value(INT64_MIN), "-9223372036854775808"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.text, c.value.write());
}

TEST(JsonWriteTest, EscapesStrings)
{
   json::Value value;
   ASSERT_FALSE(value.parse(R"(["q\"b\\s\/\b\f\n\r\t\u0001\u0000é"])"));
   EXPECT_EQ(R"(["q\"b\\s/\b\f\n\r\t\u0001\u0000é"])", value.write());
}

// Writing stops at the first NaN or infinity and returns the text built up to that point, with no
// error: "[1," in compact form, the indented prefix in formatted form, and an empty string for a
// lone infinity.
TEST(JsonWriteTest, StopsAtNaNAndInfinity)
{
   json::Array array;
   array.push_back(json::Value(1));
   array.push_back(json::Value(std::nan("")));
   array.push_back(json::Value(2));
   EXPECT_EQ("[1,", array.write());
   EXPECT_EQ("[\n    1,\n    ", array.writeFormatted());
   EXPECT_EQ("", json::Value(std::numeric_limits<double>::infinity()).write());
}

// Parsing, writing and copying keep their work in memory of their own while it is small
// and move it to the heap as it grows; every size across those steps comes back whole,
// compact and formatted.
TEST(JsonTextTest, TextsOfEverySizeComeBackWhole)
{
   // Each text must survive a parse and write, a clone, and a reparse of its formatted form. All
   // three results are compared with the input, so every input here is already compact.
   auto expectRoundTrip = [](const std::string& text) {
      json::Value value;
      ASSERT_FALSE(value.parse(text)) << text;
      EXPECT_EQ(text, value.write());
      EXPECT_EQ(text, value.clone().write());
      json::Value reread;
      ASSERT_FALSE(reread.parse(value.writeFormatted())) << text;
      EXPECT_EQ(text, reread.write());
   };
   // One string, as parsing reads it and as writing writes it, a byte longer each time.
   for (std::size_t length = 0; length <= 2100; ++length)
      expectRoundTrip("[\"" + std::string(length, 'x') + "\"]");
   // Values that parsing holds until their array closes, and names with them.
   std::string elements;
   // The names m1, m2, and so on keep each object's names distinct. Both strings grow by one entry
   // per round, so every count from 1 to 300 is tried.
   std::string members;
   for (int count = 1; count <= 300; ++count)
   {
      elements += (count == 1 ? "" : ",") + std::to_string(count);
      members += (count == 1 ? "" : ",") + ("\"m" + std::to_string(count) + "\":") + std::to_string(count);
      expectRoundTrip("[" + elements + "]");
      expectRoundTrip("{" + members + "}");
   }
   // Arrays and objects that writing holds open.
   for (std::size_t depth = 1; depth <= 100; ++depth)
   {
      // Depths up to 100 stay far below the 1000-level parse limit.
      expectRoundTrip(std::string(depth, '[') + "1" + std::string(depth, ']'));
      std::string objects;
      for (std::size_t level = 0; level < depth; ++level)
         objects += R"({"a":)";
      expectRoundTrip(objects + "1" + std::string(depth, '}'));
   }
}

// Codes 0 to 17 have fixed messages; any other code, negative ones included, reads "Unknown
// error.". The category is a single object, so its address is the same on every call.
TEST(JsonErrorCategoriesTest, NamesAndMessages)
{
   const boost::system::error_category& parse = json::jsonParseCategory();
   EXPECT_STREQ("json-parse", parse.name());
   EXPECT_EQ("No error.", parse.message(0));
   EXPECT_EQ("The document is empty.", parse.message(1));
   EXPECT_EQ("Incorrect hex digit after \\u escape in string.", parse.message(8));
   EXPECT_EQ("Terminate parsing due to Handler error.", parse.message(16));
   EXPECT_EQ("Unspecific syntax error.", parse.message(17));
   EXPECT_EQ("Unknown error.", parse.message(18));
   EXPECT_EQ("Unknown error.", parse.message(99));
   EXPECT_EQ("Unknown error.", parse.message(-1));
   EXPECT_EQ(&parse, &json::jsonParseCategory());

   // The pointer category gives one message for every code, so only the code tells failures apart.
   const boost::system::error_category& pointer = json::jsonPointerParseCategory();
   EXPECT_STREQ("json-pointer-parse", pointer.name());
   for (int code : {0, 1, 2, 3, 4, 99})
      EXPECT_EQ("Pointer parse failure - see error code", pointer.message(code));
}

} // namespace
