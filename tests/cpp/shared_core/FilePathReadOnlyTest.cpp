// FilePathReadOnlyTest.cpp: removal takes read-only entries, which Windows refuses to
// delete as they stand, through every member that removes.
#include <shared_core/FilePath.hpp>

#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>
#include <shared_core/PathScope.hpp>

#include "CapturingLogDestination.hpp"
#include "ScratchFolder.hpp"

namespace velorin::core {
namespace {

class FilePathReadOnlyTest : public ::testing::Test
{
protected:
   FilePath at(const std::string& relative) const { return FilePath((root_ / relative).string()); }

   void write(const std::string& relative) const
   {
      boost::filesystem::create_directories((root_ / relative).parent_path());
      std::ofstream(root_ / relative) << relative;
   }

   DWORD attributesOf(const std::string& relative) const
   {
      return ::GetFileAttributesW(at(relative).getAbsolutePathW().c_str());
   }

   // Through the attribute, as Windows keeps it (the stand-ins keep it in the mode).
   void makeReadOnly(const std::string& relative) const
   {
      ASSERT_TRUE(::SetFileAttributesW(at(relative).getAbsolutePathW().c_str(),
                                       attributesOf(relative) | FILE_ATTRIBUTE_READONLY))
         << relative;
   }

   bool isReadOnly(const std::string& relative) const
   {
      const DWORD attributes = attributesOf(relative);
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
   }

   bool present(const std::string& relative) const
   {
      boost::system::error_code ec;
      return boost::filesystem::symlink_status(root_ / relative, ec).type() != boost::filesystem::file_not_found;
   }

   // A read-only file, and a read-only folder holding read-only files and folders
   // at every depth beside writable ones.
   void makeReadOnlyEntries(const std::string& folder) const
   {
      for (const char* file : {"file.txt", "tree/a.txt", "tree/plain.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt",
                               "tree/closed/d.txt"})
         write(folder + file);
      for (const char* entry :
           {"file.txt", "tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c.txt", "tree/closed/d.txt", "tree/closed",
            "tree"})
         makeReadOnly(folder + entry);
   }

   const testing::ScratchFolder root_{"velorin-read-only-%%%%-%%%%"};
};

TEST_F(FilePathReadOnlyTest, EveryRemovalTakesReadOnlyEntries)
{
   const struct
   {
      const char* name;
      std::function<Error(const FilePath&)> remove;
      bool leavesEmptyFolder;
   } removals[] = {
      {"remove", [](const FilePath& path) { return path.remove(); }, false},
      {"removeIfExists", [](const FilePath& path) { return path.removeIfExists(); }, false},
      {"resetDirectory", [](const FilePath& path) { return path.resetDirectory(); }, true},
      {"RemoveOnExitScope",
       [](const FilePath& path) {
          const auto log = testing::captureLog();
          {
             RemoveOnExitScope scope(path, ERROR_LOCATION);
          }
          return log->lines().empty() ? Success() : unknownError(log->lines().front(), ERROR_LOCATION);
       },
       false},
   };
   for (const auto& removal : removals)
   {
      const std::string folder = std::string(removal.name) + "/";
      makeReadOnlyEntries(folder);
      for (const char* target : {"file.txt", "tree"})
      {
         const Error error = removal.remove(at(folder + target));
         EXPECT_FALSE(error) << removal.name << " " << target << ": " << error.asString();
         if (removal.leavesEmptyFolder)
            EXPECT_TRUE(boost::filesystem::is_empty(root_ / folder / target)) << removal.name << " " << target;
         else
            EXPECT_FALSE(present(folder + target)) << removal.name << " " << target;
      }
   }
}

// Windows refuses to delete a file that is open without delete sharing; the stand-ins
// leave that to Windows, and are made to refuse instead.
class DeletionRefused
{
public:
   explicit DeletionRefused(const FilePath& file)
   {
      if (platform::standInsPresent())
         platform::failNext("DeleteFileW", ERROR_SHARING_VIOLATION);
      else
         EXPECT_FALSE(file.openForRead(held_));
   }

private:
   std::shared_ptr<std::istream> held_;
};

TEST_F(FilePathReadOnlyTest, AnEntryThatStaysKeepsItsAttribute)
{
   // The held file is the only file of its tree, so that it is the first one deleted.
   write("file.txt");
   write("tree/closed/held.txt");
   for (const char* entry : {"file.txt", "tree/closed/held.txt", "tree/closed", "tree"})
      makeReadOnly(entry);
   for (const std::string& target : {std::string("file.txt"), std::string("tree")})
   {
      const std::string held = target == "tree" ? "tree/closed/held.txt" : target;
      // Windows keeps the attribute on folders too; Wine does not.
      const bool targetWasReadOnly = isReadOnly(target);
      {
         const DeletionRefused refused(at(held));
         const Error error = at(target).remove();
         EXPECT_EQ(static_cast<int>(ERROR_SHARING_VIOLATION), error.getCode()) << target << ": " << error.asString();
         EXPECT_EQ(at(target).getAbsolutePath(), error.getProperty("path")) << target;
      }
      EXPECT_TRUE(present(held)) << target;
      EXPECT_TRUE(isReadOnly(held)) << target;
      EXPECT_EQ(targetWasReadOnly, isReadOnly(target)) << target;

      EXPECT_FALSE(at(target).remove()) << target;
      EXPECT_FALSE(present(target)) << target;
   }
}

} // namespace
} // namespace velorin::core
