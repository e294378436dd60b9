// FilePathBoost.hpp: the Boost path of the entry a FilePath names, and the errors of
// Boost.Filesystem as the path type reports them.
//
//   boost::filesystem::permissions(detail::fsPath(path), perms, ec);
//   if (ec)
//      return detail::filesystemError(ec, path, ERROR_LOCATION);   // Win32 number, "path"
//
// For the library's code beside the path type that calls Boost.Filesystem itself, so
// that it acts on the entry FilePath would act on and reports a failure as FilePath
// would.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include <platform/Win32Api.hpp>
#include <shared_core/Error.hpp>

namespace velorin::core {

class FilePath;

namespace detail {

// The generic form, through the layer. A path the system cannot name reaches nothing:
// Boost sees the empty path, never the entry whose name is the replacement character.
boost::filesystem::path fsPath(const FilePath& path);

// An error from the path library carries the Win32 number of its operating-system code.
Error filesystemError(const boost::system::error_code& ec,
                      const ErrorLocation& location,
                      DWORD (*toWin32)(int) = platform::win32ErrorFromNative);
// As above, numbered as a call on the path would number it, with "path".
Error filesystemError(const boost::system::error_code& ec,
                      const FilePath& path,
                      const ErrorLocation& location,
                      DWORD (*toWin32)(int, const std::string&) = platform::win32ErrorFromNativeForPath);

} // namespace detail
} // namespace velorin::core
