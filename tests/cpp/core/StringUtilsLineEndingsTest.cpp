// StringUtilsLineEndingsTest.cpp: conversion, counting and cutting of line breaks,
// and comment headers.
#include <core/StringUtils.hpp>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <shared_core/FilePath.hpp>

#include "CapturingLogDestination.hpp"
#include "ScratchFolder.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core::string_utils {
namespace {

// The line-break expression the converter answers to; it scans by hand for speed, so
// every conversion is checked against the expression on the same input.
std::string convertWithRegex(const std::string& text, LineEnding lineEnding)
{
   // Values other than the three target endings leave the text alone, whether LineEndingUnchanged
   // or an out-of-range value such as 7.
   if (lineEnding != LineEndingCrLf && lineEnding != LineEndingLf && lineEnding != LineEndingPlatform)
      return text;
   // CR LF comes first in the alternation, so a pair matches as one break and not as two. Both
   // LineEndingPlatform and LineEndingCrLf are answered with CR LF here.
   const boost::regex lineBreak("\\r?\\n|\\r|\\xE2\\x80[\\xA8\\xA9]");
   return boost::regex_replace(text, lineBreak, lineEnding == LineEndingLf ? "\n" : "\r\n");
}

// The text is taken by value, so every conversion works on its own copy of the case's input.
std::string converted(std::string text, LineEnding lineEnding)
{
   convertLineEndings(&text, lineEnding);
   return text;
}

TEST(ConvertLineEndingsTest, ReplacesEveryFormOfBreak)
{
   const std::string lineSeparator = "\xE2\x80\xA8";
   const std::string paragraphSeparator = "\xE2\x80\xA9";
   struct Case
   {
      std::string text;
      LineEnding lineEnding;
      std::string expected;
   };
   // "a\r\r\nb" is a lone CR followed by CR LF, which makes two breaks. "\n\r\n\r" holds three
   // breaks. A NUL does not stop the scan.
   const std::vector<Case> cases = {
      {"a\rb\nc\r\nd", LineEndingLf, "a\nb\nc\nd"},
      {"a\rb\nc\r\nd", LineEndingCrLf, "a\r\nb\r\nc\r\nd"},
      {"a\rb\nc\r\nd", LineEndingPlatform, "a\r\nb\r\nc\r\nd"},
      {"a\rb\nc\r\nd", LineEndingUnchanged, "a\rb\nc\r\nd"},
      {"a\rb\nc\r\nd", static_cast<LineEnding>(7), "a\rb\nc\r\nd"},
      {"a" + lineSeparator + "b" + paragraphSeparator, LineEndingLf, "a\nb\n"},
      {"a\r\r\nb", LineEndingLf, "a\n\nb"},
      {"a\r\r\nb", LineEndingCrLf, "a\r\n\r\nb"},
      {"\n\r\n\r", LineEndingCrLf, "\r\n\r\n\r\n"},
      // Only the whole three-byte separators are breaks.
      {"\xE2\x80", LineEndingLf, "\xE2\x80"},
      {"\xE2\x80\xAA\xE2\xE2\x80\xA9", LineEndingLf, "\xE2\x80\xAA\xE2\n"},
      {"caf\xC3\xA9\r\n", LineEndingLf, "caf\xC3\xA9\n"},
      {std::string("a\0\rb", 4), LineEndingLf, std::string("a\0\nb", 4)},
      {"", LineEndingCrLf, ""},
      {"no breaks", LineEndingCrLf, "no breaks"},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.expected, converted(c.text, c.lineEnding)) << "text: " << c.text;
      EXPECT_EQ(convertWithRegex(c.text, c.lineEnding), converted(c.text, c.lineEnding)) << "text: " << c.text;
   }
}

TEST(ConvertLineEndingsTest, MatchesTheLineBreakExpressionOnRandomText)
{
   // The bytes that make or almost make breaks, mixed with plain text.
   const std::string alphabet = std::string("ab\r\n\r\n", 6) + "\xE2\x80\xA8\xA9";
   // The fixed seed makes every round reproducible, and a failure names its round.
   std::mt19937 generator(20261210);
   std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
   std::uniform_int_distribution<std::size_t> length(0, 100);
   // Each of 3000 texts, up to 100 bytes long, is checked against all four endings,
   // LineEndingUnchanged among them.
   for (int round = 0; round < 3000; ++round)
   {
      std::string text;
      for (std::size_t i = length(generator); i > 0; --i)
         text.push_back(alphabet[pick(generator)]);
      for (LineEnding lineEnding : {LineEndingCrLf, LineEndingLf, LineEndingPlatform, LineEndingUnchanged})
         ASSERT_EQ(convertWithRegex(text, lineEnding), converted(text, lineEnding)) << "round " << round;
   }
}

TEST(CountLineBreaksTest, CountsLfAndCrLfButNoLoneCr)
{
   struct Case
   {
      std::string text;
      std::uint64_t expected;
   };
   // Every LF counts, so a CR LF pair counts once. A lone CR and the Unicode separators do not
   // count, and a NUL does not stop the count.
   const std::vector<Case> cases = {
      {"a\r\nb\nc\rd", 2},
      {"", 0},
      {"\r", 0},
      {"\r\r\n", 1},
      {"\n\n", 2},
      {"a\xE2\x80\xA8" "b", 0},
      {std::string("\0\n\0", 3), 1},
   };
   for (const Case& c : cases)
   {
      EXPECT_EQ(c.expected, countLineBreaks(c.text)) << c.text;
      EXPECT_EQ(c.expected, countLineBreaks(c.text.cbegin(), c.text.cend())) << c.text;
      // Each byte is widened to one code unit, so the wide overloads must give the same counts.
      const std::wstring wide(c.text.begin(), c.text.end());
      EXPECT_EQ(c.expected, countLineBreaks(wide)) << c.text;
      EXPECT_EQ(c.expected, countLineBreaks(wide.cbegin(), wide.cend())) << c.text;
   }
}

TEST(CountLineBreaksTest, WideRangeGivesWhereTheLastBreakStarts)
{
   const std::wstring crLf = L"a\r\nb";
   std::uint64_t count = 99;
   // With a count pointer the call returns where the last break starts. In "a\r\nb" the break is a
   // CR LF pair, so it starts at its CR, position 1.
   EXPECT_EQ(crLf.cbegin() + 1, countLineBreaks(crLf.cbegin(), crLf.cend(), &count));
   EXPECT_EQ(1u, count);

   const std::wstring mixed = L"x\r\ny\nz\r";
   // In "x\r\ny\nz\r" the breaks are the pair at 1 and the LF at 4. The trailing lone CR is not a
   // break, so the result is position 4 and the count is 2.
   EXPECT_EQ(mixed.cbegin() + 4, countLineBreaks(mixed.cbegin(), mixed.cend(), &count));
   EXPECT_EQ(2u, count);

   const std::wstring none = L"a\rb";
   // When there is no break, the end of the range comes back and the count is set to 0.
   EXPECT_EQ(none.cend(), countLineBreaks(none.cbegin(), none.cend(), &count));
   EXPECT_EQ(0u, count);

   // A CR LF pair cut by the range's end is a lone CR; one cut by its start is an LF.
   const std::wstring pair = L"\r\n";
   EXPECT_EQ(pair.cend() - 1, countLineBreaks(pair.cbegin(), pair.cend() - 1, &count));
   EXPECT_EQ(0u, count);
   EXPECT_EQ(pair.cbegin() + 1, countLineBreaks(pair.cbegin() + 1, pair.cend(), &count));
   EXPECT_EQ(1u, count);

   // Code units that are CR or LF only in their low byte are not breaks.
   const std::wstring wideUnits = {wchar_t(0x010D), wchar_t(0x010A), L'\n'};
   EXPECT_EQ(wideUnits.cbegin() + 2, countLineBreaks(wideUnits.cbegin(), wideUnits.cend(), &count));
   EXPECT_EQ(1u, count);
}

TEST(TrimLeadingLinesTest, KeepsTheLastLinesLedByTheirLf)
{
   struct Case
   {
      int maxLines;
      std::string text;
      bool trimmed;
      std::string expected;
   };
   // Each row pins where the kept text starts for a limit. Every trimmed result begins at an LF,
   // and text that is not trimmed comes back whole, as the row of four bare LFs shows.
   const std::vector<Case> cases = {
      {2, "l1\nl2\nl3\nl4\n", true, "\nl3\nl4\n"},
      {2, "abcd", false, "abcd"},
      {2, "\n\n\n\n", false, "\n\n\n\n"},
      {2, "line one\nline two\n", false, "line one\nline two\n"},
      {1, "first\nsecond\nthird", true, "\nsecond\nthird"},
      {0, "abc\ndef", true, "\ndef"},
      {3, "a\r\nb\r\nc\r\nd\r\n", true, "\nb\r\nc\r\nd\r\n"},
   };
   for (const Case& c : cases)
   {
      std::string text = c.text;
      EXPECT_EQ(c.trimmed, trimLeadingLines(c.maxLines, &text)) << c.text;
      EXPECT_EQ(c.expected, text) << c.text;
   }
}

TEST(ExtractCommentHeaderTest, CollectsThePrefixedLinesAfterBlankOnes)
{
   const std::string prefix = "^# ?";
   std::string header = "kept:";
   // Blank and whitespace-only lines are skipped first. Then each following line that matches the
   // prefix is appended, prefix removed and ended by LF, to what the header already holds. The
   // first line that does not match ends the header, so "# three" is ignored.
   EXPECT_TRUE(extractCommentHeader("\n  \n# one\n# two\ncode\n# three", prefix, &header));
   EXPECT_EQ("kept:one\ntwo\n", header);

   header.clear();
   // Each CR before an LF is dropped, so CR LF lines end with LF in the header.
   EXPECT_TRUE(extractCommentHeader("#a\r\n#b\r\n", prefix, &header));
   EXPECT_EQ("a\nb\n", header);

   header = "unchanged";
   // When the first non-blank line does not match, or there are no lines at all, the call returns
   // false and leaves the header as it was.
   EXPECT_FALSE(extractCommentHeader("\ncode\n# later", prefix, &header));
   EXPECT_FALSE(extractCommentHeader("\n \n\t\n", prefix, &header));
   EXPECT_FALSE(extractCommentHeader("", prefix, &header));
   EXPECT_EQ("unchanged", header);
}

TEST(ExtractCommentHeaderTest, CutsTheMatchLengthFromTheLineStart)
{
   // The match lies mid-line; its length, not its end, is cut.
   std::string header;
   EXPECT_TRUE(extractCommentHeader("ab--cd", "--", &header));
   // "--" is found at offset 2 and is 2 bytes long, so the first 2 bytes, "ab", are cut and "--cd"
   // is kept.
   EXPECT_EQ("--cd\n", header);
}

TEST(ExtractCommentHeaderTest, InvalidPrefixPatternThrows)
{
   std::string header;
   // The prefix is compiled as a boost regex. An unbalanced "(" makes the compile throw, and the
   // exception leaves extractCommentHeader.
   EXPECT_THROW(extractCommentHeader("# x", "(", &header), boost::regex_error);
}

// A scratch folder of the test's own, removed with it.
class DetectLineEndingsTest : public ::testing::Test
{
protected:
   FilePath file(const std::string& name, const std::string& contents)
   {
      const boost::filesystem::path path = folder_ / name;
      // The file is written in binary mode, so every CR and LF reaches the disk unchanged.
      std::ofstream(path.string(), std::ios::binary) << contents;
      return FilePath(path.string());
   }

   const testing::ScratchFolder folder_{"line-endings-%%%%%%%%"};
};

TEST_F(DetectLineEndingsTest, TheFirstBreakDecides)
{
   struct Case
   {
      std::string contents;
      bool found;
      LineEnding expected;
   };
   // A lone CR is not a break here either, so "x\ry\n..." is decided by its LF. A file whose only
   // break-like byte is a lone CR, or an empty file, gives false and leaves the output alone.
   const std::vector<Case> cases = {
      {"x\ry\nz\r\n", true, LineEndingLf},
      {"x\r\ny\n", true, LineEndingCrLf},
      {"\r\r\n", true, LineEndingCrLf},
      {"\n\r\n", true, LineEndingLf},
      {"no break\r", false, LineEndingUnchanged},
      {"", false, LineEndingUnchanged},
   };
   auto log = testing::captureLog();
   int index = 0;
   for (const Case& c : cases)
   {
      LineEnding lineEnding = LineEndingUnchanged;
      // The running index gives each case a file of its own.
      EXPECT_EQ(c.found, detectLineEndings(file("f" + std::to_string(index++), c.contents), &lineEnding))
         << c.contents;
      EXPECT_EQ(c.expected, lineEnding) << c.contents;
   }
   EXPECT_TRUE(log->lines().empty());
}

TEST_F(DetectLineEndingsTest, MissingFileGivesFalseSilently)
{
   auto log = testing::captureLog();
   LineEnding lineEnding = LineEndingPlatform;
   // A missing file, even one whose folder is missing too, gives false, leaves the output alone
   // and logs nothing.
   EXPECT_FALSE(detectLineEndings(FilePath((folder_ / "missing.txt").string()), &lineEnding));
   EXPECT_FALSE(detectLineEndings(FilePath((folder_ / "none" / "missing.txt").string()), &lineEnding));
   EXPECT_EQ(LineEndingPlatform, lineEnding);
   // Each unexpected log line becomes a failure of its own, so its text is shown.
   for (const std::string& line : log->lines())
      ADD_FAILURE() << line;
}

TEST_F(DetectLineEndingsTest, UnopenableFileLogsAnError)
{
   auto log = testing::captureLog();
   LineEnding lineEnding = LineEndingPlatform;
   // The folder exists but cannot be opened as a file. That gives false, an unchanged output and
   // one error line.
   EXPECT_FALSE(detectLineEndings(FilePath(folder_.string()), &lineEnding));
   EXPECT_EQ(LineEndingPlatform, lineEnding);
   ASSERT_EQ(1u, log->lines().size());
   EXPECT_NE(std::string::npos, testing::withoutTimestamp(log->lines()[0]).find("] ERROR ")) << log->lines()[0];
}

// A FIFO would hold the reader until a writer came; it is refused at once and logged.
TEST_F(DetectLineEndingsTest, FifoIsRefusedAtOnce)
{
   const std::string fifo = (folder_ / "fifo").string();
   // The test is skipped where no FIFO can be made.
   SKIP_UNLESS_DONE(testing::makeFifo(fifo));
   auto log = testing::captureLog();
   LineEnding lineEnding = LineEndingPlatform;
   bool found = true;
   // The assertion fails, rather than the test hanging, if the call does not come back promptly.
   ASSERT_TRUE(testing::returnsPromptly(fifo, [&] { found = detectLineEndings(FilePath(fifo), &lineEnding); }));
   EXPECT_FALSE(found);
   EXPECT_EQ(LineEndingPlatform, lineEnding);
   ASSERT_EQ(1u, log->lines().size());
   // The one log line must carry both the system error number and the FIFO's path.
   EXPECT_NE(std::string::npos, log->lines()[0].find("system error 1920")) << log->lines()[0];
   EXPECT_NE(std::string::npos, log->lines()[0].find("path: " + fifo)) << log->lines()[0];
}

TEST_F(DetectLineEndingsTest, ReadFailureLogsAWarning)
{
   const testing::UnreadableFile file(folder_.generic_string());
   const std::string& unreadable = file.path();
   // An empty path means no unreadable file could be made, and the test is skipped with the reason
   // given.
   if (unreadable.empty())
      GTEST_SKIP() << file.whyNot();

   auto log = testing::captureLog();
   LineEnding lineEnding = LineEndingPlatform;
   EXPECT_FALSE(detectLineEndings(FilePath(unreadable), &lineEnding));
   EXPECT_EQ(LineEndingPlatform, lineEnding);
   ASSERT_EQ(1u, log->lines().size());
   // Comparing the found position with 0 means the warning must start the line once the timestamp
   // is removed, with empty brackets and the path followed by a semicolon.
   EXPECT_EQ(0u, testing::withoutTimestamp(log->lines()[0]).find("[] WARNING I/O Error reading file " + unreadable + ";"))
      << log->lines()[0];
}

} // namespace
} // namespace velorin::core::string_utils
