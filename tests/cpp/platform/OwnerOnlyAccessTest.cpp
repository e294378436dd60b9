// OwnerOnlyAccessTest.cpp: owner-only folders and files off Windows, where the owner's
// permissions alone close them.
#include <platform/Win32Api.hpp>

#include <fstream>
#include <string>

#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "ScratchFolder.hpp"

namespace {

// Widens each byte to one wchar_t without decoding it, so a path comes through intact only while
// it is ASCII.
std::wstring wide(const boost::filesystem::path& path)
{
   const std::string text = path.string();
   return std::wstring(text.begin(), text.end());
}

// Keeps the permission bits, with setuid, setgid and sticky, so the result compares directly with
// 0700 or 0600; a failed stat gives 0, which no expectation here matches.
mode_t modeOf(const boost::filesystem::path& path)
{
   struct stat status;
   return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(OwnerOnlyAccessTest, FolderIsMadeForItsOwnerOnly)
{
   const velorin::core::testing::ScratchFolder root("velorin-owner-only-%%%%-%%%%");
   // Even a umask that would let everyone in leaves the folder closed.
   const mode_t umask = ::umask(0);
   // umask(0) returned the previous mask, which is put back right after this call so later tests
   // run under the process's own.
   const DWORD made = velorin::platform::createOwnerOnlyFolder(wide(root / "private"));
   ::umask(umask);
   ASSERT_EQ(ERROR_SUCCESS, made);
   EXPECT_EQ(0700u, modeOf(root / "private"));

   // A second call on the existing folder reports it instead of succeeding again, and a missing
   // parent is not created for the folder, as the exists check shows.
   EXPECT_EQ(ERROR_ALREADY_EXISTS, velorin::platform::createOwnerOnlyFolder(wide(root / "private")));
   EXPECT_EQ(ERROR_PATH_NOT_FOUND, velorin::platform::createOwnerOnlyFolder(wide(root / "missing/private")));
   EXPECT_FALSE(boost::filesystem::exists(root / "missing"));
}

TEST(OwnerOnlyAccessTest, FileIsNarrowedToItsOwner)
{
   const velorin::core::testing::ScratchFolder root("velorin-owner-only-%%%%-%%%%");
   // The temporary stream is destroyed at the end of the statement, which flushes and closes the
   // file before chmod.
   std::ofstream(root / "key.pem") << "key";
   ::chmod((root / "key.pem").c_str(), 0666);
   // The file was opened to everyone with 0666 just before, so 0600 afterwards shows the group and
   // other bits were taken away, not merely never granted.
   ASSERT_EQ(ERROR_SUCCESS, velorin::platform::restrictToOwner(wide(root / "key.pem")));
   EXPECT_EQ(0600u, modeOf(root / "key.pem"));

   EXPECT_EQ(ERROR_FILE_NOT_FOUND, velorin::platform::restrictToOwner(wide(root / "missing.pem")));
}

} // namespace
