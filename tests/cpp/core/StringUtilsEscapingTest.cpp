// StringUtilsEscapingTest.cpp: the escape tables, entity decoding, control-character
// filtering and quote removal.
#include <core/StringUtils.hpp>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <shared_core/json/Json.hpp>

#include "CapturingLogDestination.hpp"

namespace velorin::core::string_utils {
namespace {

TEST(EscapingTest, EachTableEscapesItsCharactersOnly)
{
   using Escaper = std::function<std::string(const std::string&)>;
   // htmlEscape's flag picks the attribute table. Both forms are wrapped in lambdas so they fit
   // the same one-argument Escaper as the other escapers.
   const Escaper html = [](const std::string& text) { return htmlEscape(text, false); };
   const Escaper htmlAttribute = [](const std::string& text) { return htmlEscape(text, true); };
   struct Case
   {
      const char* name;
      Escaper escape;
      std::string text;
      std::string expected;
   };
   // Each table's second row holds characters that other tables escape, such as tab, slash,
   // ampersand and CR LF in plain HTML, and checks they pass through. The JS table writes '<' as
   // the octal escape \074. The JSON table leaves control byte 0x01, '<' and the non-UTF-8 byte
   // 0xFF as they are.
   const std::vector<Case> cases = {
      {"html", html, "a<b>&'\"/", "a&lt;b&gt;&amp;&#x27;&quot;&#x2F;"},
      {"html", html, "a\r\nb\tc\\", "a\r\nb\tc\\"},
      {"html attribute", htmlAttribute, "a\r\nb<", "a&#13;&#10;b&lt;"},
      {"js", jsLiteralEscape, "<a>\\'\"\r\n", "\\074a>\\\\\\'\\\"\\r\\n"},
      {"js", jsLiteralEscape, "\t/&", "\t/&"},
      {"json", jsonLiteralEscape, "\\\"\r\n", "\\\\\\\"\\r\\n"},
      {"json", jsonLiteralEscape, "tab\there\x01<'/", "tab\there\x01<'/"},
      {"single quote", singleQuoteEscape, "it's a\\b\"", "it\\'s a\\\\b\""},
      {"json", jsonLiteralEscape, "caf\xC3\xA9\xFF", "caf\xC3\xA9\xFF"},
      {"html", html, "", ""},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, c.escape(c.text)) << c.name << ": " << c.text;
}

TEST(EscapingTest, EscapeCharsTakesAnyTable)
{
   const std::map<char, std::string> replacements = {{'x', "[x]"}, {'\0', "\\0"}};
   // The first argument lists the characters to replace. Both it and the text are built with
   // explicit lengths so their NUL counts, and that NUL becomes "\\0".
   EXPECT_EQ("a[x]b\\0", escapeChars(std::string("x\0", 2), replacements, std::string("axb\0", 4)));
   // With an empty list of special characters the text comes back unchanged.
   EXPECT_EQ("axb", escapeChars("", replacements, "axb"));
   // A special character without a replacement stays as it is.
   EXPECT_EQ("a[x]y", escapeChars("xy", replacements, "axy"));
}

TEST(JsonLiteralUnescapeTest, UnderstandsEveryJsonEscape)
{
   auto log = testing::captureLog();
   const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"a\\nb\"", "a\nb"},
      {"\"caf\\u00e9\"", "caf\xC3\xA9"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      {"\"\\b\\f\\n\\r\\t\\\"\\\\\\/\"", "\b\f\n\r\t\"\\/"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"\"", ""},
      {" \"spaced\" ", "spaced"},
      {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.second, jsonLiteralUnescape(c.first)) << c.first;
   // A successful unescape logs nothing.
   EXPECT_TRUE(log->lines().empty());
}

TEST(JsonLiteralUnescapeTest, FailureLogsAndReturnsTheInput)
{
   // Each row fails in its own way: the value is not a string, a raw tab sits inside the quotes,
   // the closing quote is missing, there are two literals, there is an array, an escape is
   // unknown, bytes trail after a NUL, the input is empty, or a high surrogate stands alone.
   const std::vector<std::string> cases = {
      "word", "42", "\"raw\ttab\"", "\"unterminated", "\"a\" \"b\"", "[\"a\"]", "\"bad \\q escape\"",
      std::string("\"a\"\0x", 5), "", "\"\\ud83d\"",
   };
   for (const std::string& text : cases)
   {
      auto log = testing::captureLog();
      EXPECT_EQ(text, jsonLiteralUnescape(text)) << text;
      // The destination is unregistered before its lines are read, so the count holds only what
      // this case's call logged.
      log::removeLogDestination(log->getId());
      ASSERT_EQ(1u, log->lines().size()) << text;
      const std::string line = testing::withoutTimestamp(log->lines()[0]);
      EXPECT_NE(std::string::npos, line.find("] ERROR Failed to unescape JS literal")) << line;
   }
}

// Literals are read without the JSON parser where they can be; each must still read as
// the parser reads it, and fail where it fails: every byte, raw and after a backslash.
TEST(JsonLiteralUnescapeTest, EveryByteRawOrEscapedReadsAsTheJsonParseReadsIt)
{
   // Text holding a NUL counts as a failure before any parsing, matching the NUL row of the
   // failure test. Otherwise a parse error, or a value that parses but is not a string, counts as
   // a failure and expects the text back unchanged.
   const auto parsed = [](const std::string& text) -> std::pair<bool, std::string> {
      json::Value value;
      if (text.find('\0') != std::string::npos || value.parse(text) || !value.isString())
         return {false, text};
      return {true, value.getString()};
   };
   // These rows probe backslashes and quotes: an escaped closing quote, a quote in the middle, an
   // even or odd run of backslashes before the end, and trailing space.
   std::vector<std::string> cases = {
      "\"\"", "\"\\\"", "\"a\\\"", "\"a\"b\"", "\"\\\\\"", "\"\\u0041\\/\\t\"", "\"plain\" ", "\"a\\\\\\\""};
   // For each of the 256 bytes there is one row with it raw between 'a' and 'b' and one with it
   // after a backslash. That is 512 rows, covering every control character, quote, backslash and
   // high byte.
   for (int byte = 0; byte < 256; ++byte)
   {
      const char c = static_cast<char>(byte);
      cases.push_back(std::string("\"a") + c + "b\"");
      cases.push_back(std::string("\"a\\") + c + "b\"");
   }
   for (const std::string& text : cases)
   {
      const auto expected = parsed(text);
      auto log = testing::captureLog();
      EXPECT_EQ(expected.second, jsonLiteralUnescape(text)) << text;
      log::removeLogDestination(log->getId());
      // The expected log is no line where the parser accepted the text and one error line where it
      // did not.
      EXPECT_EQ(expected.first ? 0u : 1u, log->lines().size()) << text;
   }
}

TEST(JsonLiteralUnescapeTest, ReadsBackWhatJsonLiteralEscapeWrites)
{
   // Each text is escaped, wrapped in quotes and read back, and must come back unchanged. The rows
   // include CR LF, non-ASCII text, a closing script tag and the empty string.
   const std::vector<std::string> cases = {
      "plain", "back\\slash \"quoted\"", "cr\rlf\ncrlf\r\n", "caf\xC3\xA9 \xE2\x82\xAC", "</script>", "",
   };
   for (const std::string& text : cases)
      EXPECT_EQ(text, jsonLiteralUnescape("\"" + jsonLiteralEscape(text) + "\"")) << text;
}

TEST(EscapingTest, HtmlEntitiesDecodeAmpersandThenLessThan)
{
   // "&amp;" is decoded before "&lt;", so "&amp;lt;" first becomes "&lt;" and then "<". "&gt;" and
   // "&quot;" are not decoded, and "&amp" without its semicolon is left alone.
   EXPECT_EQ("<", textFromHtmlEntities("&amp;lt;"));
   EXPECT_EQ("a & b < c &gt; &quot;", textFromHtmlEntities("a &amp; b &lt; c &gt; &quot;"));
   EXPECT_EQ("&amp", textFromHtmlEntities("&amp"));
}

TEST(EscapingTest, FilterControlCharsRemovesC0ControlsButWhiteSpace)
{
   std::string every;
   for (int byte = 0; byte < 256; ++byte)
      every.push_back(static_cast<char>(byte));
   // Only bytes 0x09 through 0x0D, which are tab, LF, VT, FF and CR, survive from below 0x20.
   // Every byte from 0x20 up is kept, including 0x7F and the high bytes.
   std::string expected = "\t\n\v\f\r";
   for (int byte = 0x20; byte < 256; ++byte)
      expected.push_back(static_cast<char>(byte));
   EXPECT_EQ(expected, filterControlChars(every));
   // The explicit length of 6 keeps the NUL in the input, and it is removed like the other
   // controls.
   EXPECT_EQ("ab", filterControlChars(std::string("a\x1B\0\x01\x1F" "b", 6)));
}

TEST(QuotesTest, StripQuotesTreatsEachEndOnItsOwn)
{
   // Each end loses one ' or " on its own, so the ends need not match. A lone "'" becomes empty,
   // and backticks are not touched.
   const std::vector<std::pair<std::string, std::string>> cases = {
      {"'abc\"", "abc"}, {"'", ""}, {"\"\"", ""}, {"abc'", "abc"}, {"`abc`", "`abc`"}, {"", ""}, {"a", "a"},
   };
   for (const auto& c : cases)
   {
      std::string text = c.first;
      stripQuotes(&text);
      EXPECT_EQ(c.second, text) << c.first;
   }
}

TEST(QuotesTest, SurroundingQuotesMustMatch)
{
   // The outer pair is removed only when both ends hold the same quote: ', " or backtick. Only
   // that pair goes, so "'a'b'" keeps its inner quote. A single "'" stays because it cannot be
   // both ends.
   const std::vector<std::pair<std::string, std::string>> cases = {
      {"'abc\"", "'abc\""}, {"`x`", "x"}, {"''", ""}, {"\"a\"", "a"}, {"'", "'"}, {"xax", "xax"},
      {"'a'b'", "a'b"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.second, stripSurroundingQuotes(c.first)) << c.first;
}

TEST(QuotesTest, SurroundingBackticksAreStrippedAtEitherEnd)
{
   // Backticks go from either end independently. A lone "`" is kept, while "``" becomes empty.
   const std::vector<std::pair<std::string, std::string>> cases = {
      {"`x", "x"}, {"`", "`"}, {"x`", "x"}, {"``", ""}, {"`a`", "a"}, {"'a'", "'a'"}, {"", ""},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.second, stripSurroundingBackticks(c.first)) << c.first;
}

} // namespace
} // namespace velorin::core::string_utils
