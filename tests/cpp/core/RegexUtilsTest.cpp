// RegexUtilsTest.cpp: filter chains, wildcard expressions, text search and the
// guarded match and search.
#include <core/RegexUtils.hpp>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include <CapturingLogDestination.hpp>

namespace velorin::core::regex_utils {
namespace {

using boost::iostreams::regex_filter;

// Each filter runs over the previous filter's output, so the second one sees "bbb" and turns it
// into "ccc".
TEST(RegexUtilsTest, FilterStringAppliesTheFiltersInOrder)
{
   const std::vector<regex_filter> filters = {regex_filter(boost::regex("a"), "b"),
                                              regex_filter(boost::regex("b"), "c")};
   std::string out;
   // filterString answers with an Error that is false on success, and it leaves the result in the
   // out parameter.
   ASSERT_FALSE(filterString("aaa", filters, &out));
   EXPECT_EQ("ccc", out);

   // "$&" in the format stands for the whole match, so each "an" is bracketed: "banana" becomes
   // "b[an][an]a".
   ASSERT_FALSE(filterString("banana", regex_filter(boost::regex("an"), "[$&]"), &out));
   EXPECT_EQ("b[an][an]a", out);

   // Longer than the copy buffer, so the filters must see the text whole.
   const std::string longText = std::string(300, 'x') + "needle" + std::string(300, 'x');
   // "x+needle" is greedy from the first x, so the one match spans the 300 leading x's plus
   // "needle", and only the 300 trailing x's follow "found".
   ASSERT_FALSE(filterString(longText, regex_filter(boost::regex("x+needle"), "found"), &out));
   EXPECT_EQ("found" + std::string(300, 'x'), out);
}

TEST(RegexUtilsTest, FilterStringWithoutFiltersCopiesTheInput)
{
   // The third input is built with an explicit length of 3 so that its embedded NUL survives; the
   // empty string covers the no-text case.
   for (const std::string& input : {std::string(), std::string("text"), std::string("a\0b", 3)})
   {
      // Out starts non-empty to show that it is replaced rather than appended to.
      std::string out = "previous";
      ASSERT_FALSE(filterString(input, std::vector<regex_filter>(), &out));
      EXPECT_EQ(input, out);
   }
}

// The formatter throws on its first match, so the filter fails partway through the text.
std::string failingFormatter(const boost::match_results<const char*>&)
{
   throw std::runtime_error("formatter failed");
}

TEST(RegexUtilsTest, FilterStringReportsAFailingFilter)
{
   // The input is 60 characters long, and the error is expected to keep only the first 50 of them
   // (see the expected properties).
   const std::string input = std::string(60, 'a');
   std::string out = "unchanged";
   const Error error = filterString(input, regex_filter(boost::regex("a"), &failingFormatter), &out);

   ASSERT_TRUE(error);
   EXPECT_EQ(5, error.getCode());
   EXPECT_EQ("system", error.getName());
   // The properties carry the exception's message under "what" and the shortened input under
   // "input".
   const Error::Properties expected = {{"what", "formatter failed"}, {"input", std::string(50, 'a')}};
   EXPECT_EQ(expected, error.getProperties());
   // Out keeps its earlier text when filtering fails.
   EXPECT_EQ("unchanged", out);

   // An input shorter than 50 characters is reported whole.
   const Error shortInput = filterString("abc", regex_filter(boost::regex("a"), &failingFormatter), &out);
   EXPECT_EQ("abc", shortInput.getProperty("input"));
}

// The expected texts show the scheme: every piece is quoted as \Q...\E, and the first piece is
// followed by (*COMMIT). Middle pieces become atomic lazy groups, and the last piece follows a
// greedy [\s\S]*. For example, "a*b*c*d" has first piece a, middle pieces b and c, and last piece
// d. Without an asterisk the result is the quoted text alone.
TEST(RegexUtilsTest, WildcardPatternToRegexText)
{
   const struct
   {
      const char* wildcard;
      const char* expression;
   } cases[] = {
      {"*.txt", "\\Q\\E(*COMMIT)[\\s\\S]*\\Q.txt\\E"},
      {"a**b", "\\Qa\\E(*COMMIT)[\\s\\S]*\\Qb\\E"},
      {"a*b*c*d", "\\Qa\\E(*COMMIT)(?>[\\s\\S]*?\\Qb\\E)(?>[\\s\\S]*?\\Qc\\E)[\\s\\S]*\\Qd\\E"},
      {"file.txt", "\\Qfile.txt\\E"},
      {"", "\\Q\\E"},
      {"*", "\\Q\\E(*COMMIT)[\\s\\S]*\\Q\\E"},
      {"a*", "\\Qa\\E(*COMMIT)[\\s\\S]*\\Q\\E"},
      // A "\E" of the text closes the quote, is matched escaped, and the quote reopens.
      {"a\\Eb", "\\Qa\\E\\\\E\\Qb\\E"},
   };
   // The wildcard is streamed on failure so that the failing case can be named.
   for (const auto& c : cases)
      EXPECT_EQ(c.expression, wildcardPatternToRegex(c.wildcard).str()) << c.wildcard;
}

// Regex metacharacters and backslash-E sequences in the wildcard must match only themselves;
// regex_match requires the whole text to match.
TEST(RegexUtilsTest, WildcardMatchesItsTextLiterally)
{
   const struct
   {
      const char* wildcard;
      const char* text;
      bool matches;
   } cases[] = {
      {"*.txt", "notes.txt", true},
      {"*.txt", "notesXtxt", false},
      {"a*b", "a-anything-b", true},
      {"a*b", "ab", true},
      {"(x)+[y]", "(x)+[y]", true},
      {"(x)+[y]", "xx[y]", false},
      // Text after a backslash and E stays literal.
      {"\\E.*", "\\E.", true},
      {"\\E.*", "\\EX", false},
      {"\\E.*", "\\E.rest", true},
      {"a\\E|b", "b", false},
      {"a\\E|b", "a\\E|b", true},
      {"\\E(", "\\E(", true},
      {"x\\\\E*", "x\\\\Ez", true},
      {"x\\", "x\\", true},
      {"\\Q*\\E", "\\Qmiddle\\E", true},
   };
   for (const auto& c : cases)
   {
      boost::regex expression;
      // Conversion must not throw, even for a trailing backslash or an embedded "\Q...\E".
      ASSERT_NO_THROW(expression = wildcardPatternToRegex(c.wildcard)) << c.wildcard;
      EXPECT_EQ(c.matches, boost::regex_match(std::string(c.text), expression))
         << c.wildcard << " against " << c.text;
   }
}

// Brackets every match of the wildcard with "[$&]" and passes the host's match flags on to the
// filter. It fails the test if filtering reports an error.
std::string filteredByWildcard(const std::string& wildcard,
                               const std::string& text,
                               boost::match_flag_type flags = boost::match_default)
{
   std::string out;
   const Error error = filterString(text, regex_filter(wildcardPatternToRegex(wildcard), "[$&]", flags), &out);
   EXPECT_FALSE(error) << wildcard << ": " << error.asString();
   return out;
}

// Each match of a wildcard is bracketed. A match starts at the leftmost first piece
// that the other pieces can follow in order and ends after the last place of the
// last piece; without an asterisk every occurrence is one.
TEST(RegexUtilsTest, WildcardFiltersMatchWhatTheirPiecesSay)
{
   // Traced cases: "aa" in "aaa" takes the first two characters and leaves one a, because matches
   // do not overlap. With "*" on "xy", the greedy run takes "xy" and an empty match then follows
   // at the end, giving "[xy][]". With "a*b*c" on "a-c-b-c-b", the lazy middle finds the first b
   // and the greedy end takes the last c.
   const struct
   {
      const char* wildcard;
      std::string text;
      std::string filtered;
   } cases[] = {
      {"ab", "xabyabab", "x[ab]y[ab][ab]"},
      {"aa", "aaa", "[aa]a"},
      {"*.txt", "a.txt b.txt c", "[a.txt b.txt] c"},
      {"a*b", "xaxbxbx", "x[axbxb]x"},
      {"a*b", "xbxa", "xbxa"},
      {"a*b", "ab", "[ab]"},
      {"a*a", "a", "a"},
      {"a*a", "aa", "[aa]"},
      {"a*a*a", "aaba", "[aaba]"},
      {"ab*ba", "aba", "aba"}, // the pieces may not share a character
      {"ab*ba", "abba", "[abba]"},
      {"x*ab*b", "xab", "xab"},
      {"x*ab*b", "xabb", "[xabb]"},
      {"a*b*c", "a-c-b-c-b", "[a-c-b-c]-b"},
      {"a*b*c", "cba", "cba"},
      {"a*", "xay", "x[ay]"},
      {"*a", "xaya", "[xaya]"},
      {"*", "xy", "[xy][]"},
      {"**", "xy", "[xy][]"},
      {"a*b", "a\nb\r\nb", "[a\nb\r\nb]"},
      {"a*b", std::string("a\0b", 3), std::string("[a\0b]", 5)},
      {"A*b", "ab Ab", "ab [Ab]"}, // case counts
      {"(*)", "x(y)z", "x[(y)]z"},
      {"\\E*\\Q", "a\\Eb\\Qc", "a[\\Eb\\Q]c"},
      {"a*b", "", ""},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.filtered, filteredByWildcard(c.wildcard, c.text)) << c.wildcard << " in " << c.text;

   // The asterisk stands for line breaks too when the host's flags keep '.' off them.
   EXPECT_EQ("[a\nb]", filteredByWildcard("a*b", "a\nb", boost::match_not_dot_newline));
   EXPECT_EQ(std::string("[a\0b]", 5), filteredByWildcard("a*b", std::string("a\0b", 3), boost::match_not_dot_null));
}

// Texts of 100 KB against wildcards of many asterisks: the results are whole, where
// ".*" between the pieces exceeded the engine's bounds (an error, or false and a
// warning) or took minutes.
TEST(RegexUtilsTest, WildcardsOnLargeTextsGiveWholeResults)
{
   constexpr std::size_t kSize = 100000;
   const std::string as(kSize, 'a');
   std::string abs;
   // Appending two characters at a time gives exactly 100000 characters, since kSize is even.
   while (abs.size() < kSize)
      abs += "ab";
   // The x's come before "needle", so a match can start only at "needle"; the y's and "tail" are
   // then swallowed by the greedy end of the empty last piece.
   const std::string needle = std::string(kSize / 2, 'x') + "needle" + std::string(kSize / 2, 'y') + "tail";

   const struct
   {
      const char* wildcard;
      std::string text;
      std::string filtered;
   } cases[] = {
      {"a*b", as, as},
      {"*a*a*a*a*a*a*a*a*b", as, as},
      {"a*a*a*a*a*a*a*a*c", abs, abs},
      {"b*a*b*a*b*a*b*a*b", abs, "a[" + abs.substr(1) + "]"},
      {"*a*a*a*a*a*a*a*a*", abs, "[" + abs + "]"},
      {"need*le*ta*", needle, std::string(kSize / 2, 'x') + "[" + needle.substr(kSize / 2) + "]"},
   };
   for (const auto& c : cases)
      EXPECT_TRUE(c.filtered == filteredByWildcard(c.wildcard, c.text)) << c.wildcard; // no 100 KB diff

   // The log is captured so that the final check can show that the guarded calls never caught an
   // exception.
   const auto log = testing::captureLog();
   boost::smatch results;
   // Match must consume the whole text, so only the variant that ends in "b" succeeds.
   EXPECT_TRUE(match(as + "b", results, wildcardPatternToRegex("a*a*a*a*a*a*b")));
   EXPECT_FALSE(match(as, results, wildcardPatternToRegex("a*a*a*a*a*a*b")));
   EXPECT_TRUE(search(abs + "c", results, wildcardPatternToRegex("b*b*b*b*b*c")));
   EXPECT_FALSE(search(abs, results, wildcardPatternToRegex("b*b*b*b*b*c")));
   EXPECT_TRUE(log->lines().empty()); // no engine exception was reported
}

// An empty regex is returned when the text has no asterisk, empty text included; otherwise the
// result equals wildcardPatternToRegex's output.
TEST(RegexUtilsTest, RegexForWildcardNeedsAnAsterisk)
{
   EXPECT_TRUE(regexForWildcard("file.txt").empty());
   EXPECT_TRUE(regexForWildcard("").empty());

   const boost::regex expression = regexForWildcard("*.txt");
   ASSERT_FALSE(expression.empty());
   EXPECT_EQ(wildcardPatternToRegex("*.txt").str(), expression.str());
}

// With caseSensitive false the text is lower-cased and the expression is not. With continuous set,
// a match must begin at the text's first character: "a" is found in "abc" but "b" is not, and "ab"
// is not found in "xabc".
TEST(RegexUtilsTest, SearchText)
{
   const struct
   {
      const char* text;
      const char* expression;
      bool continuous;
      bool caseSensitive;
      bool found;
   } cases[] = {
      {"ABC", "b", false, false, true},
      {"ABC", "b", false, true, false},
      {"ABC", "B", false, false, false}, // the expression is not lower-cased
      {"abc", "b", true, true, false},
      {"abc", "a", true, true, true},
      {"xAbc", "ab", true, false, false},
      {"", "^$", false, true, true},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.found, searchText(c.text, boost::regex(c.expression), c.continuous, c.caseSensitive))
         << c.text << " / " << c.expression;
}

TEST(RegexUtilsTest, SearchTextLetsEngineExceptionsThrough)
{
   // (a*)*b on 40 a's exceeds the engine's complexity limit; searchText does not catch the
   // resulting exception, which the test expects as std::runtime_error.
   EXPECT_THROW(searchText(std::string(40, 'a'), boost::regex("(a*)*b"), false, true), std::runtime_error);
}

// On ordinary input the guarded forms give the same answers and captures as the plain engine
// calls.
TEST(RegexUtilsTest, GuardedMatchAndSearchAnswerNormally)
{
   const std::string text = "key=value";
   const boost::regex expression("(\\w+)=(\\w+)");

   boost::smatch results;
   ASSERT_TRUE(match(text, results, expression));
   EXPECT_EQ("value", results.str(2));
   // The text is a named string because match results hold iterators into the text searched, so
   // that text must outlive them.
   const std::string incomplete = "key=";
   EXPECT_FALSE(match(incomplete, results, expression));

   boost::cmatch arrayResults;
   ASSERT_TRUE(match("a=b", arrayResults, expression));
   EXPECT_EQ("a", arrayResults.str(1));

   const std::string surrounded = "x key=value y";
   ASSERT_TRUE(search(surrounded, results, expression));
   EXPECT_EQ("key", results.str(1));

   boost::match_results<std::string::const_iterator> rangeResults;
   // The iterator forms take explicit flags; search finds "=", but match fails because the range
   // holds more than "=".
   EXPECT_TRUE(search(text.begin(), text.end(), rangeResults, boost::regex("="), boost::match_default));
   EXPECT_FALSE(match(text.begin(), text.end(), rangeResults, boost::regex("="), boost::match_default));
}

TEST(RegexUtilsTest, GuardedMatchReportsAnEngineException)
{
   const auto log = testing::captureLog();
   // This is the same runaway pattern as above, but here the guarded match catches the exception
   // instead of passing it on.
   const boost::regex expression("(a*)*b");
   const std::string text(40, 'a');

   ::testing::internal::CaptureStderr();
   boost::smatch results;
   const bool matched = match(text, results, expression);
   const std::string errorOutput = ::testing::internal::GetCapturedStderr();

   EXPECT_FALSE(matched);
   const std::vector<std::string> lines = log->lines();
   // Exactly one WARNING line is logged, naming the engine call, the pattern and the start of the
   // engine's reason.
   ASSERT_EQ(1u, lines.size());
   const std::string expectedStart =
      "WARNING caught exception emitted by boost::regex_match() [pattern='(a*)*b' reason='The complexity";
   EXPECT_NE(std::string::npos, lines[0].find(expectedStart)) << lines[0];
   EXPECT_NE(std::string::npos, lines[0].find("']; LOGGED FROM: ")) << lines[0];

   // The stderr copy starts with "Warning: " and, counting newline characters, spans exactly two
   // lines.
   EXPECT_EQ(0u, errorOutput.find("Warning: caught exception emitted by boost::regex_match() [pattern='(a*)*b'"))
      << errorOutput;
   std::size_t lineCount = 0;
   for (char c : errorOutput)
      lineCount += c == '\n';
   EXPECT_EQ(2u, lineCount);
}

TEST(RegexUtilsTest, GuardedSearchReportsAnEngineException)
{
   const auto log = testing::captureLog();
   ::testing::internal::CaptureStderr();
   const std::string text(40, 'a');
   boost::smatch results;
   EXPECT_FALSE(search(text, results, boost::regex("(a*)*b")));
   ::testing::internal::GetCapturedStderr();

   const std::vector<std::string> lines = log->lines();
   ASSERT_EQ(1u, lines.size());
   EXPECT_NE(std::string::npos, lines[0].find("emitted by boost::regex_search() [pattern='(a*)*b'"));
}

TEST(RegexUtilsTest, GuardedFormsRefuseAnExpressionWithoutPattern)
{
   // "abc" has no asterisk, so regexForWildcard returns an empty regex.
   const boost::regex noPattern = regexForWildcard("abc");
   const std::string text = "abc";
   const struct
   {
      const char* operation;
      std::function<bool()> call;
   } cases[] = {
      {"boost::regex_match()", [&] { boost::smatch m; return match(text, m, noPattern); }},
      {"boost::regex_match()", [&] { boost::cmatch m; return match("abc", m, noPattern); }},
      {"boost::regex_match()", [&] { boost::smatch m; return match(text.begin(), text.end(), m, noPattern); }},
      {"boost::regex_search()", [&] { boost::smatch m; return search(text, m, noPattern); }},
      {"boost::regex_search()", [&] { boost::smatch m; return search(text.begin(), text.end(), m, noPattern); }},
   };
   const auto log = testing::captureLog();
   std::size_t logged = 0;
   for (const auto& c : cases)
   {
      ::testing::internal::CaptureStderr();
      EXPECT_FALSE(c.call()) << c.operation;
      const std::string errorOutput = ::testing::internal::GetCapturedStderr();

      const std::string message = std::string("caught exception emitted by ") + c.operation +
                                  " [pattern='' reason='Invalid regular expression object']";
      const std::vector<std::string> lines = log->lines();
      // The log accumulates lines across the cases, so each case must add exactly one.
      ASSERT_EQ(++logged, lines.size()) << c.operation;
      EXPECT_NE(std::string::npos, lines.back().find("WARNING " + message + "; LOGGED FROM: ")) << lines.back();
      // On stderr, each message starts the output and ends with a newline.
      EXPECT_EQ(0u, errorOutput.find("Warning: " + message + "\n")) << errorOutput;
   }
}

TEST(RegexUtilsTest, SearchTextThrowsForAnExpressionWithoutPattern)
{
   for (const bool caseSensitive : {true, false})
   {
      // searchText throws std::invalid_argument for an empty regex, whatever the continuous and
      // case settings are.
      EXPECT_THROW(searchText("abc", regexForWildcard("abc"), false, caseSensitive), std::invalid_argument);
      EXPECT_THROW(searchText("abc", boost::regex(), true, caseSensitive), std::invalid_argument);
   }
}

TEST(RegexUtilsTest, ReportExceptionPutsTheReasonOnOneLine)
{
   const auto log = testing::captureLog();
   std::runtime_error failure("first line\n\nsecond line\n");
   ::testing::internal::CaptureStderr();
   detail::reportException("operation", boost::regex(), failure);
   const std::string errorOutput = ::testing::internal::GetCapturedStderr();

   // Each run of line breaks in the reason becomes one space, so "\n\n" collapses to a single
   // space and the trailing "\n" leaves a trailing space.
   const std::string message = "caught exception emitted by operation [pattern='' reason='first line second line ']";
   ASSERT_EQ(1u, log->lines().size());
   EXPECT_NE(std::string::npos, log->lines()[0].find("WARNING " + message + "; LOGGED FROM: "));
   EXPECT_EQ(0u, errorOutput.find("Warning: " + message + "\n"));
}

} // namespace
} // namespace velorin::core::regex_utils
