// WinCrtTest.cpp: the C runtime's wctomb in the "C" locale and in others, its low-level
// file reading with Windows' errno numbers, its command pipes, and the console mode of
// the handle behind a descriptor.
#include <platform/Win32Api.hpp>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <platform/TestHooks.hpp>

#include "ScratchFolder.hpp"
#include "support/TestPlatform.hpp"

namespace {

using velorin::core::testing::ScratchFolder;

// In the "C" locale a unit from 0 to 0xFF becomes the one byte of the same value. Units from 0x100
// up, a lone surrogate like 0xD83D, and (wchar_t)-1 give -1. A null buffer gives 0, the answer for
// an encoding with no shift state.
TEST(WinCrtTest, WctombInTheCLocaleMapsUnitsUpToFf)
{
   char bytes[8] = {};
   EXPECT_EQ(1, velorin::platform::wctomb(bytes, 0xE9));
   EXPECT_EQ('\xE9', bytes[0]);
   EXPECT_EQ(1, velorin::platform::wctomb(bytes, L'a'));
   EXPECT_EQ('a', bytes[0]);
   EXPECT_EQ(1, velorin::platform::wctomb(bytes, 0));
   EXPECT_EQ('\0', bytes[0]);
   EXPECT_EQ(1, velorin::platform::wctomb(bytes, 0xFF));
   for (wchar_t unit : {wchar_t(0x100), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(-1)})
      EXPECT_EQ(-1, velorin::platform::wctomb(bytes, unit)) << static_cast<long>(unit);
   EXPECT_EQ(0, velorin::platform::wctomb(nullptr, L'a'));
}

TEST(WinCrtTest, WctombFollowsTheThreadsLocale)
{
   // Only this thread's locale changes; the process's stays the "C" locale.
   const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
   // The test is skipped, not failed, where the machine has no C.UTF-8 locale.
   if (utf8 == static_cast<locale_t>(nullptr))
      GTEST_SKIP() << "no C.UTF-8 locale";
   // uselocale returns the thread's former locale, which is restored before freelocale so the
   // thread never holds a freed locale.
   const locale_t previous = ::uselocale(utf8);
   char bytes[8] = {};
   // Under UTF-8, U+20AC takes three bytes and 0xE9 takes two, while a lone high surrogate has no
   // UTF-8 form and gives -1.
   EXPECT_EQ(3, velorin::platform::wctomb(bytes, 0x20AC));
   EXPECT_EQ(0, std::memcmp(bytes, "\xE2\x82\xAC", 3));
   EXPECT_EQ(2, velorin::platform::wctomb(bytes, 0xE9));
   EXPECT_EQ(-1, velorin::platform::wctomb(bytes, 0xD83D));
   ::uselocale(previous);
   ::freelocale(utf8);
   // setlocale reads the process-wide locale, which stayed "C" throughout.
   EXPECT_STREQ("C", std::setlocale(LC_CTYPE, nullptr));
}

TEST(WinCrtTest, WctombFailureCanBeForced)
{
   char bytes[8] = {};
   // The armed error fails the next wctomb call only, and the call after it converts normally.
   velorin::platform::failNext("wctomb", ERROR_NO_UNICODE_TRANSLATION);
   EXPECT_EQ(-1, velorin::platform::wctomb(bytes, L'a'));
   EXPECT_EQ(1, velorin::platform::wctomb(bytes, L'a'));
}

// A backslash separates as on Windows, and a read past the end gives 0.
TEST(WinCrtTest, OpenReadsAFileWholeInBinary)
{
   const ScratchFolder folder("crt-read-%%%%-%%%%");
   // The explicit length 16 keeps the embedded NUL and everything after it. CR LF and 0x1A must
   // come back unchanged, as binary mode reads them.
   const std::string content("line\r\nnext\x1A\0end", 16);
   std::ofstream((folder / "data.bin").string(), std::ios::binary) << content;

   // Joining with a backslash shows that it separates like a slash.
   const std::string path = folder.string() + "\\data.bin";
   const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
   ASSERT_GE(fd, 0) << errno;
   char buffer[64] = {};
   // The buffer is larger than the file, so one read returns all 16 bytes.
   EXPECT_EQ(static_cast<int>(content.size()), _read(fd, buffer, sizeof buffer));
   EXPECT_EQ(content, std::string(buffer, content.size()));
   // A second read at end of file gives 0, not -1.
   EXPECT_EQ(0, _read(fd, buffer, sizeof buffer));
   EXPECT_EQ(0, _close(fd));
}

TEST(WinCrtTest, OpenFailuresSetWindowsErrnoNumbers)
{
   const ScratchFolder folder("crt-open-%%%%-%%%%");
   std::ofstream((folder / "text.txt").string()) << "text";
   // The expected numbers are Windows' errno values. 2 is no such file, for a missing file, a
   // missing folder and an empty name. 13 is access denied, for a folder. 22 is an invalid
   // argument, for text mode. 38 is a name too long, for a 300-character name.
   const struct
   {
      std::string path;
      int flags;
      int errnoValue;
   } cases[] = {
      {(folder / "missing.bin").string(), _O_RDONLY | _O_BINARY, 2},
      {(folder / "no-folder" / "missing.bin").string(), _O_RDONLY | _O_BINARY, 2},
      {"", _O_RDONLY | _O_BINARY, 2},
      {folder.string(), _O_RDONLY | _O_BINARY, 13},
      {(folder / "text.txt").string(), _O_RDONLY, 22}, // text mode is not provided
      {(folder / std::string(300, 'n')).string(), _O_RDONLY | _O_BINARY, 38},
   };
   for (const auto& c : cases)
   {
      // errno is cleared before each call so a value left from an earlier case cannot pass the
      // check.
      errno = 0;
      EXPECT_EQ(-1, _open(c.path.c_str(), c.flags)) << c.path;
      EXPECT_EQ(c.errnoValue, errno) << c.path;
   }
}

TEST(WinCrtTest, ReadAndCloseOfAnUnknownDescriptorSetEbadf)
{
   char buffer[4];
   errno = 0;
   EXPECT_EQ(-1, _read(-1, buffer, sizeof buffer));
   // 9 is EBADF in Windows' numbering, for both the read and the close of -1.
   EXPECT_EQ(9, errno);
   errno = 0;
   EXPECT_EQ(-1, _close(-1));
   EXPECT_EQ(9, errno);
}

TEST(WinCrtTest, FileCallFailuresCanBeForcedThroughErrno)
{
   const ScratchFolder folder("crt-hook-%%%%-%%%%");
   const std::string path = (folder / "data.bin").string();
   std::ofstream(path, std::ios::binary) << "data";

   // The armed number becomes errno for the next _open only, and the open after it succeeds.
   velorin::platform::failNext("_open", 13);
   errno = 0;
   EXPECT_EQ(-1, _open(path.c_str(), _O_RDONLY | _O_BINARY));
   EXPECT_EQ(13, errno);

   // Each armed failure below is spent by one call, and the same call repeated then works.
   const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
   ASSERT_GE(fd, 0);
   char buffer[8];
   velorin::platform::failNext("_read", 5);
   EXPECT_EQ(-1, _read(fd, buffer, sizeof buffer));
   EXPECT_EQ(5, errno);
   // The forced _read failure consumed nothing: the whole four-byte file is still read.
   EXPECT_EQ(4, _read(fd, buffer, sizeof buffer));
   velorin::platform::failNext("_close", 9);
   EXPECT_EQ(-1, _close(fd));
   EXPECT_EQ(9, errno);
   EXPECT_EQ(0, _close(fd)); // the forced failure left the descriptor open
}

// Command pipes and terminal tests.

std::string readAll(std::FILE* pipe)
{
   std::string text;
   char buffer[64];
   std::size_t got;
   // fread returns 0 at end of stream or on error, and either ends the loop.
   while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      text.append(buffer, got);
   return text;
}

TEST(WinCrtTest, TextPipesDeliverLineEndsAsLineFeeds)
{
   struct Case
   {
      const char* mode;
      const char* expected;
   };
   // Modes "r" and "rt" turn only a CR LF pair into LF. A lone CR, the final one included, stays
   // as it is. "rb" delivers the bytes exactly as printed.
   const Case cases[] = {{"r", "a\nb\rc\n\r"}, {"rt", "a\nb\rc\n\r"}, {"rb", "a\r\nb\rc\r\n\r"}};
   for (const Case& c : cases)
   {
      // The command ends with exit 3 so the status that _pclose reports can be checked.
      std::FILE* pipe = ::_popen("printf 'a\\r\\nb\\rc\\r\\n\\r'; exit 3", c.mode);
      ASSERT_NE(pipe, nullptr) << c.mode;
      EXPECT_EQ(readAll(pipe), c.expected) << c.mode;
      // _pclose gives the command's exit code, 3, and not a raw wait status.
      EXPECT_EQ(::_pclose(pipe), 3) << c.mode;
   }
}

TEST(WinCrtTest, OnlyATerminalHasAConsoleMode)
{
   const ScratchFolder folder("crt-console-%%%%-%%%%");
   const int file = ::open((folder / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
   const int device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
   int pipe[2];
   ASSERT_EQ(::pipe(pipe), 0);
   for (const int fd : {file, device, pipe[0], pipe[1]})
   {
      // A regular file, a device and both pipe ends each get a handle, the same one on every call.
      // GetConsoleMode still refuses each of them with ERROR_INVALID_HANDLE, since none is a
      // terminal.
      const std::intptr_t handle = ::_get_osfhandle(fd);
      ASSERT_NE(handle, -1) << fd;
      EXPECT_EQ(::_get_osfhandle(fd), handle) << "the same handle every time";
      DWORD mode = 0xDEAD;
      EXPECT_FALSE(::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode)) << fd;
      EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE) << fd;
   }
   for (const int fd : {file, device, pipe[0], pipe[1]})
      ::close(fd);

   DWORD mode = 0;
   EXPECT_FALSE(::GetConsoleMode(INVALID_HANDLE_VALUE, &mode));
   EXPECT_EQ(::GetLastError(), ERROR_INVALID_HANDLE);
   errno = 0;
   EXPECT_EQ(::_get_osfhandle(file), -1); // closed now
   EXPECT_EQ(errno, EBADF);
   EXPECT_EQ(::_get_osfhandle(-2), -1);

   // Terminal gives a terminal descriptor when one can be made; otherwise fd() is negative and
   // whyNot() gives the reason for the skip.
   const velorin::core::testing::Terminal terminal;
   if (terminal.fd() < 0)
      GTEST_SKIP() << terminal.whyNot();
   // A terminal's handle is the only one here that GetConsoleMode accepts.
   ASSERT_TRUE(::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(terminal.fd())), &mode));
   EXPECT_EQ(mode, 0x3u);
}

} // namespace
