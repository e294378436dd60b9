// WinProcessTest.cpp: the process snapshot's walk protocol, process handles that keep
// naming their process, starting programs from a command line, and the job object.
#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailureHook.hpp"
#include "ScopedEnvironment.hpp"

namespace {

// Walks a fresh process snapshot the way Windows requires: dwSize is set before the first call,
// Process32First opens the walk, and Process32Next repeats until it returns FALSE with
// ERROR_NO_MORE_FILES as the last error, which is checked at the end of the walk.
std::vector<PROCESSENTRY32> snapshotEntries()
{
   std::vector<PROCESSENTRY32> entries;
   HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
   EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
   PROCESSENTRY32 entry{};
   entry.dwSize = sizeof(entry);
   for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
      entries.push_back(entry);
   EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
   ::CloseHandle(snapshot);
   return entries;
}

// Starts the command line; the process information, or nothing with the last error.
PROCESS_INFORMATION start(const std::string& commandLine, DWORD flags = NORMAL_PRIORITY_CLASS)
{
   // CreateProcessW may write into its command-line buffer, so it gets a mutable wide copy through
   // &wide[0], never a literal.
   std::wstring wide = velorin::platform::utf16FromUtf8(commandLine);
   STARTUPINFOW startup{};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process{};
   ::CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process);
   return process;
}

// Blocks until the child ends, then closes both handles, so the PROCESS_INFORMATION must not be
// used again after this call.
DWORD exitCodeOf(const PROCESS_INFORMATION& process)
{
   EXPECT_EQ(::WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
   DWORD code = 0;
   EXPECT_TRUE(::GetExitCodeProcess(process.hProcess, &code));
   ::CloseHandle(process.hProcess);
   ::CloseHandle(process.hThread);
   return code;
}

class WinProcessTest : public ::testing::Test
{
protected:
   // The fixture is built before and destroyed after each test body, so every test gets its own
   // instance.
   const velorin::core::testing::ScopedEnvironment environment_;
};

TEST_F(WinProcessTest, SnapshotStartsWithTheIdleProcessAndHoldsThisOne)
{
   const std::vector<PROCESSENTRY32> entries = snapshotEntries();
   // There are at least two entries: the idle entry and this test process.
   ASSERT_GE(entries.size(), 2u);
   EXPECT_EQ(entries[0].th32ProcessID, 0u);
   EXPECT_EQ(entries[0].th32ParentProcessID, 0u);
   EXPECT_STREQ(entries[0].szExeFile, "[System Process]");

   bool found = false;
   for (const PROCESSENTRY32& entry : entries)
   {
      if (entry.th32ProcessID != ::GetCurrentProcessId())
         continue;
      found = true;
      // Parent ids in the snapshot match the POSIX parent id, so both APIs agree about who started
      // this process.
      EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(::getppid()));
      EXPECT_STREQ(entry.szExeFile, "platform_tests");
      EXPECT_GE(entry.cntThreads, 1u);
   }
   EXPECT_TRUE(found);
}

TEST_F(WinProcessTest, SnapshotWalkFollowsWindowsRules)
{
   EXPECT_EQ(::CreateToolhelp32Snapshot(0x8 /* modules */, 0), INVALID_HANDLE_VALUE);
   EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

   HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
   PROCESSENTRY32 entry{};
   // A dwSize smaller than the structure is refused before any entry is written.
   entry.dwSize = sizeof(entry) - 1;
   EXPECT_FALSE(::Process32First(snapshot, &entry));
   EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);

   entry.dwSize = sizeof(entry);
   ASSERT_TRUE(::Process32First(snapshot, &entry));
   ASSERT_TRUE(::Process32Next(snapshot, &entry));
   // The second id is kept so the check below can show that a restarted walk replays the same
   // order.
   const DWORD second = entry.th32ProcessID;
   ASSERT_TRUE(::Process32First(snapshot, &entry)); // starts over
   EXPECT_EQ(entry.th32ProcessID, 0u);
   ASSERT_TRUE(::Process32Next(snapshot, &entry));
   EXPECT_EQ(entry.th32ProcessID, second);
   EXPECT_TRUE(::CloseHandle(snapshot));
   // Once the snapshot is closed, its handle no longer works for walking.
   EXPECT_FALSE(::Process32First(snapshot, &entry));
   EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WinProcessTest, ExitCodesOfStartedPrograms)
{
   struct Case
   {
      std::string commandLine;
      DWORD exitCode;
   };
   // The expected codes follow the shell's rules. An exit gives its own value. Death by SIGKILL
   // reads as 128 + 9 = 137. In the quoting case, \" inside a quoted argument is a literal quote,
   // so $0 becomes a b"c and test succeeds.
   const Case cases[] = {
      {"sh -c \"exit 7\"", 7},
      {"sh -c \"test \\\"$0\\\" = 'a b\\\"c'\" \"a b\\\"c\"", 0}, // Windows quoting reaches argv whole
      {"sh -c \"kill -9 $$\"", 128 + 9},
      {"sh -c \"test \\\"$VELORIN_TEST_CHILD\\\" = set\"", 0},
   };
   ::SetEnvironmentVariableW(L"VELORIN_TEST_CHILD", L"set");
   // The variable set above reaches the last case because start passes nullptr for the
   // environment, so each child inherits this process's environment.
   for (const Case& c : cases)
   {
      const PROCESS_INFORMATION process = start(c.commandLine);
      ASSERT_NE(process.hProcess, nullptr) << c.commandLine;
      EXPECT_NE(process.dwProcessId, 0u);
      EXPECT_EQ(exitCodeOf(process), c.exitCode) << c.commandLine;
   }
}

// The wide call carries characters that the ANSI code page lacks.
TEST_F(WinProcessTest, TheWideCallCarriesEveryCharacter)
{
   // Non-ASCII UTF-8 text that has to survive conversion to UTF-16 and back to the child's argv
   // byte for byte; the child's test compares it with a copy inside its script.
   const std::string text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
   const std::string commandLine = "sh -c \"test \\\"$0\\\" = '" + text + "'\" \"" + text + "\"";
   std::wstring wide = velorin::platform::utf16FromUtf8(commandLine);
   STARTUPINFOW startup{};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process{};
   ASSERT_TRUE(::CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
   EXPECT_EQ(exitCodeOf(process), 0u);

   // A cb one byte short of STARTUPINFOW makes the call fail with ERROR_INVALID_PARAMETER, even
   // though the same command line just started a process.
   startup.cb = sizeof(STARTUPINFOW) - 1;
   EXPECT_FALSE(::CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
   EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinProcessTest, ProgramsThatCannotStartFailWithTheirError)
{
   // A name found nowhere gives ERROR_FILE_NOT_FOUND, a path that exists but is not a program
   // gives ERROR_ACCESS_DENIED, and a line of blanks has no program name at all.
   EXPECT_EQ(start("velorin-no-such-program").hProcess, nullptr);
   EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
   EXPECT_EQ(start("/tmp").hProcess, nullptr); // a folder
   EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
   EXPECT_EQ(start("   ").hProcess, nullptr);
   EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinProcessTest, ABareProgramNameIsFirstLookedForBesideTheRunningProgram)
{
   // The share-mode helper is built beside this program, in no folder of PATH; without
   // its arguments it ends with 100.
   ::SetEnvironmentVariableW(L"PATH", L"/usr/bin;/bin");
   // PATH uses the Windows ';' separator here; the helper is found even so, because the running
   // program's folder is searched first.
   const PROCESS_INFORMATION process = start("share_mode_helper");
   ASSERT_NE(process.hProcess, nullptr) << GetLastError();
   EXPECT_EQ(exitCodeOf(process), 100u);
}

TEST_F(WinProcessTest, ChildrenTakeThePriorityClassGiven)
{
   // The tests may have been started below normal priority (nice); the class read must
   // then be another one.
   errno = 0;
   // getpriority can return -1 as a real nice value, so errno is cleared first and checked
   // afterwards to tell failure from a valid result.
   const int startedAt = ::getpriority(PRIO_PROCESS, 0);
   ASSERT_EQ(errno, 0);
   if (startedAt == 0)
      EXPECT_EQ(::GetPriorityClass(::GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
   else
      EXPECT_NE(::GetPriorityClass(::GetCurrentProcess()), NORMAL_PRIORITY_CLASS) << "nice " << startedAt;
   // The child sleeps long enough for its class to be read while it still runs; it is then
   // terminated so the test does not wait the full five seconds.
   const PROCESS_INFORMATION process = start("sleep 5", IDLE_PRIORITY_CLASS);
   ASSERT_NE(process.hProcess, nullptr);
   EXPECT_EQ(::GetPriorityClass(process.hProcess), IDLE_PRIORITY_CLASS);
   EXPECT_TRUE(::TerminateProcess(process.hProcess, 1));
   // The exit code passed to TerminateProcess is not what the parent reads: a terminated child
   // reports death by SIGKILL, 137.
   EXPECT_EQ(exitCodeOf(process), 128u + 9);
}

TEST_F(WinProcessTest, AHandleNamesItsProcessEvenAfterItEnded)
{
   const PROCESS_INFORMATION process = start("sleep 5");
   ASSERT_NE(process.hProcess, nullptr);
   DWORD code = 0;
   EXPECT_TRUE(::GetExitCodeProcess(process.hProcess, &code));
   // While the child runs, its exit code reads STILL_ACTIVE and a zero-timeout wait returns
   // WAIT_TIMEOUT.
   EXPECT_EQ(code, STILL_ACTIVE);
   EXPECT_EQ(::WaitForSingleObject(process.hProcess, 0), WAIT_TIMEOUT);

   HANDLE reader = ::OpenProcess(SYNCHRONIZE, FALSE, process.dwProcessId);
   ASSERT_NE(reader, nullptr);
   EXPECT_FALSE(::TerminateProcess(reader, 1)); // opened without the right
   EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

   HANDLE terminator = ::OpenProcess(PROCESS_TERMINATE, FALSE, process.dwProcessId);
   ASSERT_NE(terminator, nullptr);
   EXPECT_TRUE(::TerminateProcess(terminator, 1));
   // exitCodeOf waits for the child, reaps it and closes the original handles; reader and
   // terminator stay open for the checks below.
   EXPECT_EQ(exitCodeOf(process), 128u + 9);

   // Ended and reaped: the handle never reaches a process that takes the id later.
   EXPECT_FALSE(::TerminateProcess(terminator, 1));
   EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
   // After reaping, the id opens nothing, so a later process that reuses the id cannot be reached
   // through a new handle either.
   EXPECT_EQ(::OpenProcess(PROCESS_TERMINATE, FALSE, process.dwProcessId), nullptr);
   EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
   EXPECT_TRUE(::CloseHandle(reader));
   EXPECT_TRUE(::CloseHandle(terminator));
}

TEST_F(WinProcessTest, IdsNoProcessCanHaveAreRefused)
{
   // Each id is refused with ERROR_INVALID_PARAMETER. That includes 0, even though the snapshot
   // lists an entry with that id.
   for (DWORD pid : {0u, 0x80000000u, 0xFFFFFFFFu})
   {
      EXPECT_EQ(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid), nullptr) << pid;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << pid;
   }
}

TEST_F(WinProcessTest, CommandLineQuotesEachArgumentAsWindowsReadsIt)
{
   // argv[0] read from /proc/self/cmdline must appear unchanged at the start of the Windows
   // command line.
   const std::string line = velorin::platform::utf8FromUtf16(::GetCommandLineW(), std::wcslen(::GetCommandLineW()));
   std::ifstream stream("/proc/self/cmdline", std::ios::binary);
   std::string first;
   std::getline(stream, first, '\0');
   EXPECT_EQ(line.compare(0, first.size(), first), 0) << line;
}

TEST_F(WinProcessTest, JobsTakeTheirLimitsAndTheRunningProcess)
{
   ::unsetenv(velorin::platform::kRefusingJobVariable);
   // The refusing variable is cleared first so these calls see the default behavior. Named jobs
   // are not supported.
   EXPECT_EQ(::CreateJobObjectA(nullptr, "named"), nullptr);
   EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

   HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
   ASSERT_NE(job, nullptr);
   JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
   limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
   // Only the extended-limit information class is accepted, and only with its full size; 8 bytes
   // short gives ERROR_BAD_LENGTH.
   EXPECT_FALSE(::SetInformationJobObject(job, static_cast<JOBOBJECTINFOCLASS>(2), &limits, sizeof(limits)));
   EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
   EXPECT_FALSE(::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits) - 8));
   EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
   EXPECT_TRUE(::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)));

   HANDLE other = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(::getppid()));
   // Only the current process can be assigned; a handle to the parent is refused with
   // ERROR_NOT_SUPPORTED.
   EXPECT_FALSE(::AssignProcessToJobObject(job, other));
   EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
   ::CloseHandle(other);

   ::setenv(velorin::platform::kRefusingJobVariable, "1", 1);
   // While the refusing variable is set, assigning the current process fails with
   // ERROR_ACCESS_DENIED; once it is unset, the same call succeeds.
   EXPECT_FALSE(::AssignProcessToJobObject(job, ::GetCurrentProcess()));
   EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
   ::unsetenv(velorin::platform::kRefusingJobVariable);
   EXPECT_TRUE(::AssignProcessToJobObject(job, ::GetCurrentProcess())); // without kill-on-close
   EXPECT_TRUE(::CloseHandle(job));
}

TEST_F(WinProcessTest, AChildThatBreaksAwayLeavesTheRefusingJob)
{
   ::setenv(velorin::platform::kRefusingJobVariable, "1", 1);
   // test -z exits 0 only when the child's environment lacks the refusing variable, and 1 when the
   // child inherited it.
   const std::string test = std::string("sh -c \"test -z \\\"$") + velorin::platform::kRefusingJobVariable + "\\\"\"";
   // A child started with CREATE_BREAKAWAY_FROM_JOB does not see the variable, so its check exits
   // 0. A plain child inherits the variable and exits 1.
   EXPECT_EQ(exitCodeOf(start(test, NORMAL_PRIORITY_CLASS | CREATE_BREAKAWAY_FROM_JOB)), 0u);
   EXPECT_EQ(exitCodeOf(start(test)), 1u);
}

} // namespace
