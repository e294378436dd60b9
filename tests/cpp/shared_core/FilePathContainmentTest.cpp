// FilePathContainmentTest.cpp: children and containment as the file system reads them:
// relative paths from the working directory, names that Windows reads as another
// entry, and roots that ".." never climbs above.
#include <shared_core/FilePath.hpp>

#include <algorithm>
#include <fstream>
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

void expectAccepted(const FilePath& base, const std::string& text)
{
   FilePath child;
   const Error error = base.completeChildPath(text, child);
   ASSERT_FALSE(error) << error.asString();
   EXPECT_EQ(base.completePath(text), child);
   EXPECT_TRUE(child.isWithin(base));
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

TEST_F(FilePathContainmentTest, ChildrenOfRelativeAndAbsoluteBasesStayInside)
{
   const struct
   {
      const char* text;
      bool inside;
   } texts[] = {
      {"a.txt", true},
      {"sub/a.txt", true},
      {"x/../y", true},
      {"../secret", false},
      {"../../etc/passwd", false},
      {"x/../../y", false},
   };
   for (const char* base : {"./uploads", "uploads", "C:/srv/uploads", "/srv/uploads"})
   {
      for (const auto& t : texts)
      {
         SCOPED_TRACE(std::string(t.text) + " below " + base);
         if (t.inside)
            expectAccepted(FilePath(base), t.text);
         else
            expectRefused(FilePath(base), t.text);
      }
   }

   // The child is the completed text, nothing normalised.
   FilePath child;
   ASSERT_FALSE(FilePath("./uploads").completeChildPath("a.txt", child));
   EXPECT_EQ(here_ + "/./uploads/a.txt", child.getAbsolutePath());
}

TEST_F(FilePathContainmentTest, RelativePathsAreWithinWhatTheyNameFromTheWorkingDirectory)
{
   const struct
   {
      std::string path;
      std::string scope;
      bool within;
   } cases[] = {
      {"/etc/passwd", "./uploads", false},
      {"/etc/passwd", "./", false},
      {"C:/Windows/win.ini", "./", false},
      {"../secret", ".", false},
      {"../secret", "./", false},
      {"uploads/../../secret", "uploads", false},
      {here_ + "/secret", "./uploads", false},
      {"a.txt", ".", true},
      {"a.txt", "./", true},
      {"uploads/a.txt", "uploads", true},
      {"./uploads/a.txt", "uploads", true},
      {"uploads/a.txt", "./uploads", true},
      {"uploads/x/../a.txt", "./uploads/", true},
      {here_ + "/uploads/a.txt", "uploads", true},
      {"uploads/a.txt", here_ + "/uploads", true},
      {"./uploads", "uploads", true},
      {"uploads", "uploads", true},
      {"anything", "", true},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.within, FilePath(c.path).isWithin(FilePath(c.scope))) << c.path << " in " << c.scope;

   // The aliased form takes the part below the home from the same completed paths.
   EXPECT_EQ("~/docs/a.txt", FilePath::createAliasedPath(FilePath("home/docs/a.txt"), FilePath(here_ + "/home")));
   EXPECT_EQ("~/a", FilePath::createAliasedPath(FilePath(here_ + "/home/a"), FilePath("./home")));
   EXPECT_EQ("elsewhere/a", FilePath::createAliasedPath(FilePath("elsewhere/a"), FilePath(here_ + "/home")));
}

// On Windows each of these reaches a device, a stream of a.txt, or keep.txt itself, so
// a child must not be made of them; the check is the same on every platform.
TEST_F(FilePathContainmentTest, NamesWindowsReadsAsAnotherEntryAreRefused)
{
   std::ofstream(generic((folder_ / "keep.txt").string())) << "kept";
   const FilePath base(folder_.string());
   for (const std::string refused : {"COM1", "sub/aux.log", "NUL", "CON", "con.txt", "CONIN$", "conout$",
                                     "keep.txt.", "keep.txt ", "./a.txt:s", "./a.txt::$DATA", "COM\xC2\xB9",
                                     "lpt\xC2\xB3.txt", "LPT1.log", "aux", "sub/nul/x", "Prn .log", "sub./a",
                                     "sub /a", " ", "...", "x/..."})
   {
      SCOPED_TRACE(refused);
      expectRefused(base, refused);
   }
   // Case does not make another entry: KEEP.TXT is keep.txt on Windows, in the folder.
   for (const std::string accepted : {"a.b.txt", "sub/a", "con-notes.txt", "comma.txt", "KEEP.TXT", "com10",
                                      "console", "aux data.txt", ".hidden", "./a", "a b.txt", "sub\\a"})
   {
      SCOPED_TRACE(accepted);
      expectAccepted(base, accepted);
   }

   std::ifstream kept(generic((folder_ / "keep.txt").string()));
   std::string text;
   kept >> text;
   EXPECT_EQ("kept", text);
}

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
