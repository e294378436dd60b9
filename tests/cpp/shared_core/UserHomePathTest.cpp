// UserHomePathTest.cpp: the order of the home path's sources and their messages, the
// wide environment lookup, the safe working directory and aliased paths.
#include <shared_core/UserHomePath.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include "CapturingLogDestination.hpp"
#include "ScopedEnvironment.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core {
namespace {

using system::detail::getenvWide;
using system::detail::resolveUserHomePath;

using testing::workingDrive;

// Strips the time stamp from each captured line, so the expected lists hold only the id brackets,
// level and message.
[[maybe_unused]] std::vector<std::string> messages(const testing::CapturingLogDestination& destination)
{
   std::vector<std::string> result;
   for (const auto& line : destination.lines())
      result.push_back(testing::withoutTimestamp(line));
   return result;
}

class UserHomePathTest : public ::testing::Test
{
protected:
   // The temp directory is made canonical so that dir() strings match paths the code reads back,
   // such as the working directory. Three folders are made under a unique root for each test.
   void SetUp() override
   {
      root_ = boost::filesystem::canonical(boost::filesystem::temp_directory_path()) /
              boost::filesystem::unique_path("home-%%%%-%%%%");
      boost::filesystem::create_directories(root_ / "documents");
      boost::filesystem::create_directories(root_ / "home");
      boost::filesystem::create_directories(root_ / "user");
      // The override and drive variables are cleared so that only what a test sets is seen. The
      // documents variable points at the "documents" folder, so that source exists unless a test
      // moves it.
      for (const char* name : {"VELORIN_USER", "HOME", "HOMEDRIVE", "HOMEPATH"})
         ::unsetenv(name);
      ::setenv("XDG_DOCUMENTS_DIR", dir("documents").c_str(), 1);
      // Every warning and error the resolution logs lands here; tests that expect silence check
      // that it is empty.
      log_ = testing::captureLog();
   }

   // The working directory is restored before root_ is removed, since several tests change into
   // folders under it. The account home folder is reset for the next test.
   void TearDown() override
   {
      boost::filesystem::current_path(workingDirectory_);
      velorin::platform::setAccountHomeFolder(std::string());
      boost::filesystem::remove_all(root_);
   }

   std::string dir(const std::string& name) const { return (root_ / name).generic_string(); }

   // The documents folder, the home path's next source after the override list.
   std::string documents() const { return testing::documentsFolder(); }

   // As a member, it is constructed before SetUp changes any variable.
   const testing::ScopedEnvironment environment_;
   // Read when the fixture is built, before any test changes directory.
   const boost::filesystem::path workingDirectory_ = boost::filesystem::current_path();
   boost::filesystem::path root_;
   std::shared_ptr<testing::CapturingLogDestination> log_;
};

// The list is tried name by name. A variable naming a missing folder falls through to the next, an
// empty entry is skipped, and no match or an empty list falls to the documents folder. Only listed
// names count, so with the list "HOME" the user folder is ignored.
TEST_F(UserHomePathTest, OverrideListTakesTheFirstVariableWhoseFolderExists)
{
   struct Case
   {
      const char* velorinUser; // nullptr: unset
      const char* home;
      const char* list;
      std::string expected;
   };
   const std::vector<Case> cases = {
      {nullptr, "home", "VELORIN_USER|HOME", dir("home")},
      {"user", "home", "VELORIN_USER|HOME", dir("user")},
      {"missing", "home", "VELORIN_USER|HOME", dir("home")},
      {nullptr, "missing", "VELORIN_USER|HOME", documents()},
      {"user", "home", "HOME", dir("home")},
      {"user", "home", "|HOME", dir("home")},
      {"user", "home", "", documents()},
   };
   for (const Case& c : cases)
   {
      if (c.velorinUser != nullptr)
         ::setenv("VELORIN_USER", dir(c.velorinUser).c_str(), 1);
      else
         ::unsetenv("VELORIN_USER");
      ::setenv("HOME", dir(c.home).c_str(), 1);
      EXPECT_EQ(resolveUserHomePath(c.list).getAbsolutePath(), c.expected) << "list '" << c.list << "'";
   }
   // gtest evaluates the streamed operand only when the check fails, that is, only when the log
   // holds a line.
   EXPECT_TRUE(log_->lines().empty()) << log_->lines()[0];
}

// Whatever the case of the drive letter and whichever slash is used, both the generic and the
// native form come back as "C:/Users".
TEST_F(UserHomePathTest, DriveLetterIsUpperCasedAndTheGenericFormRebuilt)
{
   std::vector<std::pair<std::string, std::string>> cases = {
      {"c:/Users", "C:/Users"},
      {"c:\\Users", "C:/Users"},
   };
   if (workingDrive().empty())
   {
      // Windows has C:/Users itself; without drives, relative to the working directory,
      // "c:" is a plain folder name.
      boost::filesystem::create_directories(root_ / "c:" / "Users");
      boost::filesystem::current_path(root_);
      // Prefixing "/" to an absolute path gives two leading slashes, which come back unchanged
      // rather than being read as a drive.
      const std::string networkStyle = "/" + dir("home"); // "//tmp/...": a root name, not a drive
      cases.push_back({networkStyle, networkStyle});
   }
   for (const auto& c : cases)
   {
      ::setenv("HOME", c.first.c_str(), 1);
      const FilePath home = resolveUserHomePath("HOME");
      EXPECT_EQ(home.getAbsolutePath(), c.second) << c.first;
      EXPECT_EQ(home.getAbsolutePathNative(), c.second) << c.first;
   }
}

// The override list is unset, and both documents-folder queries fail in each call, giving two
// warnings each time; a USERPROFILE that names a missing folder logs nothing. The account folder
// lies under a regular file, so it cannot exist.
TEST_F(UserHomePathTest, LaterSourcesInOrderWithTheirWarnings)
{
   SKIP_WITHOUT_STAND_INS("the account's home folder is a setting of the stand-ins");
   // Both documents-folder queries fail, and USERPROFILE names a missing folder.
   const boost::filesystem::path file = root_ / "file";
   boost::filesystem::ofstream(file) << "x";
   ::setenv("XDG_DOCUMENTS_DIR", dir("missing").c_str(), 1);
   velorin::platform::setAccountHomeFolder((file / "home").string());
   ::setenv("USERPROFILE", dir("missing").c_str(), 1);
   const std::string notFound = "[] WARNING Unable to retreive user home path. HRESULT:  -2147024893\n";

   ::setenv("HOMEDRIVE", dir("home").c_str(), 1);
   ::setenv("HOMEPATH", "/../user", 1);
   // HOMEDRIVE and HOMEPATH are joined as text, not normalised: root/home + "/../user" exists,
   // since user is a sibling of home, and it comes back as written.
   EXPECT_EQ(resolveUserHomePath("VELORIN_USER|HOME").getAbsolutePath(), dir("home") + "/../user");

   ::setenv("USERPROFILE", dir("user").c_str(), 1);
   // An existing USERPROFILE wins over the drive pair.
   EXPECT_EQ(resolveUserHomePath("").getAbsolutePath(), dir("user"));
   ::setenv("USERPROFILE", dir("missing").c_str(), 1);

   ::setenv("HOMEPATH", "/missing", 1);
   // The joined drive and path is missing, so it is warned about, and HOMEDRIVE alone, an existing
   // folder, is taken.
   EXPECT_EQ(resolveUserHomePath("").getAbsolutePath(), dir("home"));

   // Three calls give six query warnings, then the single drive-pair warning from the last call.
   const std::vector<std::string> expected = {
      notFound, notFound,
      notFound, notFound,
      notFound, notFound,
      "[] WARNING Home path returned by HOMEPATH (" + dir("home") + "/missing) does not exist.\n"};
   EXPECT_EQ(messages(*log_), expected);
}

// The first call logs two query warnings, then the joined Q:/Users/me with its backslashes turned
// into slashes, then Q: alone, and then an error before returning the empty path.
TEST_F(UserHomePathTest, NothingExistsGivesTheEmptyPathAfterOneWarningPerCandidate)
{
   SKIP_WITHOUT_STAND_INS("the account's home folder is a setting of the stand-ins");
   const boost::filesystem::path file = root_ / "file";
   boost::filesystem::ofstream(file) << "x";
   ::setenv("XDG_DOCUMENTS_DIR", dir("missing").c_str(), 1);
   velorin::platform::setAccountHomeFolder((file / "home").string());
   ::setenv("USERPROFILE", dir("missing").c_str(), 1);
   ::setenv("HOME", dir("missing").c_str(), 1);
   ::setenv("HOMEDRIVE", "Q:", 1);
   ::setenv("HOMEPATH", "\\Users\\me", 1);

   EXPECT_TRUE(resolveUserHomePath("VELORIN_USER|HOME").isEmpty());
   ::unsetenv("HOMEDRIVE"); // the last source then tries C:
   // Without HOMEDRIVE, the joined candidate is neither tried nor warned about; only C: is.
   EXPECT_TRUE(resolveUserHomePath("VELORIN_USER|HOME").isEmpty());

   const std::string notFound = "[] WARNING Unable to retreive user home path. HRESULT:  -2147024893\n";
   const std::vector<std::string> expected = {
      notFound,
      notFound,
      "[] WARNING Home path returned by HOMEPATH (Q:/Users/me) does not exist.\n",
      "[] WARNING Home path returned by HOMEDRIVE (Q:) does not exist.\n",
      "[] ERROR No valid home path found for user\n",
      notFound,
      notFound,
      "[] WARNING Home path returned by HOMEDRIVE (C:) does not exist.\n",
      "[] ERROR No valid home path found for user\n"};
   EXPECT_EQ(messages(*log_), expected);
}

TEST_F(UserHomePathTest, FolderQueryFailureIsLoggedAsSignedDecimal)
{
   SKIP_WITHOUT_STAND_INS("the account's home folder is a setting of the stand-ins, and the failure is armed");
   ::unsetenv("XDG_DOCUMENTS_DIR");
   velorin::platform::setAccountHomeFolder(dir("home"));
   // The next folder query fails with 0x80004005, which is 2147500037 unsigned; read as a signed
   // 32-bit value it is 2147500037 − 4294967296 = −2147467259, the number the warning carries. The
   // result is still the folder given as the account's home.
   velorin::platform::failNext("SHGetFolderPathW", 0x80004005);
   EXPECT_EQ(resolveUserHomePath("").getAbsolutePath(), dir("home"));
   const std::vector<std::string> expected = {
      "[] WARNING Unable to retreive user home path. HRESULT:  -2147467259\n"};
   EXPECT_EQ(messages(*log_), expected);
}

// safeCurrentPath returns the working directory, and leaves it in place, while it exists. Once it
// is removed, the call changes into the revert-to path and returns that.
TEST_F(UserHomePathTest, SafeCurrentPathFallsBackWhenTheWorkingDirectoryIsGone)
{
   boost::filesystem::current_path(root_ / "user");
   EXPECT_EQ(FilePath::safeCurrentPath(FilePath(dir("home"))).getAbsolutePath(), dir("user"));
   EXPECT_EQ(boost::filesystem::current_path(), root_ / "user");

   // Windows does not let the working directory be removed: there the case does not arise.
   if (testing::workingDirectoryRemovable())
   {
      // A removed working directory is expected: silent, and the revert-to path takes over.
      boost::filesystem::remove(root_ / "user");
      EXPECT_EQ(FilePath::safeCurrentPath(FilePath(dir("home"))).getAbsolutePath(), dir("home"));
      EXPECT_EQ(boost::filesystem::current_path(), root_ / "home");

      // With the revert-to path missing too, the home path (documents folder) does.
      boost::filesystem::remove(root_ / "home");
      EXPECT_EQ(FilePath::safeCurrentPath(FilePath(dir("missing"))).getAbsolutePath(), dir("documents"));
      EXPECT_EQ(boost::filesystem::current_path(), root_ / "documents");
   }

   EXPECT_TRUE(log_->lines().empty()) << log_->lines()[0];
}

TEST_F(UserHomePathTest, ResolveAliasedPath)
{
   boost::filesystem::current_path(root_ / "user");
   const FilePath home("C:/Users/me");
   // "~" and "" give the home path, a leading "~/" is joined to it, and other relative text joins
   // the working directory. "~user" and an inner "~" are taken literally, "/etc/x" gains the
   // working drive (empty where there are no drives), and "D:/x" stays as it is.
   const std::vector<std::pair<std::string, std::string>> cases = {
      {"~", "C:/Users/me"},
      {"", "C:/Users/me"},
      {"~/docs/a.txt", "C:/Users/me/docs/a.txt"},
      {"~/", "C:/Users/me/"},
      {"docs/a.txt", dir("user") + "/docs/a.txt"},
      {"~user/a", dir("user") + "/~user/a"},
      {"a/~/b", dir("user") + "/a/~/b"},
      {"/etc/x", workingDrive() + "/etc/x"},
      {"D:/x", "D:/x"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(FilePath::resolveAliasedPath(c.first, home).getAbsolutePath(), c.second) << c.first;

   // A home given with backslashes is joined in its generic form.
   EXPECT_EQ(FilePath::resolveAliasedPath("~/a", FilePath("C:\\Users\\me")).getAbsolutePath(), "C:/Users/me/a");

   // Windows does not let the working directory be removed: there the case does not arise.
   if (testing::workingDirectoryRemovable())
   {
      // Relative text when the working directory is gone: against the home path, which
      // becomes the working directory.
      boost::filesystem::remove(root_ / "user");
      EXPECT_EQ(FilePath::resolveAliasedPath("a.txt", FilePath(dir("home"))).getAbsolutePath(),
                dir("home") + "/a.txt");
      EXPECT_EQ(boost::filesystem::current_path(), root_ / "home");
   }
}

// A 300-character value, a value holding non-ASCII UTF-8 bytes, and a non-ASCII name all read back
// whole.
TEST(GetenvWideTest, ValuesWholeOrEmpty)
{
   const std::string value300(300, 'v');
   ::setenv("VELORIN_TEST_LONG", value300.c_str(), 1);
   EXPECT_EQ(getenvWide("VELORIN_TEST_LONG"), value300);

   ::setenv("VELORIN_TEST_TEXT", "h\xC3\xA9llo \xF0\x9F\x98\x80", 1);
   EXPECT_EQ(getenvWide("VELORIN_TEST_TEXT"), "h\xC3\xA9llo \xF0\x9F\x98\x80");
   // The lookup ignores the case of the name, so the lower-case spelling finds the same variable.
   EXPECT_EQ(getenvWide("velorin_test_text"), "h\xC3\xA9llo \xF0\x9F\x98\x80");

   // Names outside ASCII are read as UTF-8.
   ::setenv("VELORIN_T\xC3\x89ST", "accent", 1);
   EXPECT_EQ(getenvWide("VELORIN_T\xC3\x89ST"), "accent");

   ::unsetenv("VELORIN_TEST_UNSET");
   ::setenv("VELORIN_TEST_EMPTY", "", 1);
   EXPECT_EQ(getenvWide("VELORIN_TEST_UNSET"), "");
   EXPECT_EQ(getenvWide("VELORIN_TEST_EMPTY"), "");
   // An unset variable, an empty value and an empty name all give the empty string.
   EXPECT_EQ(getenvWide(""), "");

   // When failNext can arm the next environment read to fail, a failed read gives the empty string
   // rather than part of the value.
   if (velorin::platform::standInsPresent()) // the failure is armed in the stand-ins
   {
      velorin::platform::failNext("GetEnvironmentVariableW", ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(getenvWide("VELORIN_TEST_TEXT"), "");
   }
}

} // namespace
} // namespace velorin::core
