// Win32System.cpp: the handle and clipboard scopes, the metafile on the clipboard,
// unique identifiers and the system tests, through the Windows calls.
#include <core/system/Win32System.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

#include <core/system/Environment.hpp>
#include <core/system/System.hpp>
#include <platform/Win32Api.hpp>
#include <shared_core/Logger.hpp>

#include "LastError.hpp"

namespace velorin::core::system {
namespace {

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
   // The && stops at a stream with no descriptor (fd -1), so _get_osfhandle is only given a valid
   // descriptor.
   return fd >= 0 && ::GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode) != 0;
}

} // namespace

// Asks whether the system is version 6.1, service pack 0, or later. Major, minor and service pack
// are weighed in that order, so 10.0 passes even though its minor number is below 1.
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

// Closes only what open() actually opened. Nothing may escape a destructor, so any exception is
// swallowed.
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

// opened_ is set only on success, so after a failed open the destructor does nothing.
Error ClipboardScope::open()
{
   if (!::OpenClipboard(nullptr))
      return lastError(ERROR_LOCATION);
   opened_ = true;
   return Success();
}

// The handle is nulled even when closing fails, so a later call or a CloseHandleOnExitScope never
// closes it twice. A null handle counts as success.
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
      // INVALID_HANDLE_VALUE is skipped too. getSubprocesses relies on this, since it builds its
      // scope before checking the snapshot.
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

Error copyMetafileToClipboard(const FilePath& path)
{
   // Declared before the clipboard scope, so the clipboard is closed before any metafile still
   // held here is deleted.
   EnhMetaFile metafile;
   Error error = metafile.open(path);
   if (error)
      return error;

   ClipboardScope clipboard;
   error = clipboard.open();
   if (error)
      return error;

   // Clears every format already on the clipboard, so only the metafile is left.
   if (!::EmptyClipboard())
      return lastError(ERROR_LOCATION);
   // On failure the EnhMetaFile still holds the handle, and its destructor deletes it.
   if (::SetClipboardData(CF_ENHMETAFILE, metafile.handle()) == nullptr)
      return lastError(ERROR_LOCATION);
   metafile.release(); // the clipboard owns it now
   return Success();
}

// A limited token from a split login is judged by its linked elevated token. So an administrator
// running unelevated counts as root. Any failed step is logged and gives false.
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

   // SECURITY_MAX_SID_SIZE fits any SID. sidSize goes in as the buffer size and comes back as the
   // size used.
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
   {
      // No handle is a failure even when no reason is given (Wine gives none for a file
      // that is no metafile): the clipboard would otherwise take a null handle.
      const DWORD code = ::GetLastError();
      return systemError(static_cast<int>(code != ERROR_SUCCESS ? code : ERROR_INVALID_DATA), ERROR_LOCATION);
   }
   return Success();
}

// Any value other than "AMD64" gives false, including an unset variable.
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

// PROCESSOR_ARCHITEW6432 is set only for a 32-bit process under 64-bit Windows. Otherwise the
// process's own width answers.
bool isWindows64Bit()
{
   return !getenv("PROCESSOR_ARCHITEW6432").empty() || isProcess64Bit();
}

// Every failure is logged and gives an empty string, which generateShortenedUuid passes on as it
// is.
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
      // A null text with an OK status is reported as out of memory.
      log::logError(systemError(static_cast<int>(converted != RPC_S_OK ? converted : RPC_S_OUT_OF_MEMORY),
                                ERROR_LOCATION),
                    ERROR_LOCATION);
      return std::string();
   }
   std::string uuidText(reinterpret_cast<const char*>(text));
   ::RpcStringFreeA(&text);

   // Removing the four dashes turns the 36-character form into 32 hex digits.
   if (!withDashes)
      uuidText.erase(std::remove(uuidText.begin(), uuidText.end(), '-'), uuidText.end());
   return uuidText;
}

} // namespace velorin::core::system
