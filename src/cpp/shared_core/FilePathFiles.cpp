// FilePathFiles.cpp: opening files as streams, and the MIME type of a path.
#include <shared_core/FilePath.hpp>

#include <exception>
#include <istream>
#include <ostream>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/stream.hpp>

#include <platform/Win32Api.hpp>

#include "MimeTypes.hpp"
#include "PathSupport.hpp"

namespace velorin::core {

using namespace detail;

namespace {

// A stream over an open file handle, which the stream then owns.
template <typename Device, typename Stream>
Error streamOverHandle(HANDLE handle, std::shared_ptr<Stream>& stream, const FilePath& path, const ErrorLocation& location)
{
   // Any exception thrown while building the device or the stream becomes an access-denied error
   // that carries its message and the path.
   try
   {
      platform::StreamHandle streamHandle;
      // When no stream handle can be had from the file handle, the failure is reported as
      // file-not-found under the path's generic text.
      if (!platform::streamHandleOfFile(handle, streamHandle))
         return systemErrorWithPath(ERROR_FILE_NOT_FOUND, path.getAbsolutePath(), location);
      // With close_handle the device takes the handle over, so closing or destroying the stream
      // closes the file.
      Device device(streamHandle, boost::iostreams::close_handle);
      auto opened = std::make_shared<boost::iostreams::stream<Device>>(device);
      if (opened->fail() || opened->bad())
         return systemErrorWithPath(ERROR_FILE_NOT_FOUND, path.getAbsolutePath(), location);
      // The caller's pointer changes only once the stream is open and in a good state.
      stream = opened;
      return Success();
   }
   catch (const std::exception& e)
   {
      Error error = systemError(ERROR_ACCESS_DENIED, location);
      error.addProperty("what", e.what());
      error.addProperty("path", path);
      return error;
   }
}

} // namespace

std::string FilePath::getMimeContentType(const std::string& defaultType) const
{
   // The extension keeps its dot and is lower-cased: for "Report.HTML" it is ".html", and the
   // table is asked for "html". No extension, or no entry in the table, gives defaultType.
   const std::string extension = getExtensionLowerCase();
   if (extension.empty())
      return defaultType;
   const char* contentType = mime::contentTypeOf(extension.substr(1));
   return contentType != nullptr ? contentType : defaultType;
}

bool FilePath::hasTextMimeType() const
{
   const std::string contentType = getMimeContentType("application/octet-stream");
   const std::string xmlSuffix = "+xml";
   // Text is any "text/" type or any "+xml" type such as "image/svg+xml"; an unknown extension
   // falls back to application/octet-stream and so is not text.
   return contentType.compare(0, 5, "text/") == 0 ||
          (contentType.size() >= xmlSuffix.size() &&
           contentType.compare(contentType.size() - xmlSuffix.size(), xmlSuffix.size(), xmlSuffix) == 0);
}

Error FilePath::openForRead(std::shared_ptr<std::istream>& stream) const
{
   // OPEN_EXISTING fails on a missing file, and FILE_SHARE_READ lets others read but not write
   // while the stream is open.
   HANDLE handle =
      ::CreateFileW(win32Text(*this).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
   if (handle == INVALID_HANDLE_VALUE)
   {
      Error error = lastSystemError(ERROR_LOCATION);
      error.addProperty("path", *this);
      return error;
   }
   return streamOverHandle<boost::iostreams::file_descriptor_source>(handle, stream, *this, ERROR_LOCATION);
}

Error FilePath::openForWrite(std::shared_ptr<std::ostream>& stream, bool truncate) const
{
   // Truncating creates the file or empties it. Otherwise OPEN_ALWAYS creates it when it is
   // missing, and FILE_APPEND_DATA sends every write to its end. Sharing 0 keeps any other opener
   // out while the stream lives.
   HANDLE handle = ::CreateFileW(win32Text(*this).c_str(),
                                 truncate ? GENERIC_WRITE : FILE_APPEND_DATA,
                                 0,
                                 nullptr,
                                 truncate ? CREATE_ALWAYS : OPEN_ALWAYS,
                                 0,
                                 nullptr);
   if (handle == INVALID_HANDLE_VALUE)
   {
      Error error = lastSystemError(ERROR_LOCATION);
      error.addProperty("path", *this);
      return error;
   }
   return streamOverHandle<boost::iostreams::file_descriptor_sink>(handle, stream, *this, ERROR_LOCATION);
}

} // namespace velorin::core
