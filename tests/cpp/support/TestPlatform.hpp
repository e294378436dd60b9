// TestPlatform.hpp: what the tests need of the system they run on, behind one header,
// as the platform layer keeps the library's: TestPlatformPosix.cpp answers on Linux,
// TestPlatformWindows.cpp on Windows, and CMake compiles the one that fits. Test files
// include no system header for these and need no #ifdef; where Windows has nothing to
// offer, the call says so and the test skips with its reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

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
   // Whether the system gives programs pseudo-terminals (Windows has none), and whether
   // one can be had here (not in a container without /dev/pts).
   static bool systemHasTerminals();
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

// The path that UTF-8 text names: Windows reads a narrow path in its ANSI code page.
boost::filesystem::path pathOf(const std::string& utf8);

// Whether an entry of that name is there, and whether it is a symbolic link, without
// following a link.
bool entryPresent(const std::string& path);
bool isSymbolicLink(const std::string& path);

// Whether names are bytes, any but '/' and NUL, as on Linux: a name may then hold a
// backslash, or bytes that are not UTF-8. Windows' names are UTF-16, and '\' separates.
bool namesAreBytes();

// The drive a root-relative path takes: the working directory's on Windows, none on
// Linux, where the working directory has no drive.
std::string workingDrive();

// The documents folder, the user home path's source after the override list: the
// stand-in reads it from XDG_DOCUMENTS_DIR, Windows knows its own.
std::string documentsFolder();

// Whether a file that a writer holds without sharing is refused to every other opener,
// the test's own streams too (Windows); the stand-ins refuse only their own callers.
bool heldFilesRefuseOthers();

// Whether files keep permission modes (Linux); Windows keeps only a read-only attribute.
bool filesHaveModes();

// Whether a process's working directory may be removed (not on Windows).
bool workingDirectoryRemovable();

// A file that opens but whose first read fails, for as long as the object lives: on
// Linux the process's own memory file, whose first page is unmapped; on Windows a file
// of the folder that another handle holds locked whole.
class UnreadableFile
{
public:
   explicit UnreadableFile(const std::string& folder);
   ~UnreadableFile();
   UnreadableFile(const UnreadableFile&) = delete;
   UnreadableFile& operator=(const UnreadableFile&) = delete;

   // Empty where the system gives no such file, and then why not.
   const std::string& path() const { return path_; }
   const std::string& whyNot() const { return whyNot_; }

private:
   std::string path_;
   std::string whyNot_;
   std::uintptr_t lock_ = 0;
};

// A device that refuses every write for want of room (Linux's /dev/full); empty text
// where there is none.
std::string fullDevice();

// Runs the checks as a user whom permissions stop. Root, whom they do not, runs them in
// a child process that becomes nobody (kUnprivilegedUser) first; the test skips when
// that user cannot reach the folder the checks use.
void runAsUnprivilegedUser(const std::string& folder, const std::function<void()>& checks);
constexpr std::uint32_t kUnprivilegedUser = 65534;

// An entry's owner, group and permission bits, which Linux keeps; zeros on Windows,
// which keeps access lists instead.
struct Ownership
{
   std::uint32_t owner = 0;
   std::uint32_t group = 0;
   unsigned int mode = 0;
};
Ownership ownershipOf(const std::string& path);

// The 8.3 short form Windows may also know an entry by, as a whole path; empty where it
// has none (always off Windows).
std::wstring shortPathOf(const std::wstring& path);

// The bytes a block from std::malloc may hold, as many as were asked for or more; it
// allocates nothing, so that replaced allocation functions may ask it.
std::size_t mallocBlockSize(void* block);

// The bytes the process's heap holds now: the address sanitizer's count where it stands
// in for the heap, glibc's, or the process's private bytes on Windows.
std::size_t heapBytesInUse();

// Runs a call that must not wait on the FIFO, and frees it if it does: whether the call
// returned within a few seconds. It has returned either way when this does.
bool returnsPromptly(const std::string& fifo, const std::function<void()>& call);

// The calls below give why they cannot do what they say where the system does not let
// them, for the test to skip with (SKIP_UNLESS_DONE); empty text when it is done.

// A symbolic link at the path leading to the target (relative to the link's folder, or
// absolute), made as a folder's link when the target is a folder.
std::string makeSymbolicLink(const std::string& target, const std::string& link);

// Takes every right on the entry from everyone, as permissions 0 do on Linux, until
// allowAllAccess gives them back; a test gives them back before it ends.
std::string denyAllAccess(const std::string& path);
void allowAllAccess(const std::string& path);

// Gives the entry to the unprivileged user, with the permission bits (only root gives
// an entry away, and Windows has no owners and modes of this kind).
std::string giveToUnprivilegedUser(const std::string& path, unsigned int mode);

// Closes the file to everyone but its owner: on Windows a protected access list that
// lets in the user and SYSTEM alone, on Linux mode 0600.
std::string closeToOthers(const std::string& path);

// Who else than its owner may reach the entry, as text; empty when no one may. On
// Windows its access list lets in no one but the user (with SYSTEM and the
// Administrators, who administer the machine as root does elsewhere) and is protected
// from the folder's rules, where the system keeps that; on Linux its mode is 0600 for a
// file and 0700 for a folder.
std::string othersWhoMayReach(const std::string& path);

// Makes a FIFO at the path.
std::string makeFifo(const std::string& path);

// A writable folder on another volume than the temporary folder, for moves that cannot
// be renames; empty text when there is none.
std::string otherWritableVolume();

// A writable folder in memory, whose file system holds any time a file may carry;
// empty text when there is none.
std::string memoryFolder();

// Counts how often a file of the folder is written anew, that is made or moved onto its
// name, as the system reports it, from the watch's start.
class FileWrites
{
public:
   FileWrites(const std::string& folder, const std::string& name);
   ~FileWrites();
   FileWrites(const FileWrites&) = delete;
   FileWrites& operator=(const FileWrites&) = delete;

   // The writes since the start or the last call, once the system has reported all that
   // happened before the call.
   int take();

private:
   struct Watch;
   std::unique_ptr<Watch> watch_;
};

// A program started as a child of this process, with its arguments passed each as it
// is, which Windows and Linux can both start. What still runs when the object goes is
// killed; what ended is reaped.
class ChildProcess
{
public:
   ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
   ~ChildProcess()
   {
      if (started() && !reaped_)
      {
         kill();
         wait();
      }
      closeHandle();
   }
   ChildProcess(const ChildProcess&) = delete;
   ChildProcess& operator=(const ChildProcess&) = delete;

   // False, with the test failed, when it could not be started.
   bool started() const { return id_ != 0; }
   std::uint32_t id() const { return id_; }

   // Whether it has ended, or ends within the limit; it is not reaped.
   bool endsWithin(std::chrono::milliseconds limit) const;
   void kill();

   // Waits for its end and reaps it: its exit code, and whether it was killed (Linux's
   // SIGKILL, Windows' termination with code 1, the code the library terminates with).
   int wait();
   bool wasKilled() const;

private:
   void closeHandle();

   std::uintptr_t handle_ = 0; // a pidfd on Linux, a process handle on Windows
   std::uint32_t id_ = 0;
   bool reaped_ = false;
   int status_ = 0;
};

// The running program's path, in generic form, as the system gives it.
std::string runningProgramPath();

// The ids of this process and of its parent, as the system gives them, and an id
// that names no process.
std::uint32_t currentProcessId();
std::uint32_t parentProcessId();
std::uint32_t unusedProcessId();

// Whether the process is gone, or has ended, or ends within the limit.
bool processEndsWithin(std::uint32_t id, std::chrono::milliseconds limit);

// While it lives, the system reaps each child as it ends (Linux's SIGCHLD ignored);
// Windows has no such thing.
class ChildrenReapedBySystem
{
public:
   static bool available();

   ChildrenReapedBySystem();
   ~ChildrenReapedBySystem();
   ChildrenReapedBySystem(const ChildrenReapedBySystem&) = delete;
   ChildrenReapedBySystem& operator=(const ChildrenReapedBySystem&) = delete;

private:
   void (*savedHandler_)(int) = nullptr;
};

// The variable stored under this name, as programs started from here get it: on Linux
// under exactly this spelling; on Windows, whose block holds one entry for a name in
// any case, under any spelling.
std::optional<std::string> storedVariable(const std::string& name);
bool variableNamesMatchInAnyCase();

// What separates the folders of the PATH that programs started from here read.
char pathListSeparator();

// The longest value of a variable the system holds, up to a length worth trying.
std::size_t longestVariableValue();

// The system's own number for a bad descriptor or handle: EBADF on Linux, 6 on Windows.
int nativeBadDescriptorError();

// Whether the system's own resolver knows "localhost": a bare machine's hosts file may
// lack it. Windows answers it without one.
bool systemResolvesLocalhost();

// A terminal to point a stream at, for as long as the object lives: a console on
// Windows (one of its own for a process started without one), a pseudo-terminal on
// Linux. fd() is -1, and whyNot() says why, where the process can have none.
class Terminal
{
public:
   Terminal();
   ~Terminal();
   Terminal(const Terminal&) = delete;
   Terminal& operator=(const Terminal&) = delete;

   int fd() const { return fd_; }
   const std::string& whyNot() const { return whyNot_; }

private:
   int fd_ = -1;
   int controller_ = -1;   // the pseudo-terminal's other end
   bool allocated_ = false; // the console made for the test
   std::string whyNot_;
};

// The C runtime's descriptors, whose calls Windows spells with an underscore: a file
// opened for writing (made, or emptied), a pipe's two ends, and closing one.
int openForWriting(const std::string& path);
bool makePipe(int ends[2]);
void closeDescriptor(int fd);

// The null device's name: "NUL" on Windows, "/dev/null" on Linux.
std::string nullDevice();

// Points standard output and standard error at the descriptor for the life of the
// object; what was written before is flushed where they went first.
class StandardStreamsRedirected
{
public:
   explicit StandardStreamsRedirected(int target);
   ~StandardStreamsRedirected();
   StandardStreamsRedirected(const StandardStreamsRedirected&) = delete;
   StandardStreamsRedirected& operator=(const StandardStreamsRedirected&) = delete;

private:
   int savedOut_;
   int savedErr_;
};

// Commands for the shell that runs captured commands (sh on Linux, cmd.exe on Windows):
// a text quoted as one word, a command followed by "status=" and its exit code on a
// line of its own, and a command line that the shell runs as it stands (cmd.exe drops
// the first and the last quote of a line that begins with one).
std::string quotedForShell(const std::string& text);
std::string commandWithStatus(const std::string& command);
std::string shellLine(const std::string& command);

// Standard output writes its bytes as they are: Windows' C runtime would write "\r\n"
// for each "\n".
void makeStandardOutputBinary();

// Runs the program to its end: its exit code, or -1 when it did not start or exit.
inline int runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
   ChildProcess child(program, arguments);
   return child.started() ? child.wait() : -1;
}

// The per-user and per-machine settings folders that the library reads, in generic
// form. Where they are movable (off Windows) they are moved below the given folder (its
// "user" and "machine" folders), through the variables the platform layer reads them
// from; Windows' own are given as they are.
struct SettingsFolders
{
   std::string user;
   std::string machine;
};
bool settingsFoldersMovable();
SettingsFolders settingsFoldersBelow(const std::string& root);

} // namespace velorin::core::testing

// Skips the test with the reason the call gives for not doing what it says.
#define SKIP_UNLESS_DONE(call)                                            \
   if (const std::string whyNot_ = (call); !whyNot_.empty())               \
   GTEST_SKIP() << whyNot_

#ifdef _WIN32
// Windows' C runtime has no setenv and unsetenv: these set the variable as Linux would,
// in UTF-8, in the process environment that the library reads and in the C runtime's
// copy of it.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#endif
