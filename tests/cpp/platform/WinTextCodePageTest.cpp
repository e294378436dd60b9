// WinTextCodePageTest.cpp: the code pages of MultiByteToWideChar and WideCharToMultiByte.
#include <platform/Win32Api.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// UTF-16 code units of a multibyte text, through the size query and then the buffer.
std::wstring toWide(UINT codePage, const std::string& text)
{
   // The first call passes a null buffer and a size of zero, so it returns the number of UTF-16
   // units needed. The length is given explicitly, so no terminating NUL is counted and the result
   // has no trailing unit.
   const int size = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
   // A zero count means the conversion failed. A marker text that no expected value equals makes
   // the caller's comparison fail and show the marker, rather than building an empty buffer.
   if (size == 0)
      return L"<error>";
   std::wstring wide(static_cast<std::size_t>(size), L'\0');
   // The filling call must write exactly the count the query reported. A mismatch is recorded as a
   // non-fatal failure, and the buffer is still returned.
   EXPECT_EQ(size, ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size));
   return wide;
}

std::string toMultiByte(UINT codePage, const std::wstring& wide, BOOL* usedDefault = nullptr)
{
   // This uses the same query-then-fill order as toWide. usedDefault goes to both calls, so the
   // flag the caller reads is the one the filling call left.
   const int size = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, usedDefault);
   if (size == 0)
      return "<error>";
   std::string bytes(static_cast<std::size_t>(size), '\0');
   EXPECT_EQ(size, ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                         size, nullptr, usedDefault));
   return bytes;
}

TEST(WinTextCodePageTest, Windows1252MapsEveryByteAsWindowsDoes)
{
   struct Case
   {
      unsigned char byte;
      wchar_t unit;
   };
   // Each pair is checked in both directions, so every row also asserts that its byte round-trips.
   // The NUL row works because lengths are explicit rather than NUL-terminated.
   const std::vector<Case> cases = {
      {0x41, 0x0041}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F},
      {0x90, 0x0090}, {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
      {0xFF, 0x00FF}, {0x00, 0x0000},
   };
   for (const Case& c : cases)
   {
      const std::string byte(1, static_cast<char>(c.byte));
      // Running CP_ACP beside 1252 asserts that the ANSI code page behaves exactly like 1252 for
      // every listed byte.
      for (UINT codePage : {UINT(1252), CP_ACP})
      {
         // Streaming the byte in hex names the failing row, which a mismatched wide string alone
         // would not show.
         EXPECT_EQ(std::wstring(1, c.unit), toWide(codePage, byte)) << std::hex << int(c.byte);
         EXPECT_EQ(byte, toMultiByte(codePage, std::wstring(1, c.unit))) << std::hex << int(c.byte);
      }
   }
}

TEST(WinTextCodePageTest, OtherCodePagesGoThroughIconv)
{
   EXPECT_EQ(std::wstring({0x0410, 0x044F}), toWide(1251, "\xC0\xFF"));
   EXPECT_EQ(std::wstring({0x3042, L'a'}), toWide(932, "\x82\xA0" "a"));
   EXPECT_EQ(std::wstring({0x00E9}), toWide(28591, "\xE9"));
   EXPECT_EQ(std::wstring({0x2592}), toWide(437, "\xB1"));
   // GB18030 reaches beyond the BMP: one character, a surrogate pair.
   EXPECT_EQ(std::wstring({0xD83D, 0xDE00}), toWide(54936, "\x94\x39\xFC\x36"));
   EXPECT_EQ("\xC0\xFF", toMultiByte(1251, std::wstring({0x0410, 0x044F})));
   EXPECT_EQ("\x82\xA0", toMultiByte(932, std::wstring({0x3042})));
   // A stateful encoding shifts back to ASCII before the end.
   EXPECT_EQ("\x1B$B$\"\x1B(B", toMultiByte(50220, std::wstring({0x3042})));
   // Decoding the shifted sequence followed by 'a' shows the closing escape resets the state, so
   // the trailing byte decodes as itself.
   EXPECT_EQ(std::wstring({0x3042, L'a'}), toWide(50220, "\x1B$B$\"\x1B(Ba"));
}

TEST(WinTextCodePageTest, BytesACodePageLacksBecomeReplacementCharacters)
{
   // 0x81 starts a double-byte character in code page 932; a lone one has no meaning.
   EXPECT_EQ(std::wstring({L'a', 0xFFFD}), toWide(932, "a\x81"));
   // A byte that code page 20127 lacks becomes one replacement unit, and decoding goes on with the
   // next byte instead of failing.
   EXPECT_EQ(std::wstring({0xFFFD, L'b'}), toWide(20127, "\xC0" "b"));
}

TEST(WinTextCodePageTest, CharactersACodePageLacksBecomeTheDefaultCharacter)
{
   BOOL usedDefault = FALSE;
   // usedDefault reports whether any unit needed the default character. The 1252 call at the end
   // resets it to FALSE, so the call writes the flag on success rather than only setting it.
   EXPECT_EQ("a?", toMultiByte(1252, std::wstring({L'a', 0x0416}), &usedDefault));
   EXPECT_TRUE(usedDefault);
   // A lone high surrogate is also converted to the default character instead of failing the call.
   EXPECT_EQ("?", toMultiByte(1252, std::wstring({0xD800}), &usedDefault));
   EXPECT_EQ("?", toMultiByte(1251, std::wstring({0x00E9}), &usedDefault));
   EXPECT_TRUE(usedDefault);
   EXPECT_EQ("\xE9", toMultiByte(1252, std::wstring({0x00E9}), &usedDefault));
   EXPECT_FALSE(usedDefault);

   const wchar_t text[] = {0x0416, 0};
   char bytes[4] = {};
   const char star = '*';
   // With an explicit default character and length -1, the NUL is converted too. The result 2
   // counts the replaced character plus the terminator, which leaves bytes as the NUL-terminated
   // "*".
   EXPECT_EQ(2, ::WideCharToMultiByte(1252, 0, text, -1, bytes, 4, &star, nullptr));
   EXPECT_STREQ("*", bytes);
}

TEST(WinTextCodePageTest, InvalidCodePageFailsWith87)
{
   // Each of these values is refused by both directions with the same error. SetLastError(0)
   // beforehand ensures the error read back is the one this call set.
   for (UINT codePage : {UINT(12345), UINT(1200), UINT(99999)})
   {
      wchar_t wide[4];
      ::SetLastError(0);
      EXPECT_EQ(0, ::MultiByteToWideChar(codePage, 0, "abc", 3, wide, 4)) << codePage;
      EXPECT_EQ(ERROR_INVALID_PARAMETER, ::GetLastError()) << codePage;

      char bytes[4];
      ::SetLastError(0);
      EXPECT_EQ(0, ::WideCharToMultiByte(codePage, 0, L"abc", 3, bytes, 4, nullptr, nullptr)) << codePage;
      EXPECT_EQ(ERROR_INVALID_PARAMETER, ::GetLastError()) << codePage;
   }
}

TEST(WinTextCodePageTest, CodePageBuffersFollowTheWindowsProtocol)
{
   wchar_t wide[2];
   ::SetLastError(0);
   // A two-unit buffer for three input bytes makes the call fail outright rather than return a
   // truncated result.
   EXPECT_EQ(0, ::MultiByteToWideChar(1252, 0, "abc", 3, wide, 2));
   EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, ::GetLastError());
   // -1 takes the text up to its NUL and counts the NUL.
   EXPECT_EQ(4, ::MultiByteToWideChar(1252, 0, "ab\xE9", -1, nullptr, 0));
   // One ASCII byte, one high byte and the NUL give 3, so the single high byte is one unit in
   // 1251.
   EXPECT_EQ(3, ::MultiByteToWideChar(1251, 0, "a\xC0", -1, nullptr, 0));

   char bytes[2];
   ::SetLastError(0);
   EXPECT_EQ(0, ::WideCharToMultiByte(1252, 0, L"abc", 3, bytes, 2, nullptr, nullptr));
   EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, ::GetLastError());
   ::SetLastError(0);
   // Flag value 1 is refused with its own error, separate from the insufficient-buffer and
   // invalid-parameter cases.
   EXPECT_EQ(0, ::MultiByteToWideChar(1252, 1, "abc", 3, nullptr, 0));
   EXPECT_EQ(ERROR_INVALID_FLAGS, ::GetLastError());
}

TEST(WinTextCodePageTest, Utf8RefusesDefaultCharacterArguments)
{
   BOOL usedDefault = FALSE;
   ::SetLastError(0);
   // For UTF-8, a non-null usedDefault pointer alone fails the call, even though "a" would never
   // need a default.
   EXPECT_EQ(0, ::WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, nullptr, &usedDefault));
   EXPECT_EQ(ERROR_INVALID_PARAMETER, ::GetLastError());
}

} // namespace
