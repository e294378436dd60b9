// WindowsHelpers.cpp: the layer's own helpers on Windows, where the system already
// keeps the rules the stand-ins keep elsewhere: its error numbers are Win32 numbers, its
// names UTF-16 and its file devices take file handles.
#include <platform/Win32Api.hpp>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace velorin::platform {

boost::filesystem::path boostPath(const std::wstring& path)
{
   // Boost's narrow form is the ANSI code page; its wide form is the name itself.
   return boost::filesystem::path(path);
}

bool isFolderOrLinkEntry(const std::wstring& path)
{
   const DWORD attributes = ::GetFileAttributesW(path.c_str());
   return attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

bool isNameablePath(const std::wstring&)
{
   return true;
}

bool streamHandleOfFile(HANDLE file, StreamHandle& streamHandle)
{
   streamHandle = file;
   return true;
}

const boost::system::error_category& systemCategory() noexcept
{
   return boost::system::system_category();
}

std::string utf8PathFromWide(const std::wstring& path)
{
   const int size = ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
   if (size == 0)
      return std::string();
   std::string narrow(static_cast<std::size_t>(size), '\0');
   ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &narrow[0], size, nullptr, nullptr);
   narrow.resize(std::strlen(narrow.c_str()));
   return narrow;
}

int wctomb(char* multiByte, wchar_t wideChar)
{
   return ::wctomb(multiByte, wideChar);
}

std::wstring wideFromBoostPath(const boost::filesystem::path& path)
{
   return path.wstring();
}

std::wstring widePathFromUtf8(const std::string& path)
{
   const int size = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
   if (size == 0)
      return std::wstring();
   std::wstring wide(static_cast<std::size_t>(size), L'\0');
   ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], size);
   wide.resize(std::wcslen(wide.c_str()));
   return wide;
}

DWORD win32ErrorFromNative(int nativeError)
{
   return static_cast<DWORD>(nativeError);
}

// Windows already numbers each call's errors as its own.
DWORD win32ErrorFromNativeForCreateDirectory(int nativeError)
{
   return static_cast<DWORD>(nativeError);
}

DWORD win32ErrorFromNativeForPath(int nativeError, const std::string&)
{
   return static_cast<DWORD>(nativeError);
}

DWORD win32ErrorFromNativeForSetCurrentDirectory(int nativeError, const std::string&)
{
   return static_cast<DWORD>(nativeError);
}

} // namespace velorin::platform
