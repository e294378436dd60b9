// Win32System.cpp: settings folders and paths, the clipboard, unique identifiers and
// the system tests, through the Windows calls.
#include <core/system/Win32System.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <core/system/Environment.hpp>
#include <core/system/System.hpp>
#include <platform/Win32Api.hpp>
#include <shared_core/Logger.hpp>
#include <shared_core/SafeConvert.hpp>
#include <shared_core/system/Win32StringUtils.hpp>

#include "LastError.hpp"

namespace velorin::core::system {
namespace {

void logHresult(const std::string& message, HRESULT result, const ErrorLocation& location)
{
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
   std::replace(subFolder.begin(), subFolder.end(), L'/', L'\\');
   return subFolder;
}

bool isUuidMade(RPC_STATUS status)
{
   // A UUID unique to this machine only is still a UUID.
   return status == RPC_S_OK || status == RPC_S_UUID_LOCAL_ONLY;
}

// A console, not any character device: _isatty is true for NUL too, where a program
// started with 2>NUL would send what it reports.
bool isTerminal(std::FILE* stream)
{
   const int fd = ::_fileno(stream);
   DWORD mode = 0;
   return fd >= 0 && ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode) != 0;
}

} // namespace

void appendExeExtension(FilePath* pPath)
{
   if (pPath->getExtension().empty())
      *pPath = pPath->getParent().completePath(pPath->getFilename() + ".exe");
}

bool atLeastWindows7()
{
   OSVERSIONINFOEXW version = {};
   version.dwOSVersionInfoSize = sizeof(version);
   version.dwMajorVersion = 6;
   version.dwMinorVersion = 1;
   version.wServicePackMajor = 0;

   DWORDLONG conditions = 0;
   conditions = ::VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
   conditions = ::VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
   conditions = ::VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
   return ::VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions) !=
          0;
}

ClipboardScope::~ClipboardScope()
{
   try
   {
      if (opened_ && !::CloseClipboard())
         log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
   }
   catch (...)
   {
   }
}

Error ClipboardScope::open()
{
   if (!::OpenClipboard(nullptr))
      return lastError(ERROR_LOCATION);
   opened_ = true;
   return Success();
}

Error closeHandle(HANDLE* pHandle, const ErrorLocation& /*location*/)
{
   if (*pHandle == nullptr)
      return Success();
   const BOOL closed = ::CloseHandle(*pHandle);
   *pHandle = nullptr;
   return closed ? Success() : lastError(ERROR_LOCATION);
}

CloseHandleOnExitScope::CloseHandleOnExitScope(HANDLE* pHandle, const ErrorLocation& location)
   : pHandle_(pHandle), location_(location)
{
}

CloseHandleOnExitScope::~CloseHandleOnExitScope()
{
   try
   {
      if (pHandle_ == nullptr || *pHandle_ == nullptr || *pHandle_ == INVALID_HANDLE_VALUE)
         return;
      const Error error = closeHandle(pHandle_, location_);
      if (error)
         log::logError(error, ERROR_LOCATION);
   }
   catch (...)
   {
   }
}

FilePath commandInterpreterPath()
{
   std::string path;
   if (expandEnvironmentVariables("%COMSPEC%", &path))
      return FilePath();
   return FilePath(path);
}

Error copyMetafileToClipboard(const FilePath& path)
{
   EnhMetaFile metafile;
   Error error = metafile.open(path);
   if (error)
      return error;

   ClipboardScope clipboard;
   error = clipboard.open();
   if (error)
      return error;

   if (!::EmptyClipboard())
      return lastError(ERROR_LOCATION);
   if (::SetClipboardData(CF_ENHMETAFILE, metafile.handle()) == nullptr)
      return lastError(ERROR_LOCATION);
   metafile.release(); // the clipboard owns it now
   return Success();
}

bool effectiveUserIsRoot()
{
   HANDLE token = nullptr;
   if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return false;
   }
   CloseHandleOnExitScope closeToken(&token, ERROR_LOCATION);

   TOKEN_ELEVATION_TYPE elevationType = TokenElevationTypeDefault;
   DWORD size = 0;
   if (!::GetTokenInformation(token, TokenElevationType, &elevationType, sizeof(elevationType), &size))
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return false;
   }

   // Elevated, or a user without a split token: the process's own rights decide.
   if (elevationType != TokenElevationTypeLimited)
      return ::IsUserAnAdmin() != 0;

   TOKEN_LINKED_TOKEN linked = {};
   if (!::GetTokenInformation(token, TokenLinkedToken, &linked, sizeof(linked), &size))
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return false;
   }
   HANDLE linkedToken = linked.LinkedToken;
   CloseHandleOnExitScope closeLinkedToken(&linkedToken, ERROR_LOCATION);

   BYTE administrators[SECURITY_MAX_SID_SIZE];
   DWORD sidSize = sizeof(administrators);
   if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize))
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return false;
   }

   BOOL isMember = FALSE;
   if (!::CheckTokenMembership(linkedToken, administrators, &isMember))
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return false;
   }
   return isMember != FALSE;
}

EnhMetaFile::~EnhMetaFile()
{
   try
   {
      if (hMetaFile_ != nullptr && !::DeleteEnhMetaFile(hMetaFile_))
         log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
   }
   catch (...)
   {
   }
}

Error EnhMetaFile::open(const FilePath& path)
{
   hMetaFile_ = ::GetEnhMetaFileW(path.getAbsolutePathW().c_str());
   if (hMetaFile_ == nullptr)
      return lastError(ERROR_LOCATION);
   return Success();
}

Error executablePath(const char* /*argv0*/, FilePath* pExecutablePath)
{
   // A path longer than the buffer comes back cut to it; the buffer then grows.
   std::vector<wchar_t> buffer(MAX_PATH);
   while (true)
   {
      const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0)
         return lastError(ERROR_LOCATION);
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
   return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool isProcess64Bit()
{
   return getenv("PROCESSOR_ARCHITECTURE") == "AMD64";
}

bool isStderrTerminal()
{
   return isTerminal(stderr);
}

bool isStdoutTerminal()
{
   return isTerminal(stdout);
}

bool isWindows64Bit()
{
   return !getenv("PROCESSOR_ARCHITEW6432").empty() || isProcess64Bit();
}

Error makeFileHidden(const FilePath& path)
{
   const std::wstring widePath = path.getAbsolutePathW();
   const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
   if (attributes == INVALID_FILE_ATTRIBUTES)
      return lastError(ERROR_LOCATION);
   if (!::SetFileAttributesW(widePath.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN))
      return lastError(ERROR_LOCATION);
   return Success();
}

std::string newUuidText(bool withDashes)
{
   UUID uuid = {};
   const RPC_STATUS created = ::UuidCreate(&uuid);
   if (!isUuidMade(created))
   {
      log::logError(systemError(static_cast<int>(created), ERROR_LOCATION), ERROR_LOCATION);
      return std::string();
   }

   RPC_CSTR text = nullptr;
   const RPC_STATUS converted = ::UuidToStringA(&uuid, &text);
   if (converted != RPC_S_OK || text == nullptr)
   {
      log::logError(systemError(static_cast<int>(converted != RPC_S_OK ? converted : RPC_S_OUT_OF_MEMORY),
                                ERROR_LOCATION),
                    ERROR_LOCATION);
      return std::string();
   }
   std::string uuidText(reinterpret_cast<const char*>(text));
   ::RpcStringFreeA(&text);

   if (!withDashes)
      uuidText.erase(std::remove(uuidText.begin(), uuidText.end(), '-'), uuidText.end());
   return uuidText;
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

FilePath systemSettingsPath(const std::string& appName, bool create)
{
   wchar_t buffer[MAX_PATH] = {};
   const int folder = CSIDL_COMMON_APPDATA | (create ? CSIDL_FLAG_CREATE : 0);
   HRESULT result = ::SHGetFolderPathW(nullptr, folder, nullptr, 0, buffer);
   if (result != S_OK)
   {
      logHresult("Unable to retrieve per machine configuration path. ", result, ERROR_LOCATION);
      return FilePath();
   }
   const FilePath path = FilePath(std::wstring(buffer)).completePath(appName);

   if (create)
   {
      const std::wstring subFolder = withBackslashes(string_utils::utf8ToWide(appName, std::string()));
      wchar_t created[MAX_PATH] = {};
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

FilePath userSettingsPath(const FilePath& /*userHomePath*/, const std::string& appName, bool create)
{
   const std::wstring subFolder = withBackslashes(widenBytes(appName));
   wchar_t buffer[MAX_PATH] = {};
   const int folder = CSIDL_LOCAL_APPDATA | (create ? CSIDL_FLAG_CREATE : 0);
   const HRESULT result = ::SHGetFolderPathAndSubDirW(nullptr, folder, nullptr, 0, subFolder.c_str(), buffer);
   if (result != S_OK)
   {
      logHresult("Unable to retrieve user home path. ", result, ERROR_LOCATION);
      return FilePath();
   }
   return FilePath(std::wstring(buffer));
}

} // namespace velorin::core::system
