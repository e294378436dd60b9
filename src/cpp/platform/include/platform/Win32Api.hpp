// Win32Api.hpp: the one header through which library code reaches the Windows API.
//
// On Windows it brings in the system headers. Elsewhere it declares the platform
// layer's own stand-ins, which keep the Windows contracts (arguments, results and
// GetLastError codes), so that library code has a single path on every platform.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include <platform/Win32PathMeaning.hpp>

#ifdef _WIN32

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <rpc.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// NOGDI keeps wingdi.h out, and with it the two metafile calls the library makes.
#ifdef NOGDI
extern "C" {
__declspec(dllimport) HENHMETAFILE WINAPI GetEnhMetaFileW(LPCWSTR fileName);
__declspec(dllimport) BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE metafile);
}
#endif

#else

#include <platform/win32/WinBase.hpp>
#include <platform/win32/WinClipboard.hpp>
#include <platform/win32/WinCrt.hpp>
#include <platform/win32/WinEnvironment.hpp>
#include <platform/win32/WinFile.hpp>
#include <platform/win32/WinJob.hpp>
#include <platform/win32/WinMetafile.hpp>
#include <platform/win32/WinProcess.hpp>
#include <platform/win32/WinRpc.hpp>
#include <platform/win32/WinSecurity.hpp>
#include <platform/win32/WinShell.hpp>
#include <platform/win32/WinText.hpp>
#include <platform/win32/WinTime.hpp>
#include <platform/win32/WinVersion.hpp>

#endif

#include <boost/filesystem/path.hpp>
#include <boost/iostreams/detail/file_handle.hpp>
#include <boost/system/error_code.hpp>

namespace velorin::platform {

// The layer's own helpers, for what library code does differently on Windows and on
// the stand-ins. WindowsHelpers.cpp defines them for Windows; off Windows the stand-ins
// define them beside the calls whose rules they share.

// Describes Win32 error numbers with the texts Windows gives them: Boost's system
// category on Windows; elsewhere the layer's own, as Boost's would take the numbers for
// errno values.
const boost::system::error_category& systemCategory() noexcept;

// The Win32 error number for an error number the operating system reported to a
// dependency such as Boost: on Windows already a Win32 number, elsewhere an errno value.
DWORD win32ErrorFromNative(int nativeError);

// As win32ErrorFromNative, for a folder creation: an entry that stands in the way is
// 183, as CreateDirectoryW gives it, not the 80 of a file creation.
DWORD win32ErrorFromNativeForCreateDirectory(int nativeError);

// As win32ErrorFromNative, for an operation on the path: a missing entry is "file not
// found" only when its folder exists, and "path not found" otherwise, as on Windows.
DWORD win32ErrorFromNativeForPath(int nativeError, const std::string& path);

// As win32ErrorFromNativeForPath, for a change of working directory: a path that names
// a file is 267, as SetCurrentDirectoryW gives it.
DWORD win32ErrorFromNativeForSetCurrentDirectory(int nativeError, const std::string& path);

// The C runtime's wctomb for one UTF-16 code unit: the byte count, or -1 when the
// current locale's encoding has no character for it. In the "C" locale every unit up to
// 0xFF is the byte of that value, as the Windows runtime has it (glibc's C locale is
// ASCII only). It keeps no shift state between calls, so threads may share it.
int wctomb(char* multiByte, wchar_t wideChar);

// A path's UTF-8 text, read up to its first NUL. Windows names entries in UTF-16, so
// the text converts as any text does; off Windows a name is bytes, and each byte that
// is not UTF-8 stands in the wide form as the lone surrogate U+DC00 + byte, so every
// name keeps its bytes both ways. An empty result from a path that is not empty is a
// failed conversion, with the last error set.
std::string utf8PathFromWide(const std::wstring& path);

// The wide form of a path's UTF-8 text, read up to its first NUL; the inverse of
// utf8PathFromWide, which fails as it does.
std::wstring widePathFromUtf8(const std::string& path);

// Whether the path can name an entry: on Windows any UTF-16 text can; off Windows a
// path holding an unpaired surrogate that stands for no byte names nothing.
bool isNameablePath(const std::wstring& path);

// The path as Boost takes it, carried without loss: its wide form on Windows, its bytes
// elsewhere; a path that names nothing is Boost's empty path.
boost::filesystem::path boostPath(const std::wstring& path);

// The library's wide form of a path Boost gives; the inverse of boostPath.
std::wstring wideFromBoostPath(const boost::filesystem::path& path);

// Whether the path names a folder or a link, the entries a trailing separator may
// follow.
bool isFolderOrLinkEntry(const std::wstring& path);

// What a Boost.Iostreams file device works on: a file handle on Windows, a C runtime
// descriptor elsewhere.
using StreamHandle = boost::iostreams::detail::file_handle;

// Hands an open file over to a stream device: the handle the device is to take, which
// then owns the file. False, with the file closed, when the file cannot be handed over.
bool streamHandleOfFile(HANDLE file, StreamHandle& streamHandle);

// What the file system is handed for path text: the entry Windows would act on
// (trailing separators and final "." elements dropped, ".." resolved by the text).
// Only a folder or a link drops a trailing separator: after a file, or a name not yet
// taken, it stays, so that the file system refuses a file named as a folder, as
// Windows does.
inline std::wstring win32EntryText(std::wstring_view path)
{
   std::wstring text = win32PathMeaning(path);
   const bool trailingSeparator = !path.empty() && (path.back() == L'/' || path.back() == L'\\');
   if (trailingSeparator && text.size() < path.size() && !isFolderOrLinkEntry(text))
      text += path.back();
   return text;
}

// The same entry for Boost, with '/' separators, carried without loss.
inline boost::filesystem::path boostPathOfEntry(std::wstring_view path)
{
   std::wstring text = win32EntryText(path);
   std::replace(text.begin(), text.end(), L'\\', L'/');
   return boostPath(text);
}

// Entries only their owner may reach: on Windows through a protected access list (the
// folder above cannot widen it) that grants the current user, and SYSTEM and the
// Administrators, who administer the machine as root does elsewhere; elsewhere through
// the owner's permissions alone. Each answers ERROR_SUCCESS or the Win32 error.
//
// A new folder, closed to others from the moment it exists (what is made in it on
// Windows inherits the same list); 183 when the name is taken.
DWORD createOwnerOnlyFolder(const std::wstring& path);
// An existing file, narrowed to its owner (mode 0600).
DWORD restrictToOwner(const std::wstring& path);

} // namespace velorin::platform
