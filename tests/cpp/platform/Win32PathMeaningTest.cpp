// Win32PathMeaningTest.cpp: the entry a path names once trailing separators, final "."
// elements and parent elements are resolved as Windows resolves them, with roots kept whole.
#include <platform/Win32PathMeaning.hpp>

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace {

TEST(Win32PathMeaningTest, DropsTrailingSeparatorsAndFinalDotsButNeverTheRoot)
{
   // Each pair is a path and its expected meaning. Roots such as "/", "//", "C:/" and "C:\\" keep
   // their separators, and "/." becomes "/". "C:" and "C:." are left as written. "dir/name." keeps
   // its dot, since only a whole "." element is dropped, not a dot ending a name.
   const std::pair<const char*, const char*> cases[] = {
      {"dir/link/", "dir/link"},
      {"dir\\link\\", "dir\\link"},
      {"dir/link//", "dir/link"},
      {"dir/link/.", "dir/link"},
      {"dir/d/./.\\./", "dir/d"},
      {"/tmp/d/", "/tmp/d"},
      {"C:\\d\\.", "C:\\d"},
      {"//server/share/", "//server/share"},
      {"./", "."},
      {"./.", "."},
      {"dir/file.txt", "dir/file.txt"},
      {"dir/.hidden", "dir/.hidden"},
      {"dir/name.", "dir/name."},
      {"/", "/"},
      {"/.", "/"},
      {"//", "//"},
      {"C:/", "C:/"},
      {"C:\\.", "C:\\"},
      {"C:", "C:"},
      {"C:.", "C:."},
      {".", "."},
      {"..", ".."},
      {"", ""},
   };
   // Every case goes through both the narrow and the wide overload, which must agree.
   for (const auto& [path, meaning] : cases)
   {
      EXPECT_EQ(meaning, velorin::platform::win32PathMeaning(std::string_view(path))) << path;
      // Widening char by char is enough here because every case is ASCII.
      const std::wstring widePath(path, path + std::char_traits<char>::length(path));
      const std::wstring wideMeaning(meaning, meaning + std::char_traits<char>::length(meaning));
      EXPECT_EQ(wideMeaning, velorin::platform::win32PathMeaning(std::wstring_view(widePath))) << path;
   }
}

TEST(Win32PathMeaningTest, ResolvesParentElementsByTheTextAlone)
{
   // A ".." cancels the element before it by text alone, with no look at whether that element is a
   // link. Above a root it vanishes: "/a/../../b" gives "/b", and "//server/share" cannot be
   // climbed. In a relative path the surplus piles up: "a/b/../../.." gives "..". A drive-relative
   // "C:a/../../b" keeps its extra ".." after the drive.
   const std::pair<const char*, const char*> cases[] = {
      {"dir/link/../x", "dir/x"},
      {"dir\\link\\..\\x\\", "dir\\x"},
      {"dir/./sub/../x/.", "dir/x"},
      {"dir/..", "."},
      {"dir/../", "."},
      {"a/b/../../..", ".."},
      {"../x/", "../x"},
      {"../../x", "../../x"},
      {"/..", "/"},
      {"/a/../../b", "/b"},
      {"C:\\a\\..\\..\\b", "C:\\b"},
      {"//server/share/../x", "//server/share/x"},
      {"//server/share/../../x", "//server/share/x"},
      {"C:..", "C:.."},
      {"C:a/../../b", "C:../b"},
   };
   // Only the narrow overload is checked for parent elements.
   for (const auto& [path, meaning] : cases)
      EXPECT_EQ(meaning, velorin::platform::win32PathMeaning(std::string_view(path))) << path;
}

} // namespace
