// FilePathQueries.cpp: the members that look at the file system without changing it:
// existence and kind, sizes and times, links and canonical paths, and the working
// directory.
#include <shared_core/FilePath.hpp>

#include <cstdint>
#include <ctime>

#include <boost/filesystem.hpp>

#include <platform/Win32Api.hpp>

#include <shared_core/Logger.hpp>

#include "PathSupport.hpp"

namespace velorin::core {
namespace detail {

namespace {

// Boost reports a missing path both as a status and as an error; it is only the status.
boost::filesystem::file_status followedStatus(const boost::filesystem::path& entry, boost::system::error_code& ec)
{
   const boost::filesystem::file_status status = boost::filesystem::status(entry, ec);
   // Clearing the error makes a missing path a plain answer, so callers see a not-found status
   // rather than a failed look, and nothing is logged for it.
   if (status.type() == boost::filesystem::file_not_found)
      ec.clear();
   return status;
}

// The look through the entry, for a reparse point only: any other entry is what it
// leads to, so its own status answers both.
bool lookThroughReparsePoint(EntryStatus& status, const boost::filesystem::path& entry, boost::system::error_code& ec)
{
   // A missing entry has nothing to lead to: the error symlink_status set for it is dropped, and
   // the followed status is the same not-found.
   if (status.own.type() == boost::filesystem::file_not_found)
   {
      ec.clear();
      status.followed = status.own;
      return true;
   }
   if (ec)
      return false;
   // Only a reparse point is looked at a second time. A link whose target is gone then reads as
   // present on its own and not-found through it.
   status.followed = status.isReparsePoint() ? followedStatus(entry, ec) : status.own;
   return !ec;
}

// pathOf names the entry in the error, made only for a failure.
template <typename PathOf>
void logFailedLook(const boost::system::error_code& ec, PathOf pathOf, const ErrorLocation& location)
{
   // Every failed look leaves the caller with false; only those refused for permission go
   // unlogged.
   const Error error = filesystemError(ec, pathOf(), location);
   if (!isEquivalent(error, boost::system::errc::permission_denied))
      log::logError(error, location);
}

// Anything that is not a regular file seen through its links, such as a folder or a missing entry,
// has size 0. A failed size read is 0 too, and it is logged unless either the mapped code or the
// raw one is ERROR_NOT_SUPPORTED.
template <typename PathOf>
std::uint64_t sizeIfRegular(const boost::filesystem::path& entry,
                            const boost::filesystem::file_status& followed,
                            PathOf pathOf,
                            const ErrorLocation& location)
{
   if (!boost::filesystem::is_regular_file(followed))
      return 0;
   boost::system::error_code ec;
   const std::uint64_t size = boost::filesystem::file_size(entry, ec);
   if (!ec)
      return size;
   const Error error = filesystemError(ec, pathOf(), location);
   if (error.getCode() != static_cast<int>(ERROR_NOT_SUPPORTED) && ec.value() != static_cast<int>(ERROR_NOT_SUPPORTED))
      log::logError(error);
   return 0;
}

} // namespace

bool isJunctionAttributes(DWORD attributes)
{
   // INVALID_FILE_ATTRIBUTES has every bit set and would pass both flag tests, so a failed
   // attribute read is ruled out first.
   return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The entry's own status, with links not followed, fills status.own, and its followed status fills
// status.followed. A failure returns false after logFailedLook.
bool lookAt(const FilePath& path, const boost::filesystem::path& entry, EntryStatus& status, const ErrorLocation& location)
{
   boost::system::error_code ec;
   status.own = boost::filesystem::symlink_status(entry, ec);
   if (lookThroughReparsePoint(status, entry, ec))
      return true;
   logFailedLook(ec, [&] { return path; }, location);
   return false;
}

bool lookAt(const boost::filesystem::directory_entry& entry, EntryStatus& status, const ErrorLocation& location)
{
   // The listing's own status of the entry, which the walk then reuses to decide
   // whether to descend.
   boost::system::error_code ec;
   status.own = entry.symlink_status(ec);
   if (lookThroughReparsePoint(status, entry.path(), ec))
      return true;
   // The entry's FilePath is built only when a failure is logged.
   logFailedLook(ec, [&] { return pathOfEntry(entry); }, location);
   return false;
}

// Links are followed. A missing path counts as a successful look with a not-found status, so
// exists and isRegularFile give false without a log.
bool lookThrough(const FilePath& path,
                 const boost::filesystem::path& entry,
                 boost::filesystem::file_status& status,
                 const ErrorLocation& location)
{
   boost::system::error_code ec;
   status = followedStatus(entry, ec);
   if (!ec)
      return true;
   logFailedLook(ec, [&] { return path; }, location);
   return false;
}

FilePath pathOfEntry(const boost::filesystem::directory_entry& entry)
{
   return FilePath(platform::wideFromBoostPath(entry.path()));
}

// Both overloads share sizeIfRegular and differ only in how the path named in a logged error is
// made.
std::uint64_t regularFileSize(const FilePath& path,
                              const boost::filesystem::path& entry,
                              const boost::filesystem::file_status& followed,
                              const ErrorLocation& location)
{
   return sizeIfRegular(entry, followed, [&] { return path; }, location);
}

std::uint64_t regularFileSize(const boost::filesystem::directory_entry& entry,
                              const boost::filesystem::file_status& followed,
                              const ErrorLocation& location)
{
   return sizeIfRegular(entry.path(), followed, [&] { return pathOfEntry(entry); }, location);
}

} // namespace detail

using namespace detail;

// An empty path is false without touching the file system. A failed look is false too, and it is
// logged unless permission was refused.
bool FilePath::exists() const
{
   boost::filesystem::file_status status;
   return !isEmpty() && lookThrough(*this, fsPath(*this), status, ERROR_LOCATION) &&
          boost::filesystem::exists(status);
}

// Unlike the member, this form logs every failed look, permission refusals included.
bool FilePath::exists(const std::string& path)
{
   const FilePath filePath(path);
   if (filePath.isEmpty())
      return false;
   boost::system::error_code ec;
   const boost::filesystem::file_status status = followedStatus(fsPath(filePath), ec);
   if (ec)
   {
      log::logError(filesystemError(ec, filePath, ERROR_LOCATION), ERROR_LOCATION);
      return false;
   }
   return boost::filesystem::exists(status);
}

std::string FilePath::getCanonicalPath() const
{
   if (isEmpty())
      return std::string();
   try
   {
      // An absolute path needs no working directory to complete it.
      const boost::filesystem::path path = fsPath(*this);
      // A relative path is resolved against the working directory. When that directory cannot be
      // read, current_path throws, and the catch below handles it as it handles a failed
      // canonical.
      const boost::filesystem::path base = path.is_absolute() ? path : boost::filesystem::current_path();
      return toGenericUtf8(platform::wideFromBoostPath(boost::filesystem::canonical(path, base)));
   }
   catch (const boost::filesystem::filesystem_error& e)
   {
      const Error error = filesystemError(e.code(), ERROR_LOCATION);
      // The exception is thrown again with its first path kept and its code replaced by that of
      // the Error that filesystemError builds, in platform::systemCategory().
      throw boost::filesystem::filesystem_error(
         "getCanonicalPath", e.path1(), boost::system::error_code(error.getCode(), platform::systemCategory()));
   }
}

// Empty and missing paths give 0, and so does any failed read.
std::int64_t FilePath::getLastWriteTime() const
{
   if (isEmpty())
      return 0;
   boost::system::error_code ec;
   const std::time_t time = boost::filesystem::last_write_time(fsPath(*this), ec);
   if (!ec)
      return static_cast<std::int64_t>(time);
   // Only a failed read asks whether the path is there; a missing one is 0, and its
   // look is logged as exists logs it.
   if (exists())
      log::logError(filesystemError(ec, *this, ERROR_LOCATION), ERROR_LOCATION);
   return 0;
}

std::uint64_t FilePath::getSize() const
{
   if (isEmpty())
      return 0;
   const boost::filesystem::path entry = fsPath(*this);
   boost::filesystem::file_status status;
   if (!lookThrough(*this, entry, status, ERROR_LOCATION))
      return 0;
   return regularFileSize(*this, entry, status, ERROR_LOCATION);
}

bool FilePath::isDirectory() const
{
   EntryStatus status;
   // The Win32 text is passed as a callable, so it is built only if isFolder calls it.
   return !isEmpty() && lookAt(*this, fsPath(*this), status, ERROR_LOCATION) &&
          isFolder(status, [this] { return win32Text(*this); });
}

bool FilePath::isEquivalentTo(const FilePath& other) const
{
   // Both paths must exist, so a missing one answers false before equivalent is asked.
   if (!exists() || !other.exists())
      return false;
   boost::system::error_code ec;
   const bool equivalent = boost::filesystem::equivalent(fsPath(*this), fsPath(other), ec);
   if (ec)
   {
      Error error = filesystemError(ec, *this, ERROR_LOCATION);
      error.addProperty("equivalent-to", other);
      log::logError(error, ERROR_LOCATION);
      return false;
   }
   return equivalent;
}

bool FilePath::isJunction() const
{
   // exists follows the junction, so a junction whose target is gone answers false.
   return exists() && isJunctionAttributes(::GetFileAttributesW(win32Text(*this).c_str()));
}

bool FilePath::isRegularFile() const
{
   boost::filesystem::file_status status;
   // Links are followed, so a link to a regular file counts as one.
   return !isEmpty() && lookThrough(*this, fsPath(*this), status, ERROR_LOCATION) &&
          boost::filesystem::is_regular_file(status);
}

bool FilePath::isSymlink() const
{
   EntryStatus status;
   // is_symlink reads the entry's own status, so the answer does not depend on the link's target.
   return !isEmpty() && lookAt(*this, fsPath(*this), status, ERROR_LOCATION) && status.exists() &&
          boost::filesystem::is_symlink(status.own);
}

Error FilePath::makeCurrentPath(bool autoCreate) const
{
   if (autoCreate)
   {
      // A failure to create the folder returns before the working directory is touched.
      Error error = ensureDirectory();
      if (error)
         return error;
   }
   boost::system::error_code ec;
   boost::filesystem::current_path(fsPath(*this), ec);
   // The native error is mapped with the rule for setting the current directory before it becomes
   // the Error.
   if (ec)
      return filesystemError(ec, *this, ERROR_LOCATION, platform::win32ErrorFromNativeForSetCurrentDirectory);
   return Success();
}

Error FilePath::makeCurrentPath(const std::string& path)
{
   return FilePath(path).makeCurrentPath(false);
}

FilePath FilePath::resolveSymlink() const
{
   if (!isSymlink())
      return *this;
   boost::system::error_code ec;
   const boost::filesystem::path target = boost::filesystem::read_symlink(fsPath(*this), ec);
   if (ec)
   {
      log::logError(filesystemError(ec, *this, ERROR_LOCATION), ERROR_LOCATION);
      return *this;
   }
   // The target is returned as the link stores it, not completed against the link's folder, so a
   // relative target stays relative.
   return fromComputedPath(platform::wideFromBoostPath(target));
}

void FilePath::setLastWriteTime(std::int64_t time) const
{
   // A missing path is left alone without a log. A failed write is only logged, since the member
   // returns nothing.
   if (!exists())
      return;
   boost::system::error_code ec;
   boost::filesystem::last_write_time(fsPath(*this), static_cast<std::time_t>(time), ec);
   if (ec)
      log::logError(filesystemError(ec, *this, ERROR_LOCATION), ERROR_LOCATION);
}

} // namespace velorin::core
