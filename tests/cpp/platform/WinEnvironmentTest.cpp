// WinEnvironmentTest.cpp: the buffer protocols of reading and expanding variables,
// name matching, the environment block and the variables Windows always defines.
#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedEnvironment.hpp"

namespace {

using velorin::platform::utf16FromUtf8;

// The result, the last error and what the buffer holds up to its NUL.
struct Lookup
{
   DWORD result;
   DWORD lastError;
   std::wstring text;
};

Lookup lookUp(const std::string& name, DWORD size)
{
   // The buffer is filled with '#' so a call that writes nothing leaves buffer[0] as '#', and text
   // then reads "#" instead of being read as a string.
   std::vector<wchar_t> buffer(size + 1, L'#');
   // 0xDEAD is planted so a call that leaves the last error alone shows it, instead of a zero left
   // by an earlier call.
   SetLastError(0xDEAD);
   const DWORD result = ::GetEnvironmentVariableW(utf16FromUtf8(name).c_str(), buffer.data(), size);
   const DWORD lastError = GetLastError();
   return {result, lastError, buffer[0] == L'#' ? std::wstring(L"#") : std::wstring(buffer.data())};
}

class WinEnvironmentTest : public ::testing::Test
{
   const velorin::core::testing::ScopedEnvironment environment_;
};

TEST_F(WinEnvironmentTest, BufferProtocolCountsUtf16Units)
{
   const std::string value300(300, 'v');
   ::setenv("VELORIN_TEST_LONG", value300.c_str(), 1);
   // With 256 units the 300-unit value does not fit, so the call returns the size it needs, NUL
   // included (301), and writes nothing. Even 300 is one short. At 301 it fills the buffer and
   // returns 300, the length without the NUL.
   EXPECT_EQ(lookUp("VELORIN_TEST_LONG", 256).result, 301u);
   EXPECT_EQ(lookUp("VELORIN_TEST_LONG", 256).text, L"#"); // untouched
   EXPECT_EQ(lookUp("VELORIN_TEST_LONG", 300).result, 301u);
   const Lookup exact = lookUp("VELORIN_TEST_LONG", 301);
   EXPECT_EQ(exact.result, 300u);
   EXPECT_EQ(exact.text, std::wstring(300, L'v'));

   // U+1F600 is two units: "a" + it needs 3 units and a NUL.
   ::setenv("VELORIN_TEST_WIDE", "a\xF0\x9F\x98\x80", 1);
   // "a" is one unit and U+1F600 two, so size 3 is short and returns 4, while size 4 fits and
   // returns 3.
   EXPECT_EQ(lookUp("VELORIN_TEST_WIDE", 3).result, 4u);
   const Lookup wide = lookUp("VELORIN_TEST_WIDE", 4);
   EXPECT_EQ(wide.result, 3u);
   EXPECT_EQ(wide.text, utf16FromUtf8("a\xF0\x9F\x98\x80"));
}

TEST_F(WinEnvironmentTest, UnsetAndEmptyBothGiveZero)
{
   ::unsetenv("VELORIN_TEST_UNSET");
   const Lookup unset = lookUp("VELORIN_TEST_UNSET", 256);
   // An unset name and an empty value both return 0. Only the last error tells them apart:
   // ERROR_ENVVAR_NOT_FOUND against ERROR_SUCCESS.
   EXPECT_EQ(unset.result, 0u);
   EXPECT_EQ(unset.lastError, ERROR_ENVVAR_NOT_FOUND);

   ::setenv("VELORIN_TEST_EMPTY", "", 1);
   const Lookup empty = lookUp("VELORIN_TEST_EMPTY", 256);
   EXPECT_EQ(empty.result, 0u);
   EXPECT_EQ(empty.lastError, ERROR_SUCCESS);
   EXPECT_EQ(empty.text, L"");

   // An empty name, or a name holding '=', is never found.
   EXPECT_EQ(lookUp("", 256).lastError, ERROR_ENVVAR_NOT_FOUND);
   EXPECT_EQ(lookUp("VELORIN=X", 256).lastError, ERROR_ENVVAR_NOT_FOUND);
}

TEST_F(WinEnvironmentTest, NamesIgnoreCaseButPreferAnExactMatch)
{
   ::setenv("Velorin_Test_Case", "mixed", 1);
   // With only the mixed-case spelling set, either case finds it, but a shorter prefix of the name
   // does not.
   EXPECT_EQ(lookUp("VELORIN_TEST_CASE", 256).text, L"mixed");
   EXPECT_EQ(lookUp("velorin_test_case", 256).text, L"mixed");
   EXPECT_EQ(lookUp("VELORIN_TEST_CAS", 256).result, 0u);

   ::setenv("VELORIN_TEST_CASE", "upper", 1);
   // Once an exact spelling also exists, each lookup takes the variable that matches it exactly.
   EXPECT_EQ(lookUp("VELORIN_TEST_CASE", 256).text, L"upper");
   EXPECT_EQ(lookUp("Velorin_Test_Case", 256).text, L"mixed");
}

TEST_F(WinEnvironmentTest, VariablesWindowsAlwaysDefinesComeFromTheSystemUnlessSet)
{
   const passwd* account = getpwuid(geteuid());
   ::unsetenv("USERNAME");
   ::unsetenv("USERPROFILE");
   ::unsetenv("COMSPEC");
   ::unsetenv("PROCESSOR_ARCHITECTURE");
   // With these unset, USERNAME and USERPROFILE come from the effective user's account entry,
   // COMSPEC is /bin/sh, and on x86-64 PROCESSOR_ARCHITECTURE is AMD64. "UserProfile" shows the
   // name match ignores case here too.
   EXPECT_EQ(lookUp("USERNAME", 256).text, utf16FromUtf8(account->pw_name));
   EXPECT_EQ(lookUp("UserProfile", 256).text, utf16FromUtf8(account->pw_dir));
   EXPECT_EQ(lookUp("COMSPEC", 256).text, L"/bin/sh");
#if defined(__x86_64__)
   EXPECT_EQ(lookUp("PROCESSOR_ARCHITECTURE", 256).text, L"AMD64");
#endif
   EXPECT_EQ(::getenv("USERPROFILE"), nullptr); // nothing written behind the host's back

   ::setenv("USERPROFILE", "/nowhere", 1);
   // A value that is set wins over the one the system supplies.
   EXPECT_EQ(lookUp("USERPROFILE", 256).text, L"/nowhere");
}

TEST_F(WinEnvironmentTest, ArmedFailureGivesZeroWithItsLastError)
{
   ::setenv("VELORIN_TEST_SET", "x", 1);
   // The armed failure makes the next lookup return 0 with ERROR_NOT_ENOUGH_MEMORY even though the
   // variable exists. The lookup after it finds the one-unit value.
   velorin::platform::failNext("GetEnvironmentVariableW", ERROR_NOT_ENOUGH_MEMORY);
   const Lookup failed = lookUp("VELORIN_TEST_SET", 256);
   EXPECT_EQ(failed.result, 0u);
   EXPECT_EQ(failed.lastError, ERROR_NOT_ENOUGH_MEMORY);
   EXPECT_EQ(lookUp("VELORIN_TEST_SET", 256).result, 1u);
}

} // namespace

namespace {

// The block's entries in order, as UTF-8.
std::vector<std::string> blockEntries()
{
   std::vector<std::string> entries;
   // The block is a run of NUL-terminated "name=value" entries ending at an empty one.
   LPWCH block = ::GetEnvironmentStringsW();
   EXPECT_NE(block, nullptr);
   // Each step moves past an entry and its NUL, so the loop stops at the terminating empty entry.
   for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
      entries.push_back(velorin::platform::utf8FromUtf16(entry, std::wcslen(entry)));
   // The block is freed exactly once; the test below shows that memory not handed out as a block
   // is refused.
   EXPECT_TRUE(::FreeEnvironmentStringsW(block));
   return entries;
}

bool holds(const std::vector<std::string>& entries, const std::string& entry)
{
   return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

TEST_F(WinEnvironmentTest, BlockCopiesTheEnvironmentAndIsFreedOnce)
{
   ::setenv("VELORIN_TEST_BLOCK", "caf\xC3\xA9", 1);
   ::setenv("PATH", "/usr/bin:/bin", 1);
   ::unsetenv("COMSPEC");
   const std::vector<std::string> entries = blockEntries();
   EXPECT_TRUE(holds(entries, "VELORIN_TEST_BLOCK=caf\xC3\xA9"));
   // PATH's colons come back as semicolons, the Windows list separator, and COMSPEC appears
   // although it is unset, as in the lookups above.
   EXPECT_TRUE(holds(entries, "PATH=/usr/bin;/bin"));
   EXPECT_TRUE(holds(entries, "COMSPEC=/bin/sh")); // as Windows always has it

   LPWCH block = ::GetEnvironmentStringsW();
   ASSERT_TRUE(::FreeEnvironmentStringsW(block));
   // A stack array was never returned by GetEnvironmentStringsW, so freeing it fails with
   // ERROR_INVALID_PARAMETER.
   wchar_t notABlock[2] = {};
   EXPECT_FALSE(::FreeEnvironmentStringsW(notABlock));
   EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinEnvironmentTest, SettingKeepsTheStoredSpellingAndRefusesBadNames)
{
   ::setenv("Velorin_Test_Set", "old", 1);
   // Setting under another case overwrites the variable under its stored spelling instead of
   // adding a second one.
   EXPECT_TRUE(::SetEnvironmentVariableW(L"VELORIN_TEST_SET", L"new"));
   EXPECT_STREQ(::getenv("Velorin_Test_Set"), "new");
   EXPECT_EQ(::getenv("VELORIN_TEST_SET"), nullptr);

   // An empty name is refused, and so is a name holding '=', even a leading one.
   for (const wchar_t* name : {L"", L"A=B", L"=C:"})
   {
      EXPECT_FALSE(::SetEnvironmentVariableW(name, L"x"));
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
   }

   ::setenv("VELORIN_TEST_SET", "upper", 1);
   // With two spellings set, a null value removes both of them, whatever case the call used.
   EXPECT_TRUE(::SetEnvironmentVariableW(L"velorin_test_set", nullptr));
   EXPECT_EQ(::getenv("Velorin_Test_Set"), nullptr);
   EXPECT_EQ(::getenv("VELORIN_TEST_SET"), nullptr);

   // Names and values are UTF-16, U+1F600's two units included.
   const std::wstring name = utf16FromUtf8("VELORIN_TEST_\xC3\xA9\xF0\x9F\x98\x80");
   // The name and the value are converted from UTF-16, including both units of U+1F600, and the
   // host sees them as UTF-8.
   EXPECT_TRUE(::SetEnvironmentVariableW(name.c_str(), utf16FromUtf8("caf\xC3\xA9 \xE6\x97\xA5").c_str()));
   EXPECT_STREQ(::getenv("VELORIN_TEST_\xC3\xA9\xF0\x9F\x98\x80"), "caf\xC3\xA9 \xE6\x97\xA5");
   EXPECT_TRUE(::SetEnvironmentVariableW(name.c_str(), nullptr));
   EXPECT_EQ(::getenv("VELORIN_TEST_\xC3\xA9\xF0\x9F\x98\x80"), nullptr);

   // Setting "Path" writes PATH, with each ';' turned into ':'.
   EXPECT_TRUE(::SetEnvironmentVariableW(L"Path", L"/a;/b"));
   EXPECT_STREQ(::getenv("PATH"), "/a:/b");
}

TEST_F(WinEnvironmentTest, ExpansionFollowsTheSizeProtocol)
{
   ::setenv("VELORIN_TEST_\xC3\xA9", "caf\xC3\xA9 \xF0\x9F\x98\x80", 1);
   const std::wstring text = utf16FromUtf8("[%VELORIN_TEST_\xC3\xA9%]");
   // "[café 😀]" is nine UTF-16 units, and the NUL makes ten.
   EXPECT_EQ(::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0), 10u);
   std::vector<wchar_t> small(9, L'#');
   // A buffer of 9 is one short, so the call again returns 10 and leaves every unit as it was.
   EXPECT_EQ(::ExpandEnvironmentStringsW(text.c_str(), small.data(), 9), 10u);
   EXPECT_EQ(small, std::vector<wchar_t>(9, L'#'));
   std::vector<wchar_t> exact(10, L'#');
   // Unlike GetEnvironmentVariableW, a successful expansion also counts the NUL, so it returns 10
   // here too.
   EXPECT_EQ(::ExpandEnvironmentStringsW(text.c_str(), exact.data(), 10), 10u);
   EXPECT_EQ(std::wstring(exact.data()), utf16FromUtf8("[caf\xC3\xA9 \xF0\x9F\x98\x80]"));
}

} // namespace
