// FoldersAndPaths.cpp: the settings folders, the executable's path and paths relative
// to it, full and long paths, the command interpreter and the hidden attribute.
//
// The settings folders are shown and stored, never acted on here, so a failure to find
// them is logged and gives the empty path; the calls that return an Error log nothing.
#include <core/system/System.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <core/system/Environment.hpp>
#include <platform/Win32Api.hpp>
#include <shared_core/Logger.hpp>
#include <shared_core/SafeConvert.hpp>
#include <shared_core/UserHomePath.hpp>
#include <shared_core/system/Win32StringUtils.hpp>

#include "LastError.hpp"

namespace velorin::core::system {
namespace {

void logHresult(const std::string& message, HRESULT result, const ErrorLocation& location)
{
   // Callers end the message with a space, so the code follows it on the same line.
   log::logErrorMessage(message + "HRESULT:  " + safe_convert::numberToString(result, true), location);
}

// A byte of a name as one UTF-16 unit, sign-extended as a signed char widens.
std::wstring widenBytes(const std::string& text)
{
   std::wstring wide;
   for (char c : text)
      wide.push_back(static_cast<wchar_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c)))));
   return wide;
}

// The shell makes the levels of a sub-folder only between backslashes; a name may hold
// either separator.
std::wstring withBackslashes(std::wstring subFolder)
{
   // "Velorin/Desktop" becomes "Velorin\Desktop", two folder levels.
   std::replace(subFolder.begin(), subFolder.end(), L'/', L'\\');
   return subFolder;
}

} // namespace

void appendExeExtension(FilePath* pPath)
{
   // "C:/bin/tool" becomes "C:/bin/tool.exe"; "C:/bin/tool.cmd" stays as it is.
   if (pPath->getExtension().empty())
      *pPath = pPath->getParent().completePath(pPath->getFilename() + ".exe");
}

FilePath commandInterpreterPath()
{
   std::string path;
   // An Error tests true when it holds a failure, and the empty path is returned then.
   if (expandEnvironmentVariables("%COMSPEC%", &path))
      return FilePath();
   return FilePath(path);
}

Error executablePath(const char* /*argv0*/, FilePath* pExecutablePath)
{
   // A path longer than the buffer comes back cut to it; the buffer then grows.
   std::vector<wchar_t> buffer(MAX_PATH);
   while (true)
   {
      // A null module handle names the running program's own file, so argv0 plays no part.
      const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0)
         return lastError(ERROR_LOCATION);
      // A length equal to the buffer's size means the path was cut; the buffer then doubles: 260,
      // 520, 1040 and so on up to 33280, and a path cut even at that size gives
      // ERROR_INSUFFICIENT_BUFFER.
      if (length < buffer.size())
      {
         *pExecutablePath = FilePath(std::wstring(buffer.data(), length));
         return Success();
      }
      constexpr std::size_t kLongestPath = 32768;
      if (buffer.size() >= kLongestPath)
         return systemError(ERROR_INSUFFICIENT_BUFFER, ERROR_LOCATION);
      buffer.resize(buffer.size() * 2);
   }
}

void expandToLongPath(FilePath* pPath)
{
   const std::wstring shortPath = string_utils::utf8ToWide(pPath->getAbsolutePath(), std::string());
   wchar_t buffer[521];
   const DWORD length = ::GetLongPathNameW(shortPath.c_str(), buffer, static_cast<DWORD>(std::size(buffer)));
   // Zero, for a path that does not exist or cannot be read, and a length at or above 521, the
   // size that would be needed, both leave the path as it was.
   if (length == 0 || length >= std::size(buffer))
      return;
   *pPath = FilePath(std::wstring(buffer, length));
}

bool hasHiddenAttribute(const FilePath& path)
{
   return hasHiddenAttribute(path.getAbsolutePath());
}

bool hasHiddenAttribute(const std::string& path)
{
   const DWORD attributes = ::GetFileAttributesW(string_utils::utf8ToWide(path, std::string()).c_str());
   // A path whose attributes cannot be read counts as not hidden.
   return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

Error makeFileHidden(const FilePath& path)
{
   const std::wstring widePath = path.getAbsolutePathW();
   const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
   if (attributes == INVALID_FILE_ATTRIBUTES)
      return lastError(ERROR_LOCATION);
   // The old attributes are OR-ed with the hidden bit, so the others stay set.
   if (!::SetFileAttributesW(widePath.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN))
      return lastError(ERROR_LOCATION);
   return Success();
}

Error pathRelativeToExecutable(const std::string& relativePath, const char* argv0, FilePath* pPath)
{
   FilePath executable;
   const Error error = executablePath(argv0, &executable);
   if (error)
      return error;
   const FilePath folder = executable.getParent();
   *pPath = relativePath == ".." ? folder.getParent() : folder.completePath(relativePath);
   return Success();
}

Error realPath(const FilePath& path, FilePath* pRealPath)
{
   const std::wstring widePath = path.getAbsolutePathW();
   std::vector<wchar_t> buffer(512);
   DWORD length = ::GetFullPathNameW(widePath.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
   if (length == 0)
   {
      Error error = lastError(ERROR_LOCATION);
      error.addProperty("path", path);
      return error;
   }
   // On success the length leaves out the NUL and is below the buffer's size; a larger value is
   // the size needed, NUL included, and one more try is made at that size.
   if (length > buffer.size())
   {
      // The size needed, NUL included; the working directory may change meanwhile.
      buffer.resize(length);
      length = ::GetFullPathNameW(widePath.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
      if (length == 0)
         return lastError(ERROR_LOCATION);
      if (length > buffer.size())
         return systemError(ERROR_BAD_LENGTH, ERROR_LOCATION);
   }
   *pRealPath = FilePath(std::wstring(buffer.data(), length));
   return Success();
}

Error realPath(const std::string& path, FilePath* pRealPath)
{
   return realPath(FilePath(path), pRealPath);
}

bool realPathsEqual(const FilePath& path1, const FilePath& path2)
{
   const auto resolve = [](const FilePath& path, FilePath* pRealPath) {
      const Error error = realPath(path, pRealPath);
      if (error)
         log::logError(error, ERROR_LOCATION);
      return !error;
   };
   FilePath realPath1;
   FilePath realPath2;
   // The second path is resolved only when the first one resolves, so at most one failure is
   // logged.
   return resolve(path1, &realPath1) && resolve(path2, &realPath2) && realPath1 == realPath2;
}

FilePath systemSettingsPath(const std::string& appName, bool create)
{
   wchar_t buffer[MAX_PATH] = {};
   const int folder = CSIDL_COMMON_APPDATA | (create ? CSIDL_FLAG_CREATE : 0);
   // CSIDL_FLAG_CREATE makes the shell create the machine-wide application data folder itself when
   // it is missing.
   HRESULT result = ::SHGetFolderPathW(nullptr, folder, nullptr, 0, buffer);
   if (result != S_OK)
   {
      logHresult("Unable to retrieve per machine configuration path. ", result, ERROR_LOCATION);
      return FilePath();
   }
   // The returned path is built from the base folder and appName, not from what the creating call
   // writes back.
   const FilePath path = FilePath(std::wstring(buffer)).completePath(appName);

   if (create)
   {
      const std::wstring subFolder = withBackslashes(string_utils::utf8ToWide(appName, std::string()));
      wchar_t created[MAX_PATH] = {};
      // Creates each level of the sub-folder below the machine-wide folder; a failure here gives
      // the empty path even though the base folder was found.
      result = ::SHGetFolderPathAndSubDirW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0,
                                           subFolder.c_str(), created);
      if (result != S_OK)
      {
         logHresult("Cannot create folder under per machine configuration path. ", result, ERROR_LOCATION);
         return FilePath();
      }
   }
   return path;
}

FilePath userHomePath(std::string envOverride)
{
   return detail::resolveUserHomePath(envOverride);
}

FilePath userSettingsPath(const FilePath& /*userHomePath*/, const std::string& appName, bool create)
{
   // Unlike systemSettingsPath, the name is widened byte by byte, not converted from UTF-8, and
   // the home path passed in is not used.
   const std::wstring subFolder = withBackslashes(widenBytes(appName));
   wchar_t buffer[MAX_PATH] = {};
   const int folder = CSIDL_LOCAL_APPDATA | (create ? CSIDL_FLAG_CREATE : 0);
   // The shell joins the local application data folder and the sub-folder into the buffer in one
   // call.
   const HRESULT result = ::SHGetFolderPathAndSubDirW(nullptr, folder, nullptr, 0, subFolder.c_str(), buffer);
   if (result != S_OK)
   {
      logHresult("Unable to retrieve user home path. ", result, ERROR_LOCATION);
      return FilePath();
   }
   return FilePath(std::wstring(buffer));
}

} // namespace velorin::core::system
