// FilePathContainmentTest.cpp: children and containment as the file system reads them:
// roots that ".." never climbs above.
#include <shared_core/FilePath.hpp>

#include <algorithm>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <platform/Win32Api.hpp>
#include <shared_core/PathScope.hpp>

#include "ScratchFolder.hpp"

namespace velorin::core {
namespace {

std::string generic(std::string text)
{
   std::replace(text.begin(), text.end(), '\\', '/');
   return text;
}

// The rejection every refused child gets, the same for "../x" as for any other text.
void expectRefused(const FilePath& base, const std::string& text)
{
   FilePath child("not set");
   const Error error = base.completeChildPath(text, child);
   ASSERT_TRUE(error) << "accepted " << child.getAbsolutePath();
   EXPECT_TRUE(isFileNotFoundError(error));
   EXPECT_EQ(base, child);
   const Error::Properties expected = {{"path", base.getAbsolutePath()}, {"path", text}};
   EXPECT_EQ(expected, error.getProperties());
}

// Runs in a scratch folder made the working directory, so that relative paths name
// known places.
class FilePathContainmentTest : public ::testing::Test
{
protected:
   FilePathContainmentTest()
   {
      EXPECT_FALSE(FilePath(folder_.string()).makeCurrentPath());
      here_ = generic(boost::filesystem::current_path().string());
   }

   const testing::ScratchFolder folder_{"containment-%%%%-%%%%"};
   RestoreCurrentPathScope restore_{FilePath(boost::filesystem::current_path().string()), ERROR_LOCATION};
   std::string here_;
};

// One reading of the root for the path value and for the text the file system gets:
// ".." climbs above neither a drive's root directory nor a network share, while a
// relative path keeps the ".." elements it starts with.
TEST_F(FilePathContainmentTest, DotDotNeverClimbsAboveADriveOrAShare)
{
   const struct
   {
      const char* text;
      const char* place;
      bool full; // a root name and a root directory: Windows' own full path agrees
   } cases[] = {
      {"//server/share/../../x", "//server/share/x", true},
      {"\\\\server\\share\\..\\x", "//server/share/x", true},
      {"//server/share/a/../../../b/c", "//server/share/b/c", true},
      {"//server/share/..", "//server/share", false},
      {"//server/../x", "//server/../x", false},
      {"C:/a/../../b", "C:/b", true},
      {"C:\\a\\..\\..\\..\\b", "C:/b", true},
      {"C:/../a", "C:/a", true},
      {"C:/..", "C:/", false},
      {"/a/../../b", "/b", false},
      {"a/../../b", "../b", false},
      {"C:a/../../b", "C:../b", false},
      {"C:..", "C:..", false},
      {"../x", "../x", false},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.text);
      const FilePath path(c.text);
      EXPECT_EQ(c.place, path.getLexicallyNormalPath());
      EXPECT_EQ(c.place, FilePath(platform::win32EntryText(path.getAbsolutePathW())).getAbsolutePath());
      if (c.full)
      {
         wchar_t buffer[512];
         const DWORD length = ::GetFullPathNameW(path.getAbsolutePathW().c_str(), 512, buffer, nullptr);
         ASSERT_GT(length, 0u);
         EXPECT_EQ(c.place, FilePath(std::wstring(buffer, length)).getAbsolutePath());
      }
   }

   expectRefused(FilePath("//server/share/folder"), "../../x");
   EXPECT_TRUE(FilePath("//server/share/../../x").isWithin(FilePath("//server/share")));
   EXPECT_FALSE(FilePath("//server/share/../../x").isWithin(FilePath("//server/x")));
}

} // namespace
} // namespace velorin::core
