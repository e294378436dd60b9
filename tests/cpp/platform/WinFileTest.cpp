// WinFileTest.cpp: CreateFileW's share modes (in this process and against another),
// its errors and creation rules, the attribute, copy, move, replacement and deletion
// calls, and the read-only rule they share.
#include <platform/Win32Api.hpp>
#include <platform/TestHooks.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "ScratchFolder.hpp"
#include "support/TestPlatform.hpp"

// environ is handed to posix_spawn so the helper gets this process's current variables.
extern char** environ;

namespace {

using velorin::core::testing::kUnprivilegedUser;

// A Mode bundles a CreateFileW access, share mode and disposition. Its name is also the first
// argument given to the helper, so both processes open the same way.
struct Mode
{
   const char* name;
   DWORD access;
   DWORD share;
   DWORD disposition;
};

// A reader opens only an existing file and shares with readers. A writer creates or empties the
// file and shares with nobody. An appender creates the file if it is missing, keeps its content
// and shares with nobody.
const Mode kRead{"read", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
const Mode kWrite{"write", GENERIC_WRITE, 0, CREATE_ALWAYS};
const Mode kAppend{"append", FILE_APPEND_DATA, 0, OPEN_ALWAYS};

// expected is the last error of opening with second while first is held, or ERROR_SUCCESS when
// that open works.
struct ShareCase
{
   Mode first;
   Mode second;
   DWORD expected;
};

// While a writer holds the file nobody else gets in; readers share with readers only.
const ShareCase kShareMatrix[] = {
   {kWrite, kWrite, ERROR_SHARING_VIOLATION},   {kWrite, kRead, ERROR_SHARING_VIOLATION},
   {kWrite, kAppend, ERROR_SHARING_VIOLATION},  {kAppend, kAppend, ERROR_SHARING_VIOLATION},
   {kAppend, kRead, ERROR_SHARING_VIOLATION},   {kRead, kRead, ERROR_SUCCESS},
   {kRead, kWrite, ERROR_SHARING_VIOLATION},    {kRead, kAppend, ERROR_SHARING_VIOLATION},
};

// Decodes UTF-8, unlike a byte widening. The first call measures the length with its NUL, and the
// second fills a buffer of exactly that size.
std::wstring wide(const std::string& text)
{
   const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
   std::vector<wchar_t> buffer(static_cast<std::size_t>(size));
   ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, buffer.data(), size);
   return std::wstring(buffer.data());
}

class WinFileTest : public ::testing::Test
{
protected:
   // Every test starts with file.txt holding "content", written in binary so its length is exact.
   void SetUp() override { write("file.txt", "content"); }

   // Gives a plain string, so tests can append "\\", "/" or "//" to a path before it is widened.
   std::string native(const std::string& relative) const { return (root_ / relative).string(); }

   void write(const std::string& relative, const std::string& content) const
   {
      std::ofstream(native(relative), std::ios::binary) << content;
   }

   std::string read(const std::string& relative) const
   {
      std::ifstream stream(native(relative), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
   }

   // No security attributes, flags or template; the share mode alone decides what later opens may
   // do while this handle lives.
   HANDLE open(const std::string& relative, const Mode& mode) const
   {
      return ::CreateFileW(wide(native(relative)).c_str(), mode.access, mode.share, nullptr, mode.disposition, 0,
                           nullptr);
   }

   // Reduces an open to its last error and closes any handle at once, so a success leaves nothing
   // held for the next check.
   DWORD openError(const std::string& relative, const Mode& mode) const
   {
      HANDLE handle = open(relative, mode);
      if (handle == INVALID_HANDLE_VALUE)
         return ::GetLastError();
      ::CloseHandle(handle);
      return ERROR_SUCCESS;
   }

   const velorin::core::testing::ScratchFolder root_{"velorin-winfile-%%%%-%%%%"};
};

// argv[0] is the helper path from the SHARE_MODE_HELPER macro. The arguments are copied because
// posix_spawn takes non-const char pointers, and the copies live until the call returns. A failed
// spawn gives -1.
pid_t spawnHelper(const std::vector<std::string>& arguments, posix_spawn_file_actions_t* actions)
{
   std::vector<char*> argv;
   std::string helper = SHARE_MODE_HELPER;
   argv.push_back(helper.data());
   std::vector<std::string> copies = arguments;
   for (std::string& argument : copies)
      argv.push_back(argument.data());
   argv.push_back(nullptr);
   pid_t pid = -1;
   if (::posix_spawn(&pid, helper.c_str(), actions, nullptr, argv.data(), environ) != 0)
      return -1;
   return pid;
}

// The last error another process gets when it opens the file.
int openErrorInChild(const Mode& mode, const std::string& path)
{
   // The helper's exit status is compared with the expected last error. A failed spawn or a death
   // by signal gives -1, which no expected error equals.
   const pid_t pid = spawnHelper({mode.name, path, "try"}, nullptr);
   if (pid < 0)
      return -1;
   int status = 0;
   ::waitpid(pid, &status, 0);
   return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that holds the file open until it is told to let go or is killed.
class ChildHolder
{
public:
   // Both pipes are close-on-exec, so only the copies made by dup2 onto stdin and stdout reach the
   // child. The parent keeps the write end toward the child and one read end to hear back.
   ChildHolder(const Mode& mode, const std::string& path)
   {
      int toChild[2];
      int fromChild[2];
      // If a pipe cannot be made, nothing is spawned and opened_ stays false.
      if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
         return;
      posix_spawn_file_actions_t actions;
      ::posix_spawn_file_actions_init(&actions);
      ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
      ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
      pid_ = spawnHelper({mode.name, path, "hold"}, &actions);
      ::posix_spawn_file_actions_destroy(&actions);
      ::close(toChild[0]);
      ::close(fromChild[1]);
      toChild_ = toChild[1];
      char status = 0;
      // The read blocks until the helper answers. 'k' means it holds the file; any other byte, or
      // end of stream from a child that exited, leaves opened_ false.
      opened_ = ::read(fromChild[0], &status, 1) == 1 && status == 'k';
      ::close(fromChild[0]);
   }

   ~ChildHolder()
   {
      // Closing the write end tells the child to let go. Waiting after that ensures the file is
      // released before the next case opens it.
      if (toChild_ >= 0)
         ::close(toChild_);
      wait();
   }

   bool opened() const { return opened_; }

   // SIGKILL gives the child no chance to close anything, so the test shows that a dead holder's
   // share mode goes with it.
   void kill()
   {
      ::kill(pid_, SIGKILL);
      wait();
   }

private:
   void wait()
   {
      // Resetting pid_ to -1 lets kill and the destructor both call wait without waiting on the
      // same child twice.
      if (pid_ > 0)
         ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
   }

   pid_t pid_ = -1;
   int toChild_ = -1;
   bool opened_ = false;
};

std::string describe(const ShareCase& c)
{
   return std::string(c.first.name) + " then " + c.second.name;
}

TEST_F(WinFileTest, ShareMatrixInOneProcess)
{
   // Each case holds the first mode, tries the second, then tries again once the first handle is
   // closed. The refusal must therefore come from the held handle.
   for (const ShareCase& c : kShareMatrix)
   {
      HANDLE first = open("file.txt", c.first);
      ASSERT_NE(INVALID_HANDLE_VALUE, first) << describe(c);
      EXPECT_EQ(c.expected, openError("file.txt", c.second)) << describe(c);
      EXPECT_TRUE(::CloseHandle(first));
      EXPECT_EQ(ERROR_SUCCESS, openError("file.txt", c.second)) << "released: " << describe(c);
   }
}

TEST_F(WinFileTest, ShareMatrixAgainstAnotherProcess)
{
   for (const ShareCase& c : kShareMatrix)
   {
      HANDLE first = open("file.txt", c.first);
      ASSERT_NE(INVALID_HANDLE_VALUE, first) << describe(c);
      // The cases run in both directions: the child tries while this process holds, and then the
      // child holds while this process tries.
      EXPECT_EQ(static_cast<int>(c.expected), openErrorInChild(c.second, native("file.txt"))) << describe(c);
      ::CloseHandle(first);

      // holder's destructor at the end of each pass closes the pipe and waits, so the next case
      // finds the file free.
      ChildHolder holder(c.first, native("file.txt"));
      ASSERT_TRUE(holder.opened()) << describe(c);
      EXPECT_EQ(c.expected, openError("file.txt", c.second)) << "held by the child: " << describe(c);
   }
}

TEST_F(WinFileTest, SharingEndsWhenTheHoldingProcessDies)
{
   ChildHolder holder(kWrite, native("file.txt"));
   ASSERT_TRUE(holder.opened());
   EXPECT_EQ(ERROR_SHARING_VIOLATION, openError("file.txt", kRead));
   holder.kill();
   EXPECT_EQ(ERROR_SUCCESS, openError("file.txt", kRead));
}

TEST_F(WinFileTest, RefusedTruncationLeavesTheFileWhole)
{
   HANDLE reader = open("file.txt", kRead);
   ASSERT_NE(INVALID_HANDLE_VALUE, reader);
   // The writer's CREATE_ALWAYS is refused before any truncation, so the reader's file keeps its
   // content.
   EXPECT_EQ(ERROR_SHARING_VIOLATION, openError("file.txt", kWrite));
   EXPECT_EQ("content", read("file.txt"));
   ::CloseHandle(reader);
}

TEST_F(WinFileTest, OpenErrors)
{
   boost::filesystem::create_directory(root_ / "folder");
   struct Case
   {
      std::string path;
      Mode mode;
      DWORD expected;
   };
   // A missing file is ERROR_FILE_NOT_FOUND. A missing folder on the way is ERROR_PATH_NOT_FOUND
   // in every mode, and so is a path that goes below a file. A folder cannot be opened as a file
   // in any mode.
   const Case cases[] = {
      {"missing.txt", kRead, ERROR_FILE_NOT_FOUND},
      {"missing/file.txt", kRead, ERROR_PATH_NOT_FOUND},
      {"missing/file.txt", kWrite, ERROR_PATH_NOT_FOUND},
      {"missing/file.txt", kAppend, ERROR_PATH_NOT_FOUND},
      {"file.txt/below", kRead, ERROR_PATH_NOT_FOUND},
      {"folder", kRead, ERROR_ACCESS_DENIED},
      {"folder", kWrite, ERROR_ACCESS_DENIED},
      {"folder", kAppend, ERROR_ACCESS_DENIED},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.expected, openError(c.path, c.mode)) << c.path << " " << c.mode.name;

   // An empty name counts as a missing path.
   EXPECT_EQ(INVALID_HANDLE_VALUE, ::CreateFileW(L"", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
   EXPECT_EQ(ERROR_PATH_NOT_FOUND, ::GetLastError());
   // Zero access with no sharing is refused as a parameter error even though the file exists.
   EXPECT_EQ(INVALID_HANDLE_VALUE, ::CreateFileW(wide(native("file.txt")).c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
   EXPECT_EQ(ERROR_INVALID_PARAMETER, ::GetLastError());
   // None of the failed creations made the missing folder.
   EXPECT_FALSE(boost::filesystem::exists(root_ / "missing"));
}

// A FIFO would hold an opener until its other end came, and a socket or a device is no
// file either: each is refused at once, in every mode, and left as it was.
TEST_F(WinFileTest, EntriesThatAreNotFilesAreRefusedWithoutWaiting)
{
   ASSERT_EQ(0, ::mkfifo(native("fifo").c_str(), 0600));
   const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_un address = {};
   address.sun_family = AF_UNIX;
   // sun_path has a fixed size, so the path must fit with room for its NUL. The copy stops one
   // byte short, leaving the last byte zero from the initialiser.
   ASSERT_LT(native("socket").size(), sizeof(address.sun_path));
   native("socket").copy(address.sun_path, sizeof(address.sun_path) - 1);
   ASSERT_EQ(0, ::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)));
   // A link to /dev/null gives a device entry inside the scratch folder.
   boost::filesystem::create_symlink("/dev/null", root_ / "device");

   for (const char* entry : {"fifo", "socket", "device"})
   {
      for (const Mode& mode : {kRead, kWrite, kAppend})
      {
         DWORD error = ERROR_SUCCESS;
         // Each open runs under returnsPromptly, which must report true. Every kind of entry, in
         // every mode, gives ERROR_CANT_ACCESS_FILE.
         ASSERT_TRUE(velorin::core::testing::returnsPromptly(native("fifo"), [&] { error = openError(entry, mode); }))
            << entry << " " << mode.name;
         EXPECT_EQ(ERROR_CANT_ACCESS_FILE, error) << entry << " " << mode.name;
      }
   }
   ::close(server);

   const std::wstring fifo = wide(native("fifo"));
   const std::wstring file = wide(native("file.txt"));
   struct CopyCase
   {
      const char* name;
      std::wstring from;
      std::wstring to;
      BOOL failIfExists;
      DWORD expected;
   };
   // Copying from or onto a FIFO is refused like opening one. When the target must not exist,
   // though, the FIFO's mere presence is reported first, as ERROR_FILE_EXISTS.
   const CopyCase copies[] = {
      {"from a FIFO", fifo, wide(native("copy.txt")), TRUE, ERROR_CANT_ACCESS_FILE},
      {"onto a FIFO", file, fifo, FALSE, ERROR_CANT_ACCESS_FILE},
      {"onto a FIFO that must not exist", file, fifo, TRUE, ERROR_FILE_EXISTS},
   };
   for (const CopyCase& c : copies)
   {
      BOOL copied = TRUE;
      DWORD error = ERROR_SUCCESS;
      ASSERT_TRUE(velorin::core::testing::returnsPromptly(native("fifo"), [&] {
         copied = ::CopyFileW(c.from.c_str(), c.to.c_str(), c.failIfExists);
         error = ::GetLastError();
      })) << c.name;
      EXPECT_FALSE(copied) << c.name;
      EXPECT_EQ(c.expected, error) << c.name;
   }
   // No copy was made, the FIFO is still a FIFO, and the source file is unchanged.
   EXPECT_FALSE(boost::filesystem::exists(root_ / "copy.txt"));
   EXPECT_EQ(boost::filesystem::fifo_file, boost::filesystem::symlink_status(root_ / "fifo").type());
   EXPECT_EQ("content", read("file.txt"));
}

// Running out of descriptors is Windows' "cannot open the file"; a looping link is a
// name that cannot be resolved.
TEST_F(WinFileTest, OpenErrorsThatLinuxNamesAlike)
{
   // A link that names itself loops, which reading and appending both report as
   // ERROR_CANT_RESOLVE_FILENAME.
   boost::filesystem::create_symlink(root_ / "loop", root_ / "loop");
   EXPECT_EQ(ERROR_CANT_RESOLVE_FILENAME, openError("loop", kRead));
   EXPECT_EQ(ERROR_CANT_RESOLVE_FILENAME, openError("loop", kAppend));

   DWORD exhausted = ERROR_SUCCESS;
   {
      velorin::core::testing::DescriptorsTaken taken;
      // The result is kept in exhausted and checked outside the block, where taken no longer
      // exists.
      exhausted = openError("file.txt", kRead);
   }
   EXPECT_EQ(ERROR_TOO_MANY_OPEN_FILES, exhausted);
}

TEST_F(WinFileTest, CreationDispositions)
{
   HANDLE handle = open("file.txt", kWrite);
   ASSERT_NE(INVALID_HANDLE_VALUE, handle);
   // CREATE_ALWAYS on an existing file succeeds but leaves ERROR_ALREADY_EXISTS, and it empties
   // the file.
   EXPECT_EQ(ERROR_ALREADY_EXISTS, ::GetLastError());
   ::CloseHandle(handle);
   EXPECT_EQ("", read("file.txt")) << "CREATE_ALWAYS empties an existing file";

   handle = open("new.txt", kAppend);
   ASSERT_NE(INVALID_HANDLE_VALUE, handle);
   // OPEN_ALWAYS on a new file leaves ERROR_SUCCESS and creates it.
   EXPECT_EQ(ERROR_SUCCESS, ::GetLastError());
   ::CloseHandle(handle);
   EXPECT_TRUE(boost::filesystem::is_regular_file(root_ / "new.txt"));

   // CREATE_NEW refuses new.txt now that the append open has created it.
   handle = ::CreateFileW(wide(native("new.txt")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
   EXPECT_EQ(INVALID_HANDLE_VALUE, handle);
   EXPECT_EQ(ERROR_FILE_EXISTS, ::GetLastError());

   // A link to a missing file leads to where the file is created.
   boost::filesystem::create_symlink(root_ / "target.txt", root_ / "dangling");
   // Writing or appending through the dangling link creates target.txt. The file is removed after
   // each mode so the next one starts without it. Reading through the link finds nothing.
   for (const Mode& mode : {kWrite, kAppend})
   {
      EXPECT_EQ(ERROR_SUCCESS, openError("dangling", mode)) << mode.name;
      EXPECT_TRUE(boost::filesystem::is_regular_file(root_ / "target.txt")) << mode.name;
      boost::filesystem::remove(root_ / "target.txt");
   }
   EXPECT_EQ(ERROR_FILE_NOT_FOUND, openError("dangling", kRead));
}

TEST_F(WinFileTest, AppendAccessWritesAtTheEnd)
{
   HANDLE handle = open("file.txt", kAppend);
   ASSERT_NE(INVALID_HANDLE_VALUE, handle);
   // The descriptor takes over the append handle. Seeking to the start makes no difference,
   // because append access writes at the end, which gives "contentabc".
   const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), 0);
   ASSERT_GE(fd, 0);
   ::lseek(fd, 0, SEEK_SET);
   ASSERT_EQ(3, ::write(fd, "abc", 3));
   ::close(fd);
   EXPECT_EQ("contentabc", read("file.txt"));
}

TEST_F(WinFileTest, DescriptorTakesOverTheHandle)
{
   HANDLE handle = open("file.txt", kWrite);
   ASSERT_NE(INVALID_HANDLE_VALUE, handle);
   const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), 0);
   ASSERT_GE(fd, 0);
   // Once the descriptor owns the handle, the handle value is invalid: closing it or wrapping it a
   // second time fails.
   EXPECT_FALSE(::CloseHandle(handle)) << "the handle is gone";
   EXPECT_EQ(ERROR_INVALID_HANDLE, ::GetLastError());
   EXPECT_EQ(-1, ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), 0));

   EXPECT_EQ(ERROR_SHARING_VIOLATION, openError("file.txt", kRead)) << "the descriptor keeps the share mode";
   ::close(fd);
   EXPECT_EQ(ERROR_SUCCESS, openError("file.txt", kRead));
}

TEST_F(WinFileTest, HandlesAreNeverReused)
{
   HANDLE first = open("file.txt", kRead);
   ASSERT_TRUE(::CloseHandle(first));
   HANDLE second = open("file.txt", kRead);
   // A closed handle's value is not handed out again, so a stale copy fails with
   // ERROR_INVALID_HANDLE instead of closing another file. Handle values are multiples of 4.
   EXPECT_NE(first, second);
   EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(second) % 4);
   EXPECT_FALSE(::CloseHandle(first));
   EXPECT_EQ(ERROR_INVALID_HANDLE, ::GetLastError());
   EXPECT_TRUE(::CloseHandle(second));
}

TEST_F(WinFileTest, Attributes)
{
   boost::filesystem::create_directory(root_ / "folder");
   boost::filesystem::create_directory_symlink(root_ / "folder", root_ / "folder-link");
   boost::filesystem::create_symlink(root_ / "file.txt", root_ / "file-link");
   write(".hidden", "h");
   write("readonly.txt", "r");
   ::chmod(native("readonly.txt").c_str(), 0444);

   // A trailing "/" or "\\." after a folder or its link still names that entry. A file link
   // reports REPARSE_POINT alone, and a folder link reports it with DIRECTORY. A leading dot reads
   // as hidden, and mode 0444 reads as read-only.
   const std::pair<const char*, DWORD> cases[] = {
      {"file.txt", FILE_ATTRIBUTE_NORMAL},
      {"folder", FILE_ATTRIBUTE_DIRECTORY},
      {"folder/", FILE_ATTRIBUTE_DIRECTORY},
      {"folder-link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"folder-link/", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"folder-link\\.", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"file.txt//", INVALID_FILE_ATTRIBUTES}, // a file named as a folder
      {"file-link", FILE_ATTRIBUTE_REPARSE_POINT},
      {".hidden", FILE_ATTRIBUTE_HIDDEN},
      {"readonly.txt", FILE_ATTRIBUTE_READONLY},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.second, ::GetFileAttributesW(wide(native(c.first)).c_str())) << c.first;

   EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, ::GetFileAttributesW(wide(root_.string() + "\\folder").c_str()))
      << "a backslash separates";
   // A missing last element is ERROR_FILE_NOT_FOUND, and a missing folder before it is
   // ERROR_PATH_NOT_FOUND.
   EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(wide(native("missing")).c_str()));
   EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::GetLastError());
   EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(wide(native("missing/x")).c_str()));
   EXPECT_EQ(ERROR_PATH_NOT_FOUND, ::GetLastError());
}

TEST_F(WinFileTest, CopyFile)
{
   ::chmod(native("file.txt").c_str(), 0640);
   // A fixed write time and mode 0640 are set first so the copy can be checked for both.
   boost::filesystem::last_write_time(root_ / "file.txt", 1400000000);
   ASSERT_TRUE(::CopyFileW(wide(native("file.txt")).c_str(), wide(native("copy.txt")).c_str(), TRUE));
   EXPECT_EQ("content", read("copy.txt"));
   EXPECT_EQ(1400000000, boost::filesystem::last_write_time(root_ / "copy.txt"));
   EXPECT_EQ(boost::filesystem::owner_read | boost::filesystem::owner_write | boost::filesystem::group_read,
             boost::filesystem::status(root_ / "copy.txt").permissions());

   write("copy.txt", "old");
   // With failIfExists TRUE an existing target stays untouched and the call gives
   // ERROR_FILE_EXISTS; with FALSE the target is overwritten.
   EXPECT_FALSE(::CopyFileW(wide(native("file.txt")).c_str(), wide(native("copy.txt")).c_str(), TRUE));
   EXPECT_EQ(ERROR_FILE_EXISTS, ::GetLastError());
   EXPECT_EQ("old", read("copy.txt"));
   EXPECT_TRUE(::CopyFileW(wide(native("file.txt")).c_str(), wide(native("copy.txt")).c_str(), FALSE));
   EXPECT_EQ("content", read("copy.txt"));

   // A source held by an appender, which shares with nobody, cannot be read for a copy, and no
   // target is left behind.
   HANDLE writer = open("file.txt", kAppend);
   EXPECT_FALSE(::CopyFileW(wide(native("file.txt")).c_str(), wide(native("other.txt")).c_str(), TRUE));
   EXPECT_EQ(ERROR_SHARING_VIOLATION, ::GetLastError());
   EXPECT_FALSE(boost::filesystem::exists(root_ / "other.txt"));
   ::CloseHandle(writer);

   EXPECT_FALSE(::CopyFileW(wide(native("missing")).c_str(), wide(native("other.txt")).c_str(), TRUE));
   EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::GetLastError());
   EXPECT_FALSE(::CopyFileW(wide(native("file.txt")).c_str(), wide(native("no/other.txt")).c_str(), TRUE));
   EXPECT_EQ(ERROR_PATH_NOT_FOUND, ::GetLastError());
}

TEST_F(WinFileTest, MoveFile)
{
   const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
   write("target.txt", "old");
   // Without MOVEFILE_REPLACE_EXISTING an existing target gives ERROR_ALREADY_EXISTS; with it the
   // source takes the name and its own name goes.
   EXPECT_FALSE(::MoveFileExW(wide(native("file.txt")).c_str(), wide(native("target.txt")).c_str(), 0));
   EXPECT_EQ(ERROR_ALREADY_EXISTS, ::GetLastError());
   ASSERT_TRUE(::MoveFileExW(wide(native("file.txt")).c_str(), wide(native("target.txt")).c_str(), replace));
   EXPECT_EQ("content", read("target.txt"));
   EXPECT_FALSE(boost::filesystem::exists(root_ / "file.txt"));

   boost::filesystem::create_directory(root_ / "folder");
   EXPECT_FALSE(::MoveFileExW(wide(native("target.txt")).c_str(), wide(native("folder")).c_str(), replace));
   EXPECT_EQ(ERROR_ACCESS_DENIED, ::GetLastError()) << "a folder is never replaced";
   EXPECT_FALSE(::MoveFileExW(wide(native("missing")).c_str(), wide(native("x")).c_str(), replace));
   EXPECT_EQ(ERROR_FILE_NOT_FOUND, ::GetLastError());
   EXPECT_FALSE(::MoveFileExW(wide(native("target.txt")).c_str(), wide(native("no/x")).c_str(), replace));
   EXPECT_EQ(ERROR_PATH_NOT_FOUND, ::GetLastError());
   // A folder can still be renamed to a free name with the same flags.
   EXPECT_TRUE(::MoveFileExW(wide(native("folder")).c_str(), wide(native("renamed")).c_str(), replace));
}

// A trailing separator names the entry itself, so a link moves and its folder stays.
TEST_F(WinFileTest, MoveFileActsOnTheLinkItself)
{
   boost::filesystem::create_directory(root_ / "folder");
   write("folder/inner.txt", "inner");
   boost::filesystem::create_directory_symlink(root_ / "folder", root_ / "link");
   // "link/" and "moved\\." both reduce to plain names, so the rename acts on the link entry, and
   // the folder it led to keeps its content.
   ASSERT_TRUE(::MoveFileExW(wide(native("link/")).c_str(), wide(native("moved\\.")).c_str(), 0));
   EXPECT_TRUE(boost::filesystem::is_symlink(root_ / "moved"));
   EXPECT_FALSE(boost::filesystem::exists(boost::filesystem::symlink_status(root_ / "link")));
   EXPECT_EQ("inner", read("folder/inner.txt"));
}

// Windows replaces a target that is another name of the same file, which leaves the
// file under the target's name only; POSIX rename would leave both names.
TEST_F(WinFileTest, MoveFileOntoAnotherNameOfTheSameFile)
{
   const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;
   boost::filesystem::create_hard_link(root_ / "file.txt", root_ / "hard.txt");
   // Without replacement, even another name of the same file counts as an existing target.
   EXPECT_FALSE(::MoveFileExW(wide(native("file.txt")).c_str(), wide(native("hard.txt")).c_str(), 0));
   EXPECT_EQ(ERROR_ALREADY_EXISTS, ::GetLastError());
   ASSERT_TRUE(::MoveFileExW(wide(native("file.txt")).c_str(), wide(native("hard.txt")).c_str(), replace));
   EXPECT_FALSE(boost::filesystem::exists(root_ / "file.txt"));
   EXPECT_EQ("content", read("hard.txt"));
   // A link count of 1 shows that file.txt's name was removed.
   EXPECT_EQ(1u, boost::filesystem::hard_link_count(root_ / "hard.txt"));

   // The same entry, however it is named, stays where it is.
   boost::filesystem::create_directory(root_ / "sub");
   boost::filesystem::create_directory_symlink(root_, root_ / "alias");
   // Each spelling reduces to hard.txt itself: directly, through "." or "..", or through the alias
   // link to the scratch folder. With or without replacement the move succeeds and the file stays.
   for (const char* same : {"hard.txt", "./hard.txt", "sub/../hard.txt", "alias/hard.txt"})
   {
      for (const DWORD flags : {DWORD(0), replace})
      {
         EXPECT_TRUE(::MoveFileExW(wide(native("hard.txt")).c_str(), wide(native(same)).c_str(), flags)) << same;
         EXPECT_EQ("content", read("hard.txt")) << same;
      }
   }
}

TEST_F(WinFileTest, MoveAcrossVolumes)
{
   struct stat tmp;
   struct stat shm;
   // A move can only cross volumes when /dev/shm is on a different device from the scratch folder;
   // otherwise the test is skipped.
   if (::stat(root_.c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
      GTEST_SKIP() << "no second volume";
   const boost::filesystem::path away = boost::filesystem::path("/dev/shm") /
                                        boost::filesystem::unique_path("velorin-winfile-%%%%-%%%%");
   const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED;

   EXPECT_FALSE(::MoveFileExW(wide(native("file.txt")).c_str(), wide(away.string()).c_str(), MOVEFILE_REPLACE_EXISTING));
   EXPECT_EQ(ERROR_NOT_SAME_DEVICE, ::GetLastError()) << "a file needs MOVEFILE_COPY_ALLOWED";
   ASSERT_TRUE(::MoveFileExW(wide(native("file.txt")).c_str(), wide(away.string()).c_str(), replace));
   EXPECT_FALSE(boost::filesystem::exists(root_ / "file.txt"));
   std::ifstream moved(away.string());
   EXPECT_EQ("content", std::string(std::istreambuf_iterator<char>(moved), std::istreambuf_iterator<char>()));
   boost::filesystem::remove(away);

   boost::filesystem::create_directory(root_ / "folder");
   // A folder is never carried across volumes: even with both flags it stays where it is, with
   // ERROR_NOT_SAME_DEVICE.
   EXPECT_FALSE(::MoveFileExW(wide(native("folder")).c_str(), wide(away.string()).c_str(), replace));
   EXPECT_EQ(ERROR_NOT_SAME_DEVICE, ::GetLastError());
   EXPECT_TRUE(boost::filesystem::is_directory(root_ / "folder"));

   // Only a file is carried by copying; a FIFO stays where it is.
   ASSERT_EQ(0, ::mkfifo(native("fifo").c_str(), 0600));
   BOOL fifoMoved = TRUE;
   DWORD error = ERROR_SUCCESS;
   // The FIFO move must return without blocking, and it is refused as ERROR_CANT_ACCESS_FILE with
   // nothing arriving at away.
   ASSERT_TRUE(velorin::core::testing::returnsPromptly(native("fifo"), [&] {
      fifoMoved = ::MoveFileExW(wide(native("fifo")).c_str(), wide(away.string()).c_str(), replace);
      error = ::GetLastError();
   }));
   EXPECT_FALSE(fifoMoved);
   EXPECT_EQ(ERROR_CANT_ACCESS_FILE, error);
   EXPECT_EQ(boost::filesystem::fifo_file, boost::filesystem::symlink_status(root_ / "fifo").type());
   EXPECT_FALSE(boost::filesystem::exists(away));
}

TEST_F(WinFileTest, ArmedFailures)
{
   // The armed error is returned by the next CreateFileW only, and the open after it succeeds.
   velorin::platform::failNext("CreateFileW", ERROR_SHARING_VIOLATION);
   EXPECT_EQ(ERROR_SHARING_VIOLATION, openError("file.txt", kRead));
   EXPECT_EQ(ERROR_SUCCESS, openError("file.txt", kRead));
}

// A failure armed for the caller's own text conversion must not be spent on the path
// that CreateFileW converts on its way.
TEST_F(WinFileTest, OpeningLeavesAnArmedConversionFailure)
{
   velorin::platform::failNext("WideCharToMultiByte", ERROR_INSUFFICIENT_BUFFER);
   EXPECT_EQ(ERROR_SUCCESS, openError("file.txt", kRead));
   // The armed failure is still waiting for this direct call, which returns 0 with the armed
   // error.
   EXPECT_EQ(0, ::WideCharToMultiByte(CP_UTF8, 0, L"x", -1, nullptr, 0, nullptr, nullptr));
   EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, ::GetLastError());
}

TEST_F(WinFileTest, FullPathsAreLexicalAndCountUtf16Units)
{
   const std::string here = boost::filesystem::current_path().string();
   struct Case
   {
      std::string path;
      std::string expected;
   };
   // Paths resolve by text alone. Relative ones join the working directory, backslashes become
   // slashes, a trailing separator stays, and ".." stops at "/". "/missing/link/.." shows that
   // nothing is looked up.
   const Case cases[] = {
      {"a/./b/../c", here + "/a/c"},
      {"/x/../../y", "/y"},
      {"/x\\y\\", "/x/y/"},
      {"/missing/link/..", "/missing"},
      // A drive and its separator are a root that ".." stays below.
      {"C:\\a\\.\\b\\..\\c\\", "C:/a/c/"},
      {"C:\\..\\x", "C:/x"},
      {"c:/x/../..", "c:/"},
      {"D:\\", "D:/"},
      // Without a separator the drive names its working directory, the process's own.
      {"C:", here + "/C:"},
      {"C:x/..", here},
   };
   for (const Case& c : cases)
   {
      wchar_t buffer[512];
      // length is the count without the NUL, which is exactly what utf8FromUtf16 converts.
      const DWORD length = ::GetFullPathNameW(wide(c.path).c_str(), 512, buffer, nullptr);
      EXPECT_EQ(velorin::platform::utf8FromUtf16(buffer, length), c.expected) << c.path;
   }

   // "/" and two units for U+1F600: three units, and the NUL.
   const std::wstring smiley = velorin::platform::utf16FromUtf8("/\xF0\x9F\x98\x80");
   wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
   // A buffer of 3 is short, so the call returns the 4 units it needs with the NUL and writes
   // nothing. A buffer of 4 receives the path and the call returns 3.
   EXPECT_EQ(::GetFullPathNameW(smiley.c_str(), 3, buffer, nullptr), 4u);
   EXPECT_EQ(buffer[0], L'#');
   EXPECT_EQ(::GetFullPathNameW(smiley.c_str(), 4, buffer, nullptr), 3u);
   EXPECT_EQ(std::wstring(buffer), smiley);

   // An empty name is refused as ERROR_INVALID_NAME.
   EXPECT_EQ(::GetFullPathNameW(L"", 512, buffer, nullptr), 0u);
   EXPECT_EQ(::GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(WinFileTest, LongPathsAreThePathsThemselves)
{
   // U+1F600 is two UTF-16 units: the sizes count units, not bytes or characters.
   write("\xF0\x9F\x98\x80.txt", "x");
   const std::wstring path = wide(native("\xF0\x9F\x98\x80.txt"));
   std::vector<wchar_t> buffer(path.size() + 1, L'#');
   const DWORD size = static_cast<DWORD>(buffer.size());
   // The buffer holds the path's length plus one unit. One unit short, the call returns that full
   // size and leaves the buffer untouched. At the full size it returns the length without the NUL,
   // and the path comes back unchanged.
   EXPECT_EQ(::GetLongPathNameW(path.c_str(), buffer.data(), size - 1), path.size() + 1);
   EXPECT_EQ(buffer[0], L'#');
   EXPECT_EQ(::GetLongPathNameW(path.c_str(), buffer.data(), size), path.size());
   EXPECT_EQ(std::wstring(buffer.data()), path);

   // A missing file and a missing folder are told apart as in the other calls.
   EXPECT_EQ(::GetLongPathNameW(wide(native("missing.txt")).c_str(), buffer.data(), size), 0u);
   EXPECT_EQ(::GetLastError(), ERROR_FILE_NOT_FOUND);
   EXPECT_EQ(::GetLongPathNameW(wide(native("missing/file.txt")).c_str(), buffer.data(), size), 0u);
   EXPECT_EQ(::GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A trailing separator asks for a folder. Folders and links take it as naming their
// own entry; a file, or a file yet to be made, is refused as Windows refuses it.
TEST_F(WinFileTest, ATrailingSeparatorAfterAFileIsRefused)
{
   boost::filesystem::create_directory(root_ / "dir");
   boost::filesystem::create_symlink(root_ / "file.txt", root_ / "link");
   struct Case
   {
      std::string path;
      DWORD attributes; // INVALID_FILE_ATTRIBUTES when refused
      DWORD attributesError;
      DWORD openError;
   };
   // The attributes call reports a file named with a trailing separator as a missing path, and the
   // open reports it as an invalid name, however many separators and through "..". A final "." is
   // dropped before the separator check, so "file.txt/." names the file. A folder with a separator
   // opens as ERROR_ACCESS_DENIED like any folder, and a file link with one opens.
   const Case cases[] = {
      {native("file.txt") + "\\", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME},
      {native("file.txt") + "/", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME},
      {native("file.txt") + "//", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME},
      {native("dir/../file.txt") + "\\", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME},
      {native("file.txt") + "/.", FILE_ATTRIBUTE_NORMAL, ERROR_SUCCESS, ERROR_SUCCESS}, // "." goes first
      {native("dir") + "\\", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS, ERROR_ACCESS_DENIED},
      {native("link") + "\\", FILE_ATTRIBUTE_REPARSE_POINT, ERROR_SUCCESS, ERROR_SUCCESS},
   };
   for (const Case& c : cases)
   {
      ::SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(::GetFileAttributesW(wide(c.path).c_str()), c.attributes) << c.path;
      // The last error is checked only on refusal, since a success need not change it.
      if (c.attributes == INVALID_FILE_ATTRIBUTES)
      {
         EXPECT_EQ(::GetLastError(), c.attributesError) << c.path;
      }

      HANDLE handle = ::CreateFileW(wide(c.path).c_str(), kRead.access, kRead.share, nullptr, kRead.disposition, 0,
                                    nullptr);
      EXPECT_EQ(handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS, c.openError) << c.path;
      if (handle != INVALID_HANDLE_VALUE)
         ::CloseHandle(handle);
   }

   // Nor is a file made by such a name.
   for (const Mode& mode : {kWrite, kAppend})
   {
      // Writing or appending through a name with a trailing separator is refused and creates
      // nothing.
      EXPECT_EQ(::CreateFileW(wide(native("new.txt") + "\\").c_str(), mode.access, mode.share, nullptr,
                              mode.disposition, 0, nullptr),
                INVALID_HANDLE_VALUE)
         << mode.name;
      EXPECT_EQ(::GetLastError(), ERROR_INVALID_NAME) << mode.name;
      EXPECT_FALSE(boost::filesystem::exists(root_ / "new.txt")) << mode.name;
   }
   EXPECT_EQ(read("file.txt"), "content");
}

TEST_F(WinFileTest, AttributesSetStayWithTheFile)
{
   const std::wstring file = wide(native("file.txt"));
   EXPECT_EQ(::GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_NORMAL);
   // SetFileAttributesW replaces the whole set: each read-back is exactly what was set, and
   // FILE_ATTRIBUTE_NORMAL clears the others.
   ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
   EXPECT_EQ(::GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_HIDDEN);

   ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
   EXPECT_EQ(::GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
   ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
   EXPECT_EQ(::GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_NORMAL);

   // Names are UTF-16 text.
   write("caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80.txt", "x");
   const std::wstring named = wide(native("caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80.txt"));
   // The name is decoded from UTF-8, so the attributes reach a file whose name holds a
   // supplementary character.
   ASSERT_TRUE(::SetFileAttributesW(named.c_str(), FILE_ATTRIBUTE_HIDDEN));
   EXPECT_EQ(::GetFileAttributesW(named.c_str()), FILE_ATTRIBUTE_HIDDEN);

   EXPECT_FALSE(::SetFileAttributesW(wide(native("missing.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
   EXPECT_EQ(::GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Windows writes, replaces and deletes no read-only entry, whoever asks: the rule holds
// for root, whom the permissions alone would let through. Reading and renaming the
// entry itself stay allowed, and once the attribute is gone it goes like any other.
TEST_F(WinFileTest, ReadOnlyEntriesAreNotWrittenReplacedOrDeleted)
{
   const std::wstring file = wide(native("file.txt"));
   const std::wstring other = wide(native("other.txt"));
   const std::wstring folder = wide(native("folder"));
   write("other.txt", "other");
   boost::filesystem::create_directory(root_ / "folder");
   // The folder gets the directory flag together with read-only, and the read-back confirms that
   // both were kept.
   ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
   ASSERT_TRUE(::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
   ASSERT_EQ(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, ::GetFileAttributesW(folder.c_str()));

   const auto opens = [&](const Mode& mode) {
      // mode is captured by value because one argument to opens is a temporary Mode. this is
      // captured by reference, for the member open.
      return [&, mode] {
         HANDLE handle = open("file.txt", mode);
         return handle != INVALID_HANDLE_VALUE && ::CloseHandle(handle);
      };
   };
   // The second entry opens an existing file to write without truncating it, and it is refused as
   // well.
   const std::pair<const char*, std::function<BOOL()>> refused[] = {
      {"opened to write", opens(kWrite)},
      {"opened to write as it is", opens({"write existing", GENERIC_WRITE, 0, OPEN_EXISTING})},
      {"opened to append", opens(kAppend)},
      {"copied onto", [&] { return ::CopyFileW(other.c_str(), file.c_str(), FALSE); }},
      {"moved onto", [&] { return ::MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING); }},
      {"replaced", [&] { return ::ReplaceFileW(file.c_str(), other.c_str(), nullptr, 0, nullptr, nullptr); }},
      {"deleted", [&] { return ::DeleteFileW(file.c_str()); }},
      {"folder removed", [&] { return ::RemoveDirectoryW(folder.c_str()); }},
   };
   for (const auto& c : refused)
   {
      ::SetLastError(ERROR_SUCCESS);
      // Every refused call gives ERROR_ACCESS_DENIED and leaves both files' content and the folder
      // as they were.
      EXPECT_FALSE(c.second()) << c.first;
      EXPECT_EQ(ERROR_ACCESS_DENIED, ::GetLastError()) << c.first;
      EXPECT_EQ("content", read("file.txt")) << c.first;
      EXPECT_EQ("other", read("other.txt")) << c.first;
      EXPECT_TRUE(boost::filesystem::is_directory(root_ / "folder")) << c.first;
   }

   EXPECT_EQ(ERROR_SUCCESS, openError("file.txt", kRead));
   const std::wstring renamed = wide(native("renamed.txt"));
   ASSERT_TRUE(::MoveFileExW(file.c_str(), renamed.c_str(), 0));
   // The read-only attribute moves with the rename.
   EXPECT_EQ(FILE_ATTRIBUTE_READONLY, ::GetFileAttributesW(renamed.c_str()));

   // Clearing the attribute is all it takes for the delete and the removal to succeed.
   ASSERT_TRUE(::SetFileAttributesW(renamed.c_str(), FILE_ATTRIBUTE_NORMAL));
   EXPECT_TRUE(::DeleteFileW(renamed.c_str()));
   ASSERT_TRUE(::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_DIRECTORY));
   EXPECT_TRUE(::RemoveDirectoryW(folder.c_str()));
   EXPECT_FALSE(boost::filesystem::exists(root_ / "renamed.txt"));
   EXPECT_FALSE(boost::filesystem::exists(root_ / "folder"));
   EXPECT_EQ("other", read("other.txt"));
}

// DeleteFileW takes files and links that do not lead to folders; RemoveDirectoryW empty
// folders and links that do, which Windows keeps as folder entries. A link goes alone.
TEST_F(WinFileTest, DeleteFileAndRemoveDirectory)
{
   boost::filesystem::create_directories(root_ / "full/inner");
   boost::filesystem::create_directory(root_ / "empty");
   boost::filesystem::create_directory_symlink(root_ / "full", root_ / "folder-link");
   boost::filesystem::create_symlink(root_ / "file.txt", root_ / "file-link");
   boost::filesystem::create_symlink(root_ / "missing", root_ / "dangling");

   struct Case
   {
      const char* call;
      std::string path;
      DWORD error; // ERROR_SUCCESS: the entry is gone
   };
   // The cases run in order on one folder. The failures come first, while every entry still
   // exists: DeleteFileW refuses folders and folder links, and RemoveDirectoryW refuses files and
   // file links with ERROR_DIRECTORY and a full folder with ERROR_DIR_NOT_EMPTY. Then the links,
   // the empty folder, inner and file.txt are removed.
   const Case cases[] = {
      {"DeleteFileW", "missing", ERROR_FILE_NOT_FOUND},
      {"DeleteFileW", "missing/x", ERROR_PATH_NOT_FOUND},
      {"DeleteFileW", "file.txt/", ERROR_INVALID_NAME},
      {"DeleteFileW", "full", ERROR_ACCESS_DENIED},
      {"DeleteFileW", "folder-link", ERROR_ACCESS_DENIED},
      {"RemoveDirectoryW", "missing", ERROR_FILE_NOT_FOUND},
      {"RemoveDirectoryW", "file.txt", ERROR_DIRECTORY},
      {"RemoveDirectoryW", "file-link", ERROR_DIRECTORY},
      {"RemoveDirectoryW", "full", ERROR_DIR_NOT_EMPTY},
      {"DeleteFileW", "file-link", ERROR_SUCCESS},
      {"DeleteFileW", "dangling", ERROR_SUCCESS},
      {"RemoveDirectoryW", "folder-link", ERROR_SUCCESS},
      {"RemoveDirectoryW", "empty/", ERROR_SUCCESS},
      {"RemoveDirectoryW", "full/inner", ERROR_SUCCESS},
      {"DeleteFileW", "file.txt", ERROR_SUCCESS},
   };
   for (const Case& c : cases)
   {
      const std::wstring path = wide(native(c.path));
      ::SetLastError(ERROR_INVALID_DATA);
      // ERROR_INVALID_DATA was planted just before, so the check below shows that each call set
      // its own last error, ERROR_SUCCESS included.
      const BOOL done = std::string(c.call) == "DeleteFileW" ? ::DeleteFileW(path.c_str())
                                                             : ::RemoveDirectoryW(path.c_str());
      EXPECT_EQ(c.error == ERROR_SUCCESS, done != FALSE) << c.call << " " << c.path;
      EXPECT_EQ(c.error, ::GetLastError()) << c.call << " " << c.path;
      // A trailing slash is stripped so symlink_status looks at the entry itself.
      const std::string entry = c.path.back() == '/' ? c.path.substr(0, c.path.size() - 1) : c.path;
      boost::system::error_code ec;
      const bool stays = boost::filesystem::symlink_status(native(entry), ec).type() != boost::filesystem::file_not_found;
      // An entry must remain after every failure except the not-found ones, where there was none,
      // and it must be gone after a success.
      EXPECT_EQ(c.error != ERROR_SUCCESS && c.error != ERROR_FILE_NOT_FOUND && c.error != ERROR_PATH_NOT_FOUND, stays)
         << c.call << " " << c.path;
   }
   EXPECT_TRUE(boost::filesystem::is_directory(root_ / "full")) << "the link went, not its folder";
}

// The replacement takes the replaced file's name with what the replaced file carried:
// its owner and group (given away only by root), its permissions and its attributes.
TEST_F(WinFileTest, ReplaceFileCarriesWhatTheReplacedFileCarried)
{
   const std::wstring replaced = wide(native("file.txt"));
   const std::wstring replacement = wide(native("new.txt"));
   // The two files get different modes so the result shows whose permissions the name ends up
   // with: 0640, from the replaced file.
   write("new.txt", "new");
   ::chmod(native("file.txt").c_str(), 0640);
   ::chmod(native("new.txt").c_str(), 0606);
   ASSERT_TRUE(::SetFileAttributesW(replaced.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
   // Root can make it another user's file, whom the replacement must be given to.
   if (::geteuid() == 0)
   {
      // As root, the replaced file is handed to kUnprivilegedUser, so the owner and group checks
      // compare against another account.
      ASSERT_EQ(0, ::chown(native("file.txt").c_str(), kUnprivilegedUser, kUnprivilegedUser));
   }
   struct stat old;
   // old is read after every change, so it holds the owner, group and inode that the result must
   // carry or differ from.
   ASSERT_EQ(0, ::stat(native("file.txt").c_str(), &old));

   ASSERT_TRUE(::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr));
   EXPECT_EQ("new", read("file.txt"));
   EXPECT_FALSE(boost::filesystem::exists(root_ / "new.txt"));
   struct stat now;
   ASSERT_EQ(0, ::stat(native("file.txt").c_str(), &now));
   EXPECT_EQ(0640u, now.st_mode & 07777);
   EXPECT_EQ(old.st_uid, now.st_uid);
   EXPECT_EQ(old.st_gid, now.st_gid);
   EXPECT_NE(old.st_ino, now.st_ino) << "the replacement's own file took the name";
   EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, ::GetFileAttributesW(replaced.c_str()));
}

TEST_F(WinFileTest, ReplaceFileErrors)
{
   boost::filesystem::create_directory(root_ / "folder");
   write("new.txt", "new");
   struct Case
   {
      const char* name;
      std::string replaced;
      std::string replacement;
      DWORD flags;
      bool backup;
      DWORD error;
   };
   // Each case must fail and leave both files unchanged. That covers missing names, a folder on
   // either side, a trailing separator, the flag its case calls write-through, and any backup
   // name.
   const Case cases[] = {
      {"missing replaced file", "missing", "new.txt", 0, false, ERROR_FILE_NOT_FOUND},
      {"missing folder of the replaced file", "missing/x", "new.txt", 0, false, ERROR_PATH_NOT_FOUND},
      {"missing replacement", "file.txt", "missing", 0, false, ERROR_FILE_NOT_FOUND},
      {"folder replaced", "folder", "new.txt", 0, false, ERROR_ACCESS_DENIED},
      {"folder as replacement", "file.txt", "folder", 0, false, ERROR_ACCESS_DENIED},
      {"file named as a folder", "file.txt/", "new.txt", 0, false, ERROR_INVALID_NAME},
      {"write-through asked for", "file.txt", "new.txt", 0x1, false, ERROR_INVALID_PARAMETER},
      {"backup asked for", "file.txt", "new.txt", 0, true, ERROR_INVALID_PARAMETER},
   };
   const std::wstring backup = wide(native("backup.txt"));
   for (const Case& c : cases)
   {
      ::SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(::ReplaceFileW(wide(native(c.replaced)).c_str(), wide(native(c.replacement)).c_str(),
                                  c.backup ? backup.c_str() : nullptr, c.flags, nullptr, nullptr))
         << c.name;
      EXPECT_EQ(c.error, ::GetLastError()) << c.name;
      EXPECT_EQ("content", read("file.txt")) << c.name;
      EXPECT_EQ("new", read("new.txt")) << c.name;
   }
}

// Only root gives a file away: for anyone else the owner cannot be carried, and the
// call fails with both files as they were, unless merge errors are to be ignored; then
// the replacement takes the name with what could be carried.
TEST_F(WinFileTest, ReplaceFileThatCannotCarryTheOwner)
{
   // Only root can give the folder to kUnprivilegedUser, so the test is skipped for anyone else.
   if (::geteuid() != 0)
      GTEST_SKIP() << "a file of another user is made by root only";
   boost::filesystem::create_directory(root_ / "shared");
   // The folder belongs to the unprivileged user, who can create new.txt in it; file.txt, written
   // before the switch, stays root's.
   ASSERT_EQ(0, ::chown(native("shared").c_str(), kUnprivilegedUser, kUnprivilegedUser));
   write("shared/file.txt", "old");
   ::chmod(native("shared/file.txt").c_str(), 0664);
   const std::wstring replaced = wide(native("shared/file.txt"));
   const std::wstring replacement = wide(native("shared/new.txt"));

   // Inside runAsUnprivilegedUser the calls run as kUnprivilegedUser, who cannot give new.txt to
   // root. The plain call fails and leaves both files. REPLACEFILE_IGNORE_MERGE_ERRORS lets the
   // name pass with the permissions while the new file keeps its own owner.
   velorin::core::testing::runAsUnprivilegedUser(root_.string(), [&] {
      write("shared/new.txt", "new");
      EXPECT_FALSE(::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr));
      EXPECT_EQ(ERROR_ACCESS_DENIED, ::GetLastError());
      EXPECT_EQ("old", read("shared/file.txt"));
      EXPECT_EQ("new", read("shared/new.txt"));

      EXPECT_TRUE(::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr));
      EXPECT_EQ("new", read("shared/file.txt"));
      EXPECT_FALSE(boost::filesystem::exists(root_ / "shared/new.txt"));
      struct stat now;
      ASSERT_EQ(0, ::stat(native("shared/file.txt").c_str(), &now));
      // The owner is the unprivileged user who made new.txt, not root, while the mode 0664 was
      // carried over.
      EXPECT_EQ(kUnprivilegedUser, now.st_uid);
      EXPECT_EQ(0664u, now.st_mode & 07777);
   });
}

} // namespace
