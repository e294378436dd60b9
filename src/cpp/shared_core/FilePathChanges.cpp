// FilePathChanges.cpp: creating, copying and removing files and folders, and fresh names.
#include <shared_core/FilePath.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>

#include <platform/Win32Api.hpp>

#include "PathSupport.hpp"

namespace velorin::core {

using namespace detail;

namespace {

constexpr const char* kUniqueNameModel = "%%%%-%%%%-%%%%-%%%%";

// An entry that is not there, or no longer, needs no removal.
bool isGone(DWORD code)
{
   return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// A folder whose entries are removed before it; a link, to a folder or not, goes alone.
bool isFolderToEmpty(DWORD attributes)
{
   return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Windows deletes no read-only entry: its attribute is taken away for the removal, and
// given back if the entry stays.
class ReadOnlyLifted
{
public:
   ReadOnlyLifted(std::wstring text, DWORD attributes) : text_(std::move(text)), attributes_(attributes)
   {
      if ((attributes_ & FILE_ATTRIBUTE_READONLY) == 0)
         return;
      const DWORD writable = attributes_ & ~FILE_ATTRIBUTE_READONLY;
      lifted_ = ::SetFileAttributesW(text_.c_str(), writable == 0 ? FILE_ATTRIBUTE_NORMAL : writable) != FALSE;
   }
   ReadOnlyLifted(const ReadOnlyLifted&) = delete;
   ReadOnlyLifted& operator=(const ReadOnlyLifted&) = delete;
   ~ReadOnlyLifted()
   {
      // The removal's own failure is what the caller hears.
      if (lifted_)
         ::SetFileAttributesW(text_.c_str(), attributes_);
   }

   const std::wstring& text() const { return text_; }
   void removed() { lifted_ = false; }

private:
   const std::wstring text_;
   const DWORD attributes_;
   bool lifted_ = false;
};

// Removes an entry that is not a folder to empty: a file, or a link, which Windows
// removes as a folder when it leads to one. ERROR_SUCCESS once it is gone.
DWORD removeEntry(const std::wstring& text, DWORD attributes)
{
   ReadOnlyLifted entry(text, attributes);
   const bool folderEntry = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
   if (!(folderEntry ? ::RemoveDirectoryW(text.c_str()) : ::DeleteFileW(text.c_str())))
   {
      const DWORD code = ::GetLastError();
      return isGone(code) ? ERROR_SUCCESS : code;
   }
   entry.removed();
   return ERROR_SUCCESS;
}

// A folder being emptied, with the entries it held when it was listed that are still to go.
struct FolderBeingEmptied
{
   FolderBeingEmptied(std::wstring text, DWORD attributes) : folder(std::move(text), attributes) {}

   ReadOnlyLifted folder;
   std::vector<boost::filesystem::path> entries;
};

// Removes the entry and, when it is a folder, everything below it, deepest first,
// through the calls that keep Windows' rules. Each folder is listed whole before
// anything in it goes, so that no listing stays open per level and nothing recurses,
// however deep the tree. The first failure ends the removal, and the folders left keep
// their attributes.
Error removeWithContents(const std::wstring& root, const ErrorLocation& location)
{
   std::vector<std::unique_ptr<FolderBeingEmptied>> folders;
   const auto list = [&](const std::wstring& text, DWORD attributes) -> Error {
      auto folder = std::make_unique<FolderBeingEmptied>(text, attributes);
      boost::system::error_code ec;
      boost::filesystem::directory_iterator it(platform::boostPathOfEntry(text), ec);
      for (const boost::filesystem::directory_iterator end; !ec && it != end; it.increment(ec))
         folder->entries.push_back(it->path());
      if (ec)
         return filesystemError(ec, location);
      folders.push_back(std::move(folder));
      return Success();
   };
   // Removes an entry, or lists it to be emptied first when it is a folder.
   const auto take = [&](const std::wstring& text) -> Error {
      const DWORD attributes = ::GetFileAttributesW(text.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES)
         return isGone(::GetLastError()) ? Success() : lastSystemError(location);
      if (isFolderToEmpty(attributes))
         return list(text, attributes);
      const DWORD code = removeEntry(text, attributes);
      return code == ERROR_SUCCESS ? Success() : systemError(static_cast<int>(code), location);
   };

   Error error = take(root);
   while (!error && !folders.empty())
   {
      FolderBeingEmptied& current = *folders.back();
      if (current.entries.empty())
      {
         if (!::RemoveDirectoryW(current.folder.text().c_str()) && !isGone(::GetLastError()))
            return lastSystemError(location);
         current.folder.removed();
         folders.pop_back();
         continue;
      }
      const boost::filesystem::path entry = std::move(current.entries.back());
      current.entries.pop_back();

      // Windows' calls read a backslash as a separator, so a name that holds one
      // (which only other systems allow) goes as it stands.
      if (platform::wideFromBoostPath(entry.filename()).find(L'\\') != std::wstring::npos)
      {
         boost::system::error_code ec;
         boost::filesystem::remove_all(entry, ec);
         if (ec)
            error = filesystemError(ec, location);
         continue;
      }
      error = take(platform::wideFromBoostPath(entry));
   }
   return error;
}

} // namespace

Error FilePath::copy(const FilePath& targetPath) const
{
   if (::CopyFileW(win32Text(*this).c_str(), win32Text(targetPath).c_str(), TRUE))
      return Success();
   Error error = lastSystemError(ERROR_LOCATION);
   error.addProperty("path", *this);
   error.addProperty("target-path", targetPath);
   return error;
}

Error FilePath::createDirectory(const std::string& path) const
{
   std::wstring target(getAbsolutePathW());
   Error error;
   if (!path.empty())
      error = complete(path, target, ERROR_LOCATION);
   if (!error && !platform::isNameablePath(target))
      error = systemError(ERROR_INVALID_NAME, ERROR_LOCATION);

   if (!error)
   {
      try
      {
         boost::system::error_code ec;
         boost::filesystem::create_directories(fsPath(FilePath(target)), ec);
         if (ec)
            error = filesystemError(ec, ERROR_LOCATION, platform::win32ErrorFromNativeForCreateDirectory);
      }
      catch (const boost::filesystem::filesystem_error& e)
      {
         error = filesystemError(e.code(), ERROR_LOCATION, platform::win32ErrorFromNativeForCreateDirectory);
      }
   }
   if (error)
   {
      error.addProperty("path", *this);
      error.addProperty("target-dir", path);
   }
   return error;
}

Error FilePath::ensureDirectory() const
{
   if (exists())
      return Success();
   return createDirectory(std::string());
}

Error FilePath::ensureFile() const
{
   if (exists())
      return Success();
   // Opened to append, so that a file another caller created meanwhile is kept whole.
   std::shared_ptr<std::ostream> stream;
   Error error = openForWrite(stream, false);
   if (error)
      return error;
   stream->flush();
   stream.reset();
   return Success();
}

Error FilePath::remove() const
{
   Error error = removeWithContents(win32Text(*this), ERROR_LOCATION);
   if (error)
      error.addProperty("path", *this);
   return error;
}

Error FilePath::removeIfExists() const
{
   if (exists())
      return remove();
   return Success();
}

Error FilePath::resetDirectory() const
{
   Error error = removeIfExists();
   if (error)
      return error;
   return ensureDirectory();
}

Error FilePath::tempFilePath(const std::string& extension, FilePath& filePath)
{
   boost::system::error_code ec;
   const boost::filesystem::path folder = boost::filesystem::temp_directory_path(ec);
   if (ec)
      return filesystemError(ec, ERROR_LOCATION);
   return uniqueFilePath(toUtf8(platform::wideFromBoostPath(folder), false), extension, filePath);
}

Error FilePath::tempFilePath(FilePath& filePath)
{
   return tempFilePath(std::string(), filePath);
}

Error FilePath::uniqueFilePath(const std::string& basePath, const std::string& extension, FilePath& uniqueFilePath)
{
   boost::system::error_code ec;
   const boost::filesystem::path name = boost::filesystem::unique_path(kUniqueNameModel, ec);
   if (ec)
      return filesystemError(ec, ERROR_LOCATION);

   std::wstring completed;
   Error error =
      FilePath(basePath).complete(toUtf8(platform::wideFromBoostPath(name), false), completed, ERROR_LOCATION);
   if (error)
      return error;
   uniqueFilePath = FilePath(toGenericUtf8(completed) + extension);
   return Success();
}

Error FilePath::uniqueFilePath(const std::string& basePath, FilePath& uniqueFilePath)
{
   return FilePath::uniqueFilePath(basePath, std::string(), uniqueFilePath);
}

} // namespace velorin::core
