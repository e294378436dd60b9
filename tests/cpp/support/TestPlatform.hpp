// TestPlatform.hpp: what the tests need of the system they run on, behind one header,
// as the platform layer keeps the library's: TestPlatformPosix.cpp answers on Linux,
// TestPlatformWindows.cpp on Windows, and CMake compiles the one that fits. Test files
// include no system header for these and need no #ifdef; where Windows has nothing to
// offer, the call says so and the test skips with its reason.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velorin::core::testing {

// Whether the tests run under Wine, whose answers differ from Windows' in a few places.
bool runningUnderWine();

// The process's environment variables, exactly as the system holds them, and putting
// them back: what ScopedEnvironment saves and restores.
class EnvironmentBlock
{
public:
   static EnvironmentBlock current();

   // Removes what is set now and is not in this block, and sets what is.
   void restore() const;

private:
   // UTF-8 on Linux, the UTF-16 units on Windows, in the bytes of a std::string.
   std::map<std::string, std::string> variables_;
};

// Points standard error at a pipe, or at a pseudo-terminal, for the life of the object,
// so that where a program reports does not depend on where the tests were started.
// Standard error stays where it was, and the test fails, when neither can be had.
class RedirectedStderr
{
public:
   // Whether a pseudo-terminal can be had: not on Windows, which has none to give a
   // program, nor in a container without /dev/pts.
   static bool terminalsAvailable();

   explicit RedirectedStderr(bool terminal);
   ~RedirectedStderr();
   RedirectedStderr(const RedirectedStderr&) = delete;
   RedirectedStderr& operator=(const RedirectedStderr&) = delete;

   // What was written since the last call: what the pipe holds, never waiting.
   std::string take();

private:
   int saved_;
   int reader_ = -1;
};

// While it lives, no file may grow past the limit: a write beyond it fails, as on a
// full disk. Only Linux limits a process's file sizes; on Windows it changes nothing.
class FileSizeLimit
{
public:
   static bool available();

   explicit FileSizeLimit(std::uint64_t limit);
   ~FileSizeLimit();
   FileSizeLimit(const FileSizeLimit&) = delete;
   FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
   std::uint64_t saved_ = 0;
   void (*savedHandler_)(int) = nullptr;
};

// While it lives, every file descriptor the process may still open is taken, so that
// the next open fails as when a program runs out of them. Descriptors and their limit
// are Linux's; on Windows it takes nothing.
class DescriptorsTaken
{
public:
   static bool available();

   // The limit comes down first: it may be far too high to fill.
   DescriptorsTaken();
   ~DescriptorsTaken();
   DescriptorsTaken(const DescriptorsTaken&) = delete;
   DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
   std::uint64_t savedLimit_ = 0;
   std::vector<int> taken_;
};

// The system's id of the calling thread.
long currentThreadId();

// Whether the system reports the thread (of this process) asleep, that is waiting; false
// where it gives no such view (Windows), so that callers fall back to a pause.
bool canTellThreadsAsleep();
bool isThreadAsleep(long threadId);

// Whether an entry of that name is there, and whether it is a symbolic link, without
// following a link.
bool entryPresent(const std::string& path);
bool isSymbolicLink(const std::string& path);

// Runs the checks as a user whom permissions stop. Root, whom they do not, runs them in
// a child process that becomes nobody (65534) first; the test skips when that user
// cannot reach the folder the checks use.
void runAsUnprivilegedUser(const std::string& folder, const std::function<void()>& checks);

// Makes a FIFO at the path; false where there are none in the file system (Windows).
bool makeFifo(const std::string& path);

// Runs a call that must not wait on the FIFO, and frees it if it does: whether the call
// returned within a few seconds. It has returned either way when this does.
bool returnsPromptly(const std::string& fifo, const std::function<void()>& call);

// The per-user and per-machine settings folders moved below the given folder (its
// "user" and "machine" folders), through the variables the platform layer reads them
// from; false where the system's own cannot be moved (Windows).
bool moveSettingsFolders(const std::string& root);

} // namespace velorin::core::testing

#ifdef _WIN32
// Windows' C runtime has no setenv and unsetenv: these set the variable as Linux would,
// in UTF-8, in the process environment that the library reads and in the C runtime's
// copy of it.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#endif
