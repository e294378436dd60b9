// TestPlatformPosix.cpp: what the tests need of Linux.
#include "TestPlatform.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <malloc.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

// The process's environment array, passed whole to each spawned child and walked by
// EnvironmentBlock::current.
extern char** environ;

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's own count of the bytes its heap holds (sanitizer/allocator_interface.h,
// which not every toolchain ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velorin::core::testing {
namespace {

// Opens a pseudo-terminal in raw mode, so that line ends come back as they were
// written: the reading end in *reader, the writing end returned. -1, with nothing left
// open, where the system gives none (a container without /dev/pts).
int openPseudoTerminal(int* reader)
{
   *reader = ::posix_openpt(O_RDWR | O_NOCTTY);
   // posix_openpt gives -1 with nothing opened, so the failure can return at once.
   if (*reader < 0)
      return -1;
   // ptsname names the subordinate side only after grantpt and unlockpt both succeed. A failure of
   // either leaves name null, and the open below is then skipped.
   const char* name = ::grantpt(*reader) == 0 && ::unlockpt(*reader) == 0 ? ::ptsname(*reader) : nullptr;
   const int writer = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
   termios mode{};
   // Whether no writer was opened or its settings cannot be read, everything opened is closed and
   // *reader is reset to -1, so a caller can test either end.
   if (writer < 0 || ::tcgetattr(writer, &mode) != 0)
   {
      if (writer >= 0)
         ::close(writer);
      ::close(*reader);
      *reader = -1;
      return -1;
   }
   ::cfmakeraw(&mode);
   ::tcsetattr(writer, TCSANOW, &mode);
   return writer;
}

} // namespace

// Linux queues the events of a folder as they happen: what happened is there to read.
struct FileWrites::Watch
{
   // The inotify descriptor, or -1 when inotify_init1 failed; the destructor closes it only when
   // it is not negative.
   int fd = -1;
   // A bare file name: inotify names each event relative to the watched folder, so take() compares
   // it with that name as it stands.
   std::string name;
};

// Mode 0700 gives the owner read, write and search, and nobody else anything. The chmod result is
// not checked.
void allowAllAccess(const std::string& path)
{
   ::chmod(path.c_str(), 0700);
}

bool canTellThreadsAsleep()
{
   // isThreadAsleep reads each thread's state from /proc, so the answer is always yes here.
   return true;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
   // argv[0] is the program itself, then each argument, then the null pointer exec needs. The
   // pointers borrow program's and arguments' buffers, which outlive the spawn call.
   std::vector<char*> argv = {const_cast<char*>(program.c_str())};
   for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
   argv.push_back(nullptr);
   pid_t pid = 0;
   // posix_spawnp searches PATH for a name without a slash, and it returns an error number instead
   // of setting errno, hence strerror(error).
   const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
   if (error != 0)
   {
      ADD_FAILURE() << program << " cannot be started: " << std::strerror(error);
      // Returns before id_ and handle_ are assigned.
      return;
   }
   id_ = static_cast<std::uint32_t>(pid);
   // A descriptor that names only this child, for waiting and killing without the
   // risk of a reused id.
   handle_ = static_cast<std::uintptr_t>(::syscall(SYS_pidfd_open, pid, 0));
}

void ChildProcess::closeHandle()
{
   // closeHandle is guarded by started(), so a child that never started closes nothing.
   if (started())
      ::close(static_cast<int>(handle_));
}

bool ChildProcess::endsWithin(std::chrono::milliseconds limit) const
{
   // A pidfd polls readable once its process has ended, reaped or not. poll gives 1 then, and 0
   // when the limit passes first.
   pollfd ready{static_cast<int>(handle_), POLLIN, 0};
   // A child already reaped by wait() answers at once without polling.
   return reaped_ || ::poll(&ready, 1, static_cast<int>(limit.count())) == 1;
}

void ChildProcess::kill()
{
   // The signal goes through the pidfd, so it reaches this child even if its numeric id has since
   // been reused. A reaped child is left alone.
   if (started() && !reaped_)
      ::syscall(SYS_pidfd_send_signal, static_cast<int>(handle_), SIGKILL, nullptr, 0);
}

int ChildProcess::wait()
{
   // waitpid blocks until the child ends and fills status_. Only a return equal to id_ marks it
   // reaped, so a later wait() returns the stored status without waiting again.
   if (started() && !reaped_ && ::waitpid(static_cast<pid_t>(id_), &status_, 0) == static_cast<pid_t>(id_))
      reaped_ = true;
   if (!reaped_)
      return -1;
   // A normal exit gives its code, and a death by signal gives 128 plus the signal number as
   // shells report it: SIGKILL (9) gives 137. It gives -1 when never started or not reaped.
   return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool ChildProcess::wasKilled() const
{
   // Only a reaped child whose status says it died of SIGKILL counts as killed, not one that
   // exited on its own.
   return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
}

bool ChildrenReapedBySystem::available()
{
   return true;
}

// With SIGCHLD ignored, the kernel reaps ended children itself, so none stays a zombie. The
// handler in place before is kept for the destructor.
ChildrenReapedBySystem::ChildrenReapedBySystem() : savedHandler_(std::signal(SIGCHLD, SIG_IGN)) {}

ChildrenReapedBySystem::~ChildrenReapedBySystem()
{
   std::signal(SIGCHLD, savedHandler_);
}

void closeDescriptor(int fd)
{
   ::close(fd);
}

std::string closeToOthers(const std::string& path)
{
   // Mode 0600 leaves the owner read and write and takes every bit from group and others.
   if (::chmod(path.c_str(), 0600) != 0)
      return "the permissions of " + path + " cannot be narrowed: " + std::strerror(errno);
   return std::string();
}

std::string commandWithStatus(const std::string& command)
{
   // sh runs the command, then echo prints its exit status: "false" becomes "false; echo
   // status=$?", which prints status=1.
   return command + "; echo status=$?";
}

std::uint32_t currentProcessId()
{
   return static_cast<std::uint32_t>(::getpid());
}

long currentThreadId()
{
   // This is the kernel's thread id, the same number that names /proc/self/task/<id>, which
   // isThreadAsleep reads.
   return ::syscall(SYS_gettid);
}

std::string denyAllAccess(const std::string& path)
{
   // Mode 0 clears every permission bit, the owner's included.
   if (::chmod(path.c_str(), 0) != 0)
      return "the permissions of " + path + " cannot be taken away: " + std::strerror(errno);
   return std::string();
}

bool DescriptorsTaken::available()
{
   return true;
}

DescriptorsTaken::DescriptorsTaken()
{
   // Lowering the soft descriptor limit bounds how many descriptors the loop below must take.
   rlimit lowered{};
   ::getrlimit(RLIMIT_NOFILE, &lowered);
   savedLimit_ = lowered.rlim_cur;
   // A soft limit of 1024 becomes 256, while one already below 256 is kept. The hard limit is not
   // touched, so the destructor can raise the soft limit back.
   lowered.rlim_cur = std::min<rlim_t>(lowered.rlim_cur, 256);
   ::setrlimit(RLIMIT_NOFILE, &lowered);
   // dup returns the lowest free number until it fails at the limit, with EMFILE. With descriptors
   // 0 to 4 open and a limit of 256, it takes 5 to 255, leaving none free until the destructor.
   for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;)
      taken_.push_back(fd);
}

DescriptorsTaken::~DescriptorsTaken()
{
   // Every taken descriptor is closed before the saved soft limit is put back.
   for (int fd : taken_)
      ::close(fd);
   rlimit restored{};
   ::getrlimit(RLIMIT_NOFILE, &restored);
   restored.rlim_cur = static_cast<rlim_t>(savedLimit_);
   ::setrlimit(RLIMIT_NOFILE, &restored);
}

std::string documentsFolder()
{
   // Only the environment is consulted; an unset variable gives an empty string.
   const char* documents = ::getenv("XDG_DOCUMENTS_DIR");
   return documents == nullptr ? std::string() : documents;
}

bool entryPresent(const std::string& path)
{
   struct stat status;
   // lstat does not follow links, so a symbolic link to nothing still counts as present.
   return ::lstat(path.c_str(), &status) == 0;
}

EnvironmentBlock EnvironmentBlock::current()
{
   EnvironmentBlock block;
   // Each entry is split at its first '=', so a value may hold more: "A=b=c" gives A and "b=c".
   // Entries without '=' are skipped, and emplace keeps the first of duplicate names.
   for (char** entry = environ; *entry != nullptr; ++entry)
   {
      const std::string text = *entry;
      const auto equals = text.find('=');
      if (equals != std::string::npos)
         block.variables_.emplace(text.substr(0, equals), text.substr(equals + 1));
   }
   return block;
}

void EnvironmentBlock::restore() const
{
   // Variables added since the snapshot are unset first. Then every saved one is set with
   // overwrite on, which undoes both changed values and removals.
   for (const auto& variable : current().variables_)
      if (variables_.count(variable.first) == 0)
         ::unsetenv(variable.first.c_str());
   for (const auto& variable : variables_)
      ::setenv(variable.first.c_str(), variable.second.c_str(), 1);
}

bool filesHaveModes()
{
   return true;
}

bool FileSizeLimit::available()
{
   return true;
}

FileSizeLimit::FileSizeLimit(std::uint64_t limit)
{
   rlimit limited{};
   ::getrlimit(RLIMIT_FSIZE, &limited);
   // Only the soft limit is saved and changed, so the destructor can put it back.
   saved_ = limited.rlim_cur;
   limited.rlim_cur = static_cast<rlim_t>(limit);
   ::setrlimit(RLIMIT_FSIZE, &limited);
   savedHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
}

FileSizeLimit::~FileSizeLimit()
{
   rlimit restored{};
   ::getrlimit(RLIMIT_FSIZE, &restored);
   restored.rlim_cur = static_cast<rlim_t>(saved_);
   ::setrlimit(RLIMIT_FSIZE, &restored);
   std::signal(SIGXFSZ, savedHandler_);
}

FileWrites::FileWrites(const std::string& folder, const std::string& name) : watch_(std::make_unique<Watch>())
{
   watch_->name = name;
   // IN_NONBLOCK makes take()'s read fail once the queue is empty instead of blocking, which ends
   // its loop. IN_CLOEXEC keeps the descriptor out of spawned children.
   watch_->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
   // IN_CREATE catches a file made in the folder, and IN_MOVED_TO one renamed into it. A failure
   // is recorded, but the object is still built, and take() then counts nothing.
   if (watch_->fd < 0 || ::inotify_add_watch(watch_->fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
      ADD_FAILURE() << "the folder " << folder << " cannot be watched: " << std::strerror(errno);
}

FileWrites::~FileWrites()
{
   if (watch_->fd >= 0)
      ::close(watch_->fd);
}

int FileWrites::take()
{
   // take() drains every queued event and counts those naming the watched file. The events are
   // consumed, so a second call counts only later ones.
   int writes = 0;
   // alignas lets the buffer be read as inotify_event records.
   alignas(inotify_event) char buffer[4096];
   ssize_t size;
   while ((size = ::read(watch_->fd, buffer, sizeof(buffer))) > 0)
   {
      for (ssize_t at = 0; at < size;)
      {
         const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
         // An event with len 0 concerns the folder itself and has no name. The name is padded with
         // nulls, so the comparison stops at the first one.
         if (event->len > 0 && watch_->name == event->name)
            ++writes;
         // Each record is a 16-byte header plus len bytes of padded name, so a header with len 16
         // puts the next record 32 bytes on.
         at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
   }
   return writes;
}

std::string fullDevice()
{
   // Every write to this device fails with ENOSPC.
   return "/dev/full";
}

std::string giveToUnprivilegedUser(const std::string& path, unsigned int mode)
{
   // Only root may change a file's owner to another user.
   if (::geteuid() != 0)
      return "only root gives a file away to another user";
   // The error text carries the errno of whichever call failed, chown or chmod.
   if (::chown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser) != 0 || ::chmod(path.c_str(), mode) != 0)
      return path + " cannot be given away: " + std::strerror(errno);
   return std::string();
}

std::size_t heapBytesInUse()
{
#ifdef __SANITIZE_ADDRESS__
   return __sanitizer_get_current_allocated_bytes();
#else
   const struct mallinfo2 info = ::mallinfo2();
   // uordblks counts bytes handed out from malloc's arenas, and hblkhd those in separately mapped
   // blocks. Freed memory that malloc keeps is in neither.
   return info.uordblks + info.hblkhd;
#endif
}

bool heldFilesRefuseOthers()
{
   // On Linux an open file never stops another process from opening it.
   return false;
}

bool isSymbolicLink(const std::string& path)
{
   struct stat status;
   // lstat is used so that the link itself, not its target, is examined.
   return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// 'S' after the command's closing parenthesis in the thread's stat line.
bool isThreadAsleep(long threadId)
{
   std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
   const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
   // The command name in parentheses may itself hold spaces or ')', so the last ')' is searched.
   // In "1234 (worker) S 1 ..." the state sits two characters after it. A vanished thread gives an
   // empty line and false.
   const std::string::size_type end = line.rfind(')');
   return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

std::size_t longestVariableValue()
{
   return 100000;
}

std::string makeFifo(const std::string& path)
{
   // The FIFO gets mode 0600 and is opened by no one here.
   if (::mkfifo(path.c_str(), 0600) != 0)
      return "no FIFO " + path + " could be made: " + std::strerror(errno);
   return std::string();
}

bool makePipe(int ends[2])
{
   // ends[0] is the reading end and ends[1] the writing end.
   return ::pipe(ends) == 0;
}

// POSIX makes no text/binary distinction on descriptors, so there is nothing to change.
void makeStandardOutputBinary() {}

std::size_t mallocBlockSize(void* block)
{
   // The usable size may exceed what was asked of malloc.
   return ::malloc_usable_size(block);
}

std::string makeSymbolicLink(const std::string& target, const std::string& link)
{
   // symlink stores target as given, and it need not exist. A relative target is resolved against
   // the link's folder when followed.
   if (::symlink(target.c_str(), link.c_str()) != 0)
      return "no symbolic link " + link + " could be made: " + std::strerror(errno);
   return std::string();
}

std::string memoryFolder()
{
   // /dev/shm is offered only when it is a folder this process may write in; otherwise an empty
   // string.
   return boost::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
}

bool namesAreBytes()
{
   return true;
}

int nativeBadDescriptorError()
{
   return EBADF;
}

std::string nullDevice()
{
   return "/dev/null";
}

int openForWriting(const std::string& path)
{
   // O_TRUNC empties an existing file, and mode 0600 applies only when the file is made. The
   // result is -1 on failure.
   return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

std::string othersWhoMayReach(const std::string& path)
{
   struct stat status;
   if (::stat(path.c_str(), &status) != 0)
      return "whoever may reach " + path + ": it cannot be examined";
   // 07777 keeps the set-id and sticky bits too, so any mode other than exactly 0600 for a file or
   // 0700 for a folder is reported, a narrower 0400 included.
   const unsigned int mode = status.st_mode & 07777;
   const unsigned int ownerOnly = S_ISDIR(status.st_mode) ? 0700 : 0600;
   if (mode == ownerOnly)
      return std::string();
   char text[8];
   // "%04o" pads to four octal digits: mode 0644 prints "0644".
   std::snprintf(text, sizeof text, "%04o", mode);
   return std::string("the group or others, through mode ") + text;
}
std::string otherWritableVolume()
{
   struct stat tmp;
   struct stat shm;
   // /dev/shm counts only when it is writable and its device differs from the temporary folder's,
   // that is when the two lie on different file systems.
   if (::stat(boost::filesystem::temp_directory_path().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 ||
       tmp.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
      return std::string();
   return "/dev/shm";
}


Ownership ownershipOf(const std::string& path)
{
   struct stat status;
   // When stat fails, a default Ownership comes back.
   if (::stat(path.c_str(), &status) != 0)
      return Ownership();
   return Ownership{status.st_uid, status.st_gid, static_cast<unsigned int>(status.st_mode & 07777)};
}

std::uint32_t parentProcessId()
{
   return static_cast<std::uint32_t>(::getppid());
}

char pathListSeparator()
{
   // ':' matches the separator of PATH and XDG_CONFIG_DIRS.
   return ':';
}

boost::filesystem::path pathOf(const std::string& utf8)
{
   // The bytes become the path as they are, since Linux names are bytes.
   return boost::filesystem::path(utf8);
}

// Gone, or ended and not yet reaped ('Z' after the command's closing parenthesis).
bool processEndsWithin(std::uint32_t id, std::chrono::milliseconds limit)
{
   const auto ended = [id] {
      std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
      const std::string line{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
      const std::string::size_type end = line.rfind(')');
      // No ')' means the stat file could not be read, so the process is gone.
      return end == std::string::npos || (end + 2 < line.size() && line[end + 2] == 'Z');
   };
   // The test repeats every 10 ms, and once more before the deadline is checked, so a zero limit
   // still tests once.
   const auto deadline = std::chrono::steady_clock::now() + limit;
   while (!ended())
   {
      if (std::chrono::steady_clock::now() >= deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return true;
}

std::string quotedForShell(const std::string& text)
{
   std::string quoted = "'";
   // Single quotes stop all expansion, and each quote inside becomes '\'' (close, escaped quote,
   // reopen): it's gives 'it'\''s'.
   for (const char c : text)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
   return quoted + "'";
}

// saved_ is a copy of the current standard error, for the destructor to put back.
RedirectedStderr::RedirectedStderr(bool terminal) : saved_(::dup(STDERR_FILENO))
{
   int writer = -1;
   int ends[2] = {-1, -1};
   if (terminal)
      writer = openPseudoTerminal(&reader_);
   else if (::pipe(ends) == 0)
   {
      reader_ = ends[0];
      writer = ends[1];
   }
   if (writer < 0)
   {
      // Standard error is left where it was.
      ADD_FAILURE() << "standard error cannot be pointed at a " << (terminal ? "pseudo-terminal" : "pipe");
      return;
   }
   ::fcntl(reader_, F_SETFL, ::fcntl(reader_, F_GETFL) | O_NONBLOCK);
   // Flushing first sends text already buffered to the old destination. After dup2, descriptor 2
   // holds the writing end, so the writer's own copy can be closed.
   std::cerr.flush();
   ::dup2(writer, STDERR_FILENO);
   ::close(writer);
}

RedirectedStderr::~RedirectedStderr()
{
   // The flush pushes text buffered in scope into the redirect before descriptor 2 is put back and
   // the reader closed.
   std::cerr.flush();
   ::dup2(saved_, STDERR_FILENO);
   ::close(saved_);
   ::close(reader_);
}

bool RedirectedStderr::systemHasTerminals()
{
   return true;
}

std::string RedirectedStderr::take()
{
   // Flushing first puts std::cerr's buffer into the pipe. The loop ends when the non-blocking
   // read finds nothing left.
   std::cerr.flush();
   std::string text;
   char buffer[4096];
   ssize_t count;
   while ((count = ::read(reader_, buffer, sizeof(buffer))) > 0)
      text.append(buffer, static_cast<std::size_t>(count));
   return text;
}

bool RedirectedStderr::terminalsAvailable()
{
   int reader = -1;
   // A pseudo-terminal is opened and closed at once, just to learn whether the system gives one.
   const int writer = openPseudoTerminal(&reader);
   if (writer < 0)
      return false;
   ::close(writer);
   ::close(reader);
   return true;
}

bool returnsPromptly(const std::string& fifo, const std::function<void()>& call)
{
   std::packaged_task<void()> task(call);
   std::future<void> done = task.get_future();
   std::thread runner(std::move(task));
   // The call runs on its own thread, and only the first ten seconds decide the result.
   const bool prompt = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
   if (!prompt)
   {
      // Holding both ends never waits, lets a waiting open through and takes what a
      // writer sends; closing them ends the file for a reader.
      const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      char buffer[1 << 16];
      // Up to 20 rounds of 100 ms drain whatever a writer sends while the call finishes.
      // runner.join() below then waits for the call however long it takes.
      for (int i = 0; i < 20 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i)
      {
         while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0)
            continue;
      }
      if (fd >= 0)
         ::close(fd);
   }
   runner.join();
   return prompt;
}

void runAsUnprivilegedUser(const std::string& folder, const std::function<void()>& checks)
{
   if (::geteuid() != 0)
   {
      // A user other than root is already unprivileged, so the checks run in this process.
      checks();
      return;
   }
   constexpr int kUnreachable = 77;
   // Flushing before fork keeps buffered output from being printed again by the child's copy of
   // the buffer.
   std::fflush(stdout);
   const pid_t child = ::fork();
   ASSERT_NE(-1, child);
   if (child == 0)
   {
      // Supplementary groups and the group go first, because once the user id is no longer root
      // the process may not change them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 || ::setuid(kUnprivilegedUser) != 0)
      {
         std::perror("cannot become nobody");
         // _Exit leaves without running exit handlers or flushing, so the child's copy of the test
         // runner does nothing more.
         std::_Exit(2);
      }
      // A scratch folder this user cannot read and search yields 77, which the parent turns into a
      // skip.
      if (::access(folder.c_str(), R_OK | X_OK) != 0)
         std::_Exit(kUnreachable);
      checks();
      // The child's failures are printed here and never reach the parent's record.
      std::fflush(stdout);
      // HasFailure sees only the failures recorded in this child, which are turned into its exit
      // code.
      std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
   }
   int status = 0;
   // ASSERT_ macros return from this function on failure, so no status is read from a failed wait.
   ASSERT_EQ(child, ::waitpid(child, &status, 0));
   ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended with status " << status;
   if (WEXITSTATUS(status) == kUnreachable)
      GTEST_SKIP() << "the scratch folder " << folder << " is out of reach of user 65534";
   EXPECT_EQ(0, WEXITSTATUS(status)) << "the checks failed as user 65534 (their failures are printed above)";
}

std::string runningProgramPath()
{
   // The link /proc/self/exe holds the absolute path of the running executable.
   return boost::filesystem::read_symlink("/proc/self/exe").string();
}

bool runningUnderWine()
{
   return false;
}

SettingsFolders settingsFoldersBelow(const std::string& root)
{
   // Root "/tmp/t" sets XDG_CONFIG_HOME to "/tmp/t/user" and XDG_CONFIG_DIRS to
   // "/tmp/t/machine:/etc/xdg". Both stay in the environment until something restores it.
   const SettingsFolders folders{root + "/user", root + "/machine"};
   ::setenv("XDG_CONFIG_HOME", folders.user.c_str(), 1);
   ::setenv("XDG_CONFIG_DIRS", (folders.machine + ":/etc/xdg").c_str(), 1);
   return folders;
}

bool settingsFoldersMovable()
{
   return true;
}

std::string shellLine(const std::string& command)
{
   // sh takes the command line as it is.
   return command;
}

std::wstring shortPathOf(const std::wstring& /*path*/)
{
   // There are no short names here, so the answer is always empty.
   return std::wstring();
}

StandardStreamsRedirected::StandardStreamsRedirected(int target) : savedOut_(::dup(1)), savedErr_(::dup(2))
{
   // Buffered output goes to the old destinations before both descriptors are pointed at target.
   // target stays the caller's to close.
   std::fflush(stdout);
   std::fflush(stderr);
   ::dup2(target, 1);
   ::dup2(target, 2);
}

StandardStreamsRedirected::~StandardStreamsRedirected()
{
   // The flush sends output written in scope to target before the saved descriptors come back and
   // are closed.
   std::fflush(stdout);
   std::fflush(stderr);
   ::dup2(savedOut_, 1);
   ::dup2(savedErr_, 2);
   ::close(savedOut_);
   ::close(savedErr_);
}

std::optional<std::string> storedVariable(const std::string& name)
{
   const char* value = ::getenv(name.c_str());
   // An unset variable gives nullopt, while one set to "" gives an empty string.
   return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

bool systemResolvesLocalhost()
{
   addrinfo* found = nullptr;
   // found is freed only when getaddrinfo filled it in.
   const bool resolves = ::getaddrinfo("localhost", nullptr, nullptr, &found) == 0;
   if (found != nullptr)
      ::freeaddrinfo(found);
   return resolves;
}

// fd_ is the writing end and controller_ the reading end, both -1 when the system gives no
// pseudo-terminal.
Terminal::Terminal() : fd_(openPseudoTerminal(&controller_))
{
   if (fd_ < 0)
      whyNot_ = "the system gives no pseudo-terminal here (no /dev/pts)";
}

Terminal::~Terminal()
{
   if (fd_ >= 0)
      ::close(fd_);
   if (controller_ >= 0)
      ::close(controller_);
}

UnreadableFile::UnreadableFile(const std::string& /*folder*/)
{
   // A one-byte read at the start of the file is expected to fail; only when it does is this file
   // used as the unreadable path.
   const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
   char byte;
   if (fd >= 0 && ::read(fd, &byte, 1) < 0)
      path_ = "/proc/self/mem";
   else
      whyNot_ = "the process's memory file does not fail to read here";
   if (fd >= 0)
      ::close(fd);
}

UnreadableFile::~UnreadableFile() = default;

// One past the largest id the kernel gives.
std::uint32_t unusedProcessId()
{
   // This value is kept when the file cannot be read.
   unsigned long maxPid = 4194304;
   std::ifstream("/proc/sys/kernel/pid_max") >> maxPid;
   // A pid_max of 32768 gives 32769.
   return static_cast<std::uint32_t>(maxPid + 1);
}

bool variableNamesMatchInAnyCase()
{
   // Linux variable names are case-sensitive: PATH and Path are two variables.
   return false;
}

bool workingDirectoryRemovable()
{
   // Linux lets a process remove the folder it is working in.
   return true;
}

std::string workingDrive()
{
   // Linux paths have no drive letters, so the answer is always empty.
   return std::string();
}

} // namespace velorin::core::testing
