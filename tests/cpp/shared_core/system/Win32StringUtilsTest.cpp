// Win32StringUtilsTest.cpp: UTF-8/UTF-16 conversion and its logged failures.
#include <shared_core/system/Win32StringUtils.hpp>

#include <platform/Win32Api.hpp>
#include <platform/TestHooks.hpp>

#include <gtest/gtest.h>

#include "CapturingLogDestination.hpp"

namespace velorin::core::string_utils {
namespace {

// Builds a wide string from explicit code units, so surrogates and non-ASCII units can be written
// as numbers.
std::wstring units(std::initializer_list<wchar_t> list)
{
   return std::wstring(list);
}

TEST(Win32StringUtilsTest, RoundTrips)
{
   // Inputs of one-, two-, four- and three-byte sequences; the four-byte one becomes a surrogate
   // pair of two units.
   const std::pair<std::string, std::wstring> cases[] = {
      {"abc", L"abc"},
      {"\xC3\xA9", units({0xE9})},
      {"a\xF0\x9F\x98\x80z", units({L'a', 0xD83D, 0xDE00, L'z'})},
      {"\xE4\xB8\xAD\xE6\x96\x87", units({0x4E2D, 0x6587})},
   };
   for (const auto& c : cases)
   {
      // The second argument is a context for the logged failure, left empty here.
      EXPECT_EQ(c.second, utf8ToWide(c.first, "")) << c.first;
      EXPECT_EQ(c.first, wideToUtf8(c.second)) << c.first;
   }
}

TEST(Win32StringUtilsTest, EmptyInEmptyOutWithoutAPlatformCall)
{
   // A call not made shows as a failure armed in the stand-ins and not consumed.
   const bool armed = velorin::platform::standInsPresent();
   if (armed)
   {
      // Had either conversion reached the platform, the armed failure would have made it return
      // empty.
      velorin::platform::failNext("MultiByteToWideChar", ERROR_INVALID_PARAMETER);
      velorin::platform::failNext("WideCharToMultiByte", ERROR_INVALID_PARAMETER);
   }
   EXPECT_EQ(L"", utf8ToWide("", "context"));
   EXPECT_EQ("", wideToUtf8(L""));
   if (armed)
   {
      // The armed failures were not consumed by the empty conversions.
      EXPECT_EQ(L"", utf8ToWide("a", ""));
      // Non-empty input does consume the armed failure and comes back empty, which proves the
      // failure was still armed.
      EXPECT_EQ("", wideToUtf8(L"a"));
   }
}

TEST(Win32StringUtilsTest, StopsAtEmbeddedNul)
{
   // Conversion ends at the first NUL, so five units in give two out.
   EXPECT_EQ(L"ab", utf8ToWide(std::string("ab\0cd", 5), ""));
   EXPECT_EQ("ab", wideToUtf8(std::wstring(L"ab\0cd", 5)));
}

TEST(Win32StringUtilsTest, MalformedInputIsReplacedNotReported)
{
   auto destination = testing::captureLog();
   // Malformed input is replaced by U+FFFD: a lone 0x80 byte, and a lone high surrogate (which
   // gives the three bytes EF BF BD), and nothing is logged.
   EXPECT_EQ(units({L'a', 0xFFFD, L'b'}), utf8ToWide("a\x80" "b", "context"));
   EXPECT_EQ("a\xEF\xBF\xBD", wideToUtf8(units({L'a', 0xD800})));
   EXPECT_TRUE(destination->lines().empty());
}

TEST(Win32StringUtilsTest, FailedSizeQueryLogsASystemErrorWithContext)
{
   SKIP_WITHOUT_STAND_INS("the failures are armed in the conversions");
   auto destination = testing::captureLog();
   velorin::platform::failNext("MultiByteToWideChar", ERROR_NO_UNICODE_TRANSLATION);
   EXPECT_EQ(L"", utf8ToWide("abc", "reading PATH"));
   velorin::platform::failNext("MultiByteToWideChar", ERROR_INVALID_PARAMETER);
   EXPECT_EQ(L"", utf8ToWide("abc", ""));
   velorin::platform::failNext("WideCharToMultiByte", ERROR_INVALID_PARAMETER);
   EXPECT_EQ("", wideToUtf8(L"abc"));

   const auto lines = destination->lines();
   // Each of the three failed size queries logs exactly one line.
   ASSERT_EQ(3u, lines.size());
   const std::string first = testing::withoutTimestamp(lines[0]);
   // With the timestamp stripped, the line starts with the system error's code and text, then the
   // context in brackets.
   EXPECT_EQ(0u, first.find("[] ERROR system error 1113 (No mapping for the Unicode character exists in the "
                            "target multi-byte code page) [context: reading PATH]; OCCURRED AT "))
      << first;
   EXPECT_EQ(std::string::npos, first.find("LOGGED FROM"));
   // An empty context adds no context part.
   EXPECT_EQ(std::string::npos, lines[1].find("context"));
   // wideToUtf8 takes no context, so its line has no context part, only error 87's text.
   EXPECT_EQ(std::string::npos, lines[2].find("["  "context"));
   EXPECT_NE(std::string::npos, lines[2].find("system error 87 (The parameter is incorrect); OCCURRED AT"));
}

} // namespace
} // namespace velorin::core::string_utils
