// ScratchFolder.hpp: a folder in the temporary folder that a benchmark fills once, on
// first use, and that is removed at exit.
//
//   static const bench::ScratchFolder folder("velorin-listing-%%%%%%%%", fillListing);
#pragma once

#include <functional>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

namespace bench {

class ScratchFolder
{
public:
   // model: the folder's name, each '%' a random hexadecimal digit.
   ScratchFolder(const std::string& model, const std::function<void(const boost::filesystem::path&)>& fill) :
      path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path(model))
   {
      boost::filesystem::create_directories(path_);
      fill(path_);
   }
   ScratchFolder(const ScratchFolder&) = delete;
   ScratchFolder& operator=(const ScratchFolder&) = delete;
   ~ScratchFolder()
   {
      boost::system::error_code ec;
      boost::filesystem::remove_all(path_, ec);
   }

   const boost::filesystem::path& path() const { return path_; }

private:
   boost::filesystem::path path_;
};

} // namespace bench
