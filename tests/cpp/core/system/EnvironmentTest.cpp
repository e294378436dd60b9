// EnvironmentTest.cpp: environment lists, the process environment with Windows' name
// rules and buffer protocols, "%NAME%" expansion and "PATH".
#include <core/system/Environment.hpp>

#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <core/system/System.hpp>

#include "CapturingLogDestination.hpp"
#include "ScopedEnvironment.hpp"
#include "UnderWine.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core::system {
namespace {

using testing::captureLog;

using testing::storedVariable;

// Each TEST_F below gets its own testing::ScopedEnvironment, built before the test body and kept
// for its whole length; the EnvironmentListTest cases use plain TEST and work only on local lists.
class EnvironmentTest : public ::testing::Test
{
protected:
   const testing::ScopedEnvironment environment_;
};

TEST(EnvironmentListTest, NamesMatchWithoutRegardToCaseAndKeepTheListsOrder)
{
   // The list holds "HOME" and "Home"; lookup ignores case and takes the first match in list
   // order, so "home" reads "y" and not "z", and a name not present reads as empty.
   EnvironmentList list = {{"HOME", "y"}, {"Path", "C:\\bin"}, {"Home", "z"}};
   EXPECT_EQ(getenv(list, "path"), "C:\\bin");
   EXPECT_EQ(getenv(list, "home"), "y");
   EXPECT_EQ(getenv(list, "nope"), "");

   // Setting changes the first matching entry where it stands and gives it the spelling passed
   // ("home"); the later "Home" is left alone.
   setenv(&list, "home", "x");
   EXPECT_EQ(list, (EnvironmentList{{"home", "x"}, {"Path", "C:\\bin"}, {"Home", "z"}}));

   // addToPath finds "Path" in any case, appends after a ';' and renames the entry to "PATH":
   // "C:\\bin" becomes "C:\\bin;D:\\tools".
   addToPath(&list, "D:\\tools", false);
   EXPECT_EQ(list, (EnvironmentList{{"home", "x"}, {"PATH", "C:\\bin;D:\\tools"}, {"Home", "z"}}));

   // Removal takes every entry matching in any case, so both "home" and "Home" go and only the
   // PATH entry is left.
   unsetenv(&list, "HOME");
   EXPECT_EQ(list, (EnvironmentList{{"PATH", "C:\\bin;D:\\tools"}}));

   // A name not in the list is appended at its end, even when the value is empty.
   setenv(&list, "NEW", "");
   EXPECT_EQ(list.back(), std::make_pair(std::string("NEW"), std::string()));

   // With no profile variable, HOME is appended with an empty value; with "UserProfile" in any
   // case, its value is copied into HOME.
   EnvironmentList noProfile = {{"A", "1"}};
   setHomeFromUserProfile(&noProfile);
   EXPECT_EQ(noProfile, (EnvironmentList{{"A", "1"}, {"HOME", ""}}));
   EnvironmentList withProfile = {{"UserProfile", "C:\\Users\\ann"}};
   setHomeFromUserProfile(&withProfile);
   EXPECT_EQ(getenv(withProfile, "HOME"), "C:\\Users\\ann");
}

TEST(EnvironmentListTest, EntriesSplitAtTheFirstEquals)
{
   struct Case
   {
      std::string entry;
      bool parsed;
      std::pair<std::string, std::string> variable;
   };
   // Only the first '=' splits, so "=C:=C:\\work" gives an empty name and "A=b=c" gives the value
   // "b=c"; text with no '=' returns false and leaves the pair as it was.
   const Case cases[] = {
      {"=C:=C:\\work", true, {"", "C:=C:\\work"}},
      {"A=", true, {"A", ""}},
      {"A=b=c", true, {"A", "b=c"}},
      {"no equals", false, {"untouched", "x"}},
   };
   for (const Case& c : cases)
   {
      std::pair<std::string, std::string> variable = {"untouched", "x"};
      EXPECT_EQ(parseEnvironmentEntry(c.entry, &variable), c.parsed) << c.entry;
      EXPECT_EQ(variable, c.variable) << c.entry;
   }
}

TEST(EnvironmentListTest, PathTextsJoinWithSemicolons)
{
   struct Case
   {
      std::string path;
      bool prepend;
      std::string expected;
   };
   // An empty path becomes the new entry alone whether prepending or appending; otherwise a ';'
   // joins them on the chosen side.
   const Case cases[] = {
      {"", true, "C:\\x"},
      {"", false, "C:\\x"},
      {"A", true, "C:\\x;A"},
      {"A", false, "A;C:\\x"},
      {"A;C:\\x", false, "A;C:\\x;C:\\x"}, // duplicates are not looked for
   };
   for (const Case& c : cases)
   {
      std::string path = c.path;
      addToPath(&path, "C:\\x", c.prepend);
      EXPECT_EQ(path, c.expected) << c.path << (c.prepend ? " prepend" : " append");
   }
}

TEST_F(EnvironmentTest, ProcessVariablesFollowWindowsNameRules)
{
   ::setenv("Velorin_Test_Mixed", "mixed", 1);
   // The variable is set with the POSIX call in mixed case, and the module's getenv still finds it
   // under the upper-case name.
   EXPECT_EQ(getenv("VELORIN_TEST_MIXED"), "mixed");

   // Setting under another case keeps the stored spelling; removing takes every case.
   setenv("VELORIN_TEST_MIXED", "changed");
   EXPECT_EQ(storedVariable("Velorin_Test_Mixed"), "changed");
   // Linux's environment holds both spellings apart; Windows' block has one entry.
   EXPECT_EQ(storedVariable("VELORIN_TEST_MIXED"),
             testing::variableNamesMatchInAnyCase() ? std::optional<std::string>("changed") : std::nullopt);
   ::setenv("VELORIN_TEST_MIXED", "upper", 1);
   unsetenv("velorin_test_mixed");
   EXPECT_EQ(storedVariable("Velorin_Test_Mixed"), std::nullopt);
   EXPECT_EQ(storedVariable("VELORIN_TEST_MIXED"), std::nullopt);

   // An empty value is a value; it reads as empty like an unset variable.
   setenv("VELORIN_TEST_EMPTY", "");
   EXPECT_EQ(storedVariable("VELORIN_TEST_EMPTY"), "");
   EXPECT_EQ(getenv("VELORIN_TEST_EMPTY"), "");

   // Names Windows refuses change nothing and read as empty.
   setenv("", "x");
   setenv("VELORIN=X", "y");
   EXPECT_EQ(storedVariable("VELORIN"), std::nullopt);
   EXPECT_EQ(getenv(""), "");
   EXPECT_EQ(getenv("VELORIN=X"), "");
}

TEST_F(EnvironmentTest, ValuesOfAnyLengthComeBackWhole)
{
   // The lengths sit on either side of 256 and run up to the longest value the platform allows,
   // and each must read back unshortened.
   const std::size_t longest = testing::longestVariableValue();
   for (std::size_t length : {std::size_t(255), std::size_t(256), std::size_t(257), std::size_t(300), longest})
   {
      const std::string value(length, 'v');
      setenv("VELORIN_TEST_LONG", value);
      EXPECT_EQ(getenv("VELORIN_TEST_LONG"), value) << length;
   }
   setenv("VELORIN_TEST_UTF8", "caf\xC3\xA9 \xF0\x9F\x98\x80");
   EXPECT_EQ(getenv("VELORIN_TEST_UTF8"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
}

TEST_F(EnvironmentTest, ReadingTheProcessEnvironmentAppends)
{
   setenv("VELORIN_TEST_LISTED", "a=b");
   EnvironmentList list = {{"FIRST", "kept"}};
   // Reading the environment appends to the list, so the entry already there stays first; the
   // value "a=b" survives because entries split at the first '='.
   environment(&list);
   EXPECT_EQ(list.front(), std::make_pair(std::string("FIRST"), std::string("kept")));
   EXPECT_EQ(getenv(list, "VELORIN_TEST_LISTED"), "a=b");

   // once is the number of entries one read adds; a second read appends them all again with no
   // check for duplicates, giving 1 + 2 * once.
   const std::size_t once = list.size() - 1;
   environment(&list);
   EXPECT_EQ(list.size(), 1 + 2 * once);

   EnvironmentList built;
   // The override matches the listed variable in any case and replaces it in place, so the size
   // grows only by the new variable, which goes at the end.
   buildEnvironment({{"velorin_test_listed", "over"}, {"VELORIN_TEST_ADDED", "new"}}, &built);
   EXPECT_EQ(built.size(), once + 1);
   EXPECT_EQ(getenv(built, "VELORIN_TEST_LISTED"), "over");
   EXPECT_EQ(built.back(), std::make_pair(std::string("VELORIN_TEST_ADDED"), std::string("new")));
}

TEST_F(EnvironmentTest, FailedBlockReadsAreLoggedAndAddNothing)
{
   // A failed read of the block adds nothing and logs one line with code 8; a failed release after
   // a good read still fills the list and logs code 87.
   SKIP_WITHOUT_STAND_INS("the failures are armed in the environment block's calls");
   const auto log = captureLog();
   EnvironmentList list;
   platform::failNext("GetEnvironmentStringsW", ERROR_NOT_ENOUGH_MEMORY);
   environment(&list);
   EXPECT_TRUE(list.empty());
   ASSERT_EQ(log->lines().size(), 1u);
   EXPECT_NE(log->lines()[0].find("system error 8"), std::string::npos);

   platform::failNext("FreeEnvironmentStringsW", ERROR_INVALID_PARAMETER);
   environment(&list);
   EXPECT_FALSE(list.empty());
   ASSERT_EQ(log->lines().size(), 2u);
   EXPECT_NE(log->lines()[1].find("system error 87"), std::string::npos);
}

TEST_F(EnvironmentTest, ExpansionReplacesOnlyVariablesThatAreSet)
{
   setenv("VELORIN_TEST_X", "ex");
   unsetenv("NOPE_X");
   struct Case
   {
      std::string text;
      std::string expected;
   };
   // Unset names, a lone '%', "%%" and plain text come back as written, a set name matches in any
   // case, and each result replaces "old".
   const Case cases[] = {
      {"%NOPE_X%/y", "%NOPE_X%/y"},
      {"%VELORIN_TEST_X%/y", "ex/y"},
      {"%velorin_test_x%", "ex"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"no reference", "no reference"},
   };
   for (const Case& c : cases)
   {
      std::string result = "old";
      EXPECT_FALSE(expandEnvironmentVariables(c.text, &result)) << c.text;
      EXPECT_EQ(result, c.expected) << c.text;
   }
}

// The '%' that closes a name not set opens the next reference.
TEST_F(EnvironmentTest, ExpansionGoesOnFromTheEndOfANameNotSet)
{
   // After "%NOPE_X%" is found unset, its closing '%' opens "%VELORIN_TEST_X%", so the text
   // becomes "%NOPE_X" followed by "ex".
   SKIP_UNDER_WINE("ExpandEnvironmentStrings skips past the '%' that closes a name not set");
   setenv("VELORIN_TEST_X", "ex");
   unsetenv("NOPE_X");
   std::string result;
   EXPECT_FALSE(expandEnvironmentVariables("%NOPE_X%VELORIN_TEST_X%", &result));
   EXPECT_EQ(result, "%NOPE_Xex");
}

TEST_F(EnvironmentTest, ExpansionOfNothingNeedsNoPlatformCall)
{
   std::string result = "old";
   platform::startRecordingCalls();
   EXPECT_FALSE(expandEnvironmentVariables("", &result));
   EXPECT_TRUE(platform::takeRecordedCalls().empty()); // only the stand-ins record the calls made
   EXPECT_EQ(result, "");
}

TEST_F(EnvironmentTest, FailedExpansionLeavesTheOutputAlone)
{
   SKIP_WITHOUT_STAND_INS("the failures are armed in ExpandEnvironmentStringsW");
   // Call 0 fails the first ExpandEnvironmentStringsW call and call 1 the second; either way the
   // error has code 8 and result keeps "old".
   for (unsigned int call : {0u, 1u})
   {
      std::string result = "old";
      platform::failNextAfter("ExpandEnvironmentStringsW", call, ERROR_NOT_ENOUGH_MEMORY);
      const Error error = expandEnvironmentVariables("%COMSPEC%", &result);
      EXPECT_EQ(error.getCode(), 8) << "call " << call;
      EXPECT_EQ(result, "old");
   }
}

// Text is UTF-8 whatever the system's code page: names and values beyond ASCII are set,
// read, expanded and removed whole, U+1F600 (two UTF-16 units) included.
TEST_F(EnvironmentTest, NamesAndValuesBeyondAsciiKeepEveryCharacter)
{
   // Each name and value is checked through getenv, through the stored entry, inside an expansion
   // between other text, and again after removal.
   for (const std::string text : {"\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80"})
   {
      const std::string name = "VELORIN_TEST_" + text;
      const std::string value = "caf\xC3\xA9 " + text;
      setenv(name, value);
      EXPECT_EQ(getenv(name), value) << text;
      EXPECT_EQ(storedVariable(name), value) << text;

      std::string expanded;
      ASSERT_FALSE(expandEnvironmentVariables("C:/%" + name + "%/" + text, &expanded)) << text;
      EXPECT_EQ(expanded, "C:/" + value + "/" + text) << text;

      unsetenv(name);
      EXPECT_EQ(getenv(name), "") << text;
      EXPECT_EQ(storedVariable(name), std::nullopt) << text;
   }

   // A profile folder named by its user, as Windows sets it.
   ::setenv("USERPROFILE", "C:/Users/Jos\xC3\xA9", 1);
   std::string profile;
   ASSERT_FALSE(expandEnvironmentVariables("%USERPROFILE%/AppData", &profile));
   EXPECT_EQ(profile, "C:/Users/Jos\xC3\xA9/AppData");
}

TEST_F(EnvironmentTest, SystemPathJoinsByEachOverloadsRule)
{
   ::unsetenv("PATH");
   // With PATH unset, the FilePath overload still joins with ';', leaving a leading ';' when
   // appending and a trailing one when prepending; the string overload below puts "/a" in alone.
   addToSystemPath(FilePath("/opt/velorin/bin"), false);
   EXPECT_EQ(getenv("PATH"), ";/opt/velorin/bin");
   ::unsetenv("PATH");
   addToSystemPath(FilePath("/opt/velorin/bin"), true);
   EXPECT_EQ(getenv("PATH"), "/opt/velorin/bin;");

   ::unsetenv("PATH");
   addToSystemPath(std::string("/a"), false);
   EXPECT_EQ(getenv("PATH"), "/a");
   addToSystemPath(std::string("/b"), true);
   EXPECT_EQ(getenv("PATH"), "/b;/a");
   // Programs started from here find their folders in it, with their system's separator.
   EXPECT_EQ(storedVariable("PATH"), "/b" + std::string(1, testing::pathListSeparator()) + "/a");
}

// Drive letters hold a ':' that Linux's lists would take for a separator; a PATH the
// program set reads back as it was set, one by one, as a list and through expansion.
TEST_F(EnvironmentTest, APathTheProgramSetReadsBackAsSet)
{
   // The cases hold drive colons, empty elements and leading or trailing ';', and each must read
   // back unchanged by name, in a list and through expansion.
   for (const std::string path : {"C:\\bin;D:\\tools", ";C:/x", "/usr/bin;/bin", "C:\\x", "D:/a;;E:/b;", "c:"})
   {
      setenv("PATH", path);
      EXPECT_EQ(getenv("PATH"), path);
      EnvironmentList list;
      environment(&list);
      EXPECT_EQ(getenv(list, "PATH"), path);
      std::string expanded;
      ASSERT_FALSE(expandEnvironmentVariables("%PATH%", &expanded));
      EXPECT_EQ(expanded, path);
   }

   ::unsetenv("PATH");
   // The FilePath overload gives ";C:/x" on an unset PATH, and the string overload then prepends
   // "D:\\tools;", keeping the empty element: "D:\\tools;;C:/x".
   addToSystemPath(FilePath("C:/x"), false);
   EXPECT_EQ(getenv("PATH"), ";C:/x");
   addToSystemPath(std::string("D:\\tools"), true);
   EXPECT_EQ(getenv("PATH"), "D:\\tools;;C:/x");

   // A PATH that came from elsewhere is the system's list, read with Windows' separator.
   const std::string separator(1, testing::pathListSeparator());
   ::setenv("PATH", ("/usr/local/bin" + separator + "/usr/bin").c_str(), 1);
   EXPECT_EQ(getenv("PATH"), "/usr/local/bin;/usr/bin");
   setenv("PATH", "/opt/a;/opt/b");
   EXPECT_EQ(storedVariable("PATH"), "/opt/a" + separator + "/opt/b");
}

TEST_F(EnvironmentTest, ChildrenSeeWhatTheProgramSet)
{
   // VELORIN_TEST_GONE is set with the POSIX call and then removed in lower case; the helper
   // prints a value or "unset", and the expected text holds both commands' lines, so output
   // gathers them in order.
   setenv("VELORIN_TEST_FOR_CHILD", "seen by the child");
   unsetenv("VELORIN_TEST_GONE");
   ::setenv("VELORIN_TEST_GONE", "x", 1);
   unsetenv("velorin_test_gone");
   const std::string helper = testing::quotedForShell(CHILD_HELPER);
   std::string output;
   ASSERT_FALSE(captureCommand(helper + " env VELORIN_TEST_FOR_CHILD", &output));
   ASSERT_FALSE(captureCommand(helper + " env VELORIN_TEST_GONE", &output));
   EXPECT_EQ(output, "seen by the child\nunset\n");
}

TEST_F(EnvironmentTest, UserNameIsTheUsernameVariable)
{
   // currentUserName is expected to return the USERNAME variable's value as set.
   setenv("USERNAME", "ann");
   EXPECT_EQ(currentUserName(), "ann");
}

} // namespace
} // namespace velorin::core::system
