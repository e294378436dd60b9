// WinClipboard.cpp: the clipboard's ownership through an open-file-description lock.
#include <platform/win32/WinClipboard.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <platform/win32/WinMetafile.hpp>

#include "EnvironmentAccess.hpp"
#include "FailureHook.hpp"

namespace {

using velorin::platform::failWith;

// Process-wide state whose mutex guards both fields. Contents live in this process only, survive a
// close and reopen, and are cleared only by EmptyClipboard. The lock file decides which process
// may hold the clipboard open.
struct Clipboard
{
   std::mutex mutex;
   int lockFd = -1; // holds the lock while this process has the clipboard open
   // One entry per format, kept in the order each was first set. Each entry owns the data object
   // taken out of the handle table.
   std::vector<std::pair<UINT, std::unique_ptr<velorin::platform::HandleObject>>> contents;
};

Clipboard& clipboard()
{
   static Clipboard* instance = new Clipboard(); // outlives every static destructor
   return *instance;
}

// Tells a test build what the clipboard now holds.
void reportContents(const Clipboard& board)
{
   std::vector<std::uint32_t> formats;
   for (const auto& entry : board.contents)
      formats.push_back(entry.first);
   velorin::platform::reportClipboardFormats(formats);
}

std::string lockFilePath()
{
   // The lock is per user: it lives in the runtime folder when that is set, else in /tmp named by
   // user id. For uid 1000 that gives /tmp/velorin-clipboard-1000.lock.
   const std::string runtime = velorin::platform::absolutePathVariable("XDG_RUNTIME_DIR");
   if (!runtime.empty())
      return runtime + "/velorin-clipboard.lock";
   return "/tmp/velorin-clipboard-" + std::to_string(::getuid()) + ".lock";
}

} // namespace

BOOL CloseClipboard()
{
   if (velorin::platform::consumeArmedFailure("CloseClipboard"))
      return FALSE;
   Clipboard& board = clipboard();
   std::lock_guard<std::mutex> lock(board.mutex);
   if (board.lockFd < 0)
      return failWith(ERROR_CLIPBOARD_NOT_OPEN);
   ::close(board.lockFd); // releases the lock
   // A value of -1 marks the clipboard closed, so a second CloseClipboard fails with
   // ERROR_CLIPBOARD_NOT_OPEN.
   board.lockFd = -1;
   return TRUE;
}

BOOL EmptyClipboard()
{
   if (velorin::platform::consumeArmedFailure("EmptyClipboard"))
      return FALSE;
   Clipboard& board = clipboard();
   std::lock_guard<std::mutex> lock(board.mutex);
   if (board.lockFd < 0)
      return failWith(ERROR_CLIPBOARD_NOT_OPEN);
   board.contents.clear();
   reportContents(board);
   return TRUE;
}

BOOL OpenClipboard(HWND newOwner)
{
   (void)newOwner;
   if (velorin::platform::consumeArmedFailure("OpenClipboard"))
      return FALSE;
   Clipboard& board = clipboard();
   std::lock_guard<std::mutex> lock(board.mutex);
   // The process holds the lock at most once, so a second OpenClipboard before CloseClipboard
   // fails with ERROR_ACCESS_DENIED.
   if (board.lockFd >= 0)
      return failWith(ERROR_ACCESS_DENIED);

   // Close-on-exec keeps child processes from inheriting the descriptor, which would keep the lock
   // alive after this process closes its copy.
   const int fd = ::open(lockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
   if (fd < 0)
      return failWith(velorin::platform::win32ErrorFromErrno(errno));
   // Zeroed l_start and l_len lock the whole file. An OFD lock belongs to this open file
   // description, and F_OFD_SETLK fails at once instead of waiting.
   struct flock whole{};
   whole.l_type = F_WRLCK;
   whole.l_whence = SEEK_SET;
   if (::fcntl(fd, F_OFD_SETLK, &whole) != 0)
   {
      const int error = errno;
      ::close(fd);
      // Another holder shows up as EAGAIN or EACCES and is reported as ERROR_ACCESS_DENIED.
      return failWith(error == EAGAIN || error == EACCES ? ERROR_ACCESS_DENIED
                                                     : velorin::platform::win32ErrorFromErrno(error));
   }
   board.lockFd = fd;
   return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
   if (velorin::platform::consumeArmedFailure("SetClipboardData"))
      return nullptr;
   Clipboard& board = clipboard();
   std::lock_guard<std::mutex> lock(board.mutex);
   if (board.lockFd < 0)
   {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
   }
   if (format != CF_ENHMETAFILE)
   {
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
   }
   // On success the handle leaves the table and the clipboard owns its data. The same handle value
   // is still returned.
   std::unique_ptr<velorin::platform::MetafileObject> data =
      velorin::platform::takeHandle<velorin::platform::MetafileObject>(memory);
   if (!data)
   {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
   }
   for (auto& entry : board.contents)
   {
      // A format set a second time has its data replaced in place and keeps its position in
      // contents.
      if (entry.first == format)
      {
         entry.second = std::move(data);
         return memory;
      }
   }
   board.contents.emplace_back(format, std::move(data));
   reportContents(board);
   return memory;
}
