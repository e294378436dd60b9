// ScratchSettingsFolders.hpp: the per-user and per-machine settings folders for one
// test. Off Windows they are moved into a scratch folder, through the variables the
// platform layer reads them from; the variables are put back and the folder removed
// afterwards. Windows' own folders cannot be moved: there the folders of the programs
// the tests write for ("Velorin-Desktop" per user, "Velorin" per machine) are set
// aside, and put back once the test is done.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include "ScopedEnvironment.hpp"
#include "ScratchFolder.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core::testing {

class ScratchSettingsFolders
{
public:
   ScratchSettingsFolders() : folders_(settingsFoldersBelow(root_.string()))
   {
      boost::filesystem::create_directories(pathOf(folders_.user));
      boost::filesystem::create_directories(pathOf(folders_.machine));
      if (!movable())
      {
         setAside(folders_.user + "/Velorin-Desktop");
         setAside(folders_.machine + "/Velorin");
      }
   }

   ~ScratchSettingsFolders()
   {
      boost::system::error_code ec;
      for (const auto& [folder, saved] : setAside_)
      {
         boost::filesystem::remove_all(folder, ec);
         if (!saved.empty())
            boost::filesystem::rename(saved, folder, ec);
      }
   }

   ScratchSettingsFolders(const ScratchSettingsFolders&) = delete;
   ScratchSettingsFolders& operator=(const ScratchSettingsFolders&) = delete;

   // Whether the settings folders are the scratch folder's own, which a test may take
   // away: not on Windows.
   static bool movable() { return settingsFoldersMovable(); }

   // The scratch folder, for what the test keeps beside the settings.
   const boost::filesystem::path& root() const { return root_; }
   std::string path(const std::string& relative) const { return (root_ / relative).generic_string(); }

   std::string userFolder() const { return folders_.user; }
   std::string machineFolder() const { return folders_.machine; }

   // "logging.conf" of the per-user and the per-machine folder.
   std::string userLoggingConf() const { return folders_.user + "/Velorin-Desktop/logging.conf"; }
   std::string machineLoggingConf() const { return folders_.machine + "/Velorin/logging.conf"; }

   // Writes the bytes to the file, making its folders first.
   void write(const std::string& file, const std::string& bytes) const
   {
      boost::filesystem::create_directories(pathOf(file).parent_path());
      boost::filesystem::ofstream(pathOf(file), std::ios::binary) << bytes;
   }

private:
   // Renames the folder out of the way when it is there; the destructor removes what
   // the test made in its place and puts it back.
   void setAside(const std::string& folder)
   {
      const boost::filesystem::path original = pathOf(folder);
      boost::filesystem::path saved;
      if (boost::filesystem::exists(original))
      {
         saved = original.parent_path() / boost::filesystem::unique_path(original.filename().string() + "-%%%%-%%%%");
         boost::filesystem::rename(original, saved);
      }
      setAside_.emplace_back(original, saved);
   }

   const ScopedEnvironment environment_;
   const ScratchFolder root_{"settings-%%%%-%%%%"};
   const SettingsFolders folders_;
   std::vector<std::pair<boost::filesystem::path, boost::filesystem::path>> setAside_;
};

} // namespace velorin::core::testing
