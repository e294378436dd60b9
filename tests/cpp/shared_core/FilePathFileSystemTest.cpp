// FilePathFileSystemTest.cpp: the members of FilePath that look at, open and change
// real files, each test in a fresh temporary folder.
#include <shared_core/FilePath.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>
#include <shared_core/PathScope.hpp>

#include "CapturingLogDestination.hpp"
#include "ScratchFolder.hpp"
#include "UnderWine.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core {
namespace {

using testing::captureLog;

// The ways a path can end that Windows reads as the entry itself.
const char* const kEntryEndings[] = {"", "/", "\\", "//", "/.", "/./", "\\.\\"};

// One kind of entry that checkEveryEnding builds in every case folder, with the answers the
// queries must give for it. The size is the byte count makeEntries writes, so only the file has
// one: 5, from "12345".
struct EntryKind
{
   // Matches a name makeEntries creates in the case folder: "link", "folder" or "file". The link's
   // target, "linked", is never a case of its own.
   const char* name;
   bool directory;
   bool regularFile;
   // Set only for the link, which also counts as a folder. checkEveryEnding uses it to leave the
   // link's cases out where makeEntries reports that no link could be made.
   bool symlink;
   std::uint64_t size;
};

// A link to a folder counts as a folder, as it does without the ending.
const EntryKind kEntryKinds[] = {
   {"link", true, false, true, 0},
   {"folder", true, false, false, 0},
   {"file", false, true, false, 5},
};

// A file followed by a separator is named as a folder, which Windows refuses.
bool namesFileAsFolder(const EntryKind& kind, const std::string& ending)
{
   // True only for the regular file under an ending whose last character is a separator. For
   // example, "file" + "/." gives false because the last character is '.', so the path still names
   // the file, while "file" + "/./" gives true. The empty ending also gives false.
   return kind.regularFile && !ending.empty() && (ending.back() == '/' || ending.back() == '\\');
}

class FilePathFileSystemTest : public ::testing::Test
{
protected:
   // Every expected path in these tests is built from this text: the root in generic form, then
   // the relative text exactly as given. A backslash inside the relative part is kept, which the
   // backslash-name test depends on.
   std::string native(const std::string& relative) const { return root_.generic_string() + "/" + relative; }

   FilePath at(const std::string& relative) const { return FilePath(native(relative)); }

   void write(const std::string& relative, const std::string& content) const
   {
      // Parent folders are made first, so that writing straight into a nested relative path such
      // as "tree/sub/five.txt" works in a fresh root.
      boost::filesystem::create_directories(testing::pathOf(native(relative)).parent_path());
      // The stream is a temporary, closed at the end of the statement, so the content is on disk
      // before any later read. Binary mode keeps sizes equal to string lengths, e.g. 10 for
      // "0123456789".
      boost::filesystem::ofstream(testing::pathOf(native(relative)), std::ios::binary) << content;
   }

   std::string read(const std::string& relative) const
   {
      boost::filesystem::ifstream stream(testing::pathOf(native(relative)), std::ios::binary);
      // Reads the whole file through stream iterators. A missing file yields an empty string
      // rather than an error, which the comparisons treat as "not the expected content".
      return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
   }

   // Runs the checks as a user whom permissions stop.
   void asUnprivilegedUser(const std::function<void()>& checks) const
   {
      // The root folder is passed along with the checks. Callers restore access after this
      // returns.
      testing::runAsUnprivilegedUser(root_.generic_string(), checks);
   }

   // Both helpers look at the disk through testing functions rather than FilePath, so they judge
   // what FilePath did without trusting FilePath itself.
   bool present(const std::string& relative) const { return testing::entryPresent(native(relative)); }

   bool isLink(const std::string& relative) const { return testing::isSymbolicLink(native(relative)); }

   // In its own folder: a link to a folder holding a file, a real folder and a file,
   // each with its own content. Why the link cannot be made, if it cannot.
   std::string makeEntries(const std::string& folder) const
   {
      // The file inside the link's target holds "kept", which checkEveryEnding rereads after each
      // case to prove that nothing reached through the link.
      write(folder + "linked/inside.txt", "kept");
      write(folder + "folder/inner.txt", "inner");
      // Five bytes, matching the size 5 that kEntryKinds expects for "file".
      write(folder + "file", "12345");
      // Returns the text from makeSymbolicLink; an empty string means the link was made.
      return testing::makeSymbolicLink(native(folder + "linked"), native(folder + "link"));
   }

   // Checks every kind of entry under every ending, each in a fresh folder, and that
   // what the link leads to stays whole. Where no link can be made (Wine makes none),
   // the link's cases are left out.
   template <typename Check>
   void checkEveryEnding(Check check) const
   {
      // Counts cases across both loops, so each ending and kind gets its own folder: case0, case1
      // and so on. Seven endings times three kinds gives 21 folders.
      int number = 0;
      for (const char* ending : kEntryEndings)
      {
         for (const EntryKind& kind : kEntryKinds)
         {
            // Every case gets a fresh folder because a check may remove or move the entries it
            // works on.
            const std::string folder = "case" + std::to_string(number++) + "/";
            // makeEntries runs before the kind test, so the folder and file exist even when the
            // link could not be made. Only the link's case is skipped; the other two still run in
            // that folder.
            if (!makeEntries(folder).empty() && kind.symlink)
               continue;
            SCOPED_TRACE(folder + kind.name + ending);
            check(folder, kind, ending);
            // Runs after every check, skipped cases excepted. It proves that a removal, copy or
            // move of "link" plus an ending left the folder the link points to untouched.
            EXPECT_EQ("kept", read(folder + "linked/inside.txt")) << "what a link leads to stays";
         }
      }
   }

   // Each test gets a new fixture object, and so a root folder of its own; the helpers above all
   // resolve against it.
   const testing::ScratchFolder root_{"velorin-path-%%%%-%%%%"};
};

std::string readAll(std::istream& stream)
{
   // Reads whatever remains of the stream, up to its end.
   return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST_F(FilePathFileSystemTest, KindsOfEntries)
{
   // Captured before any entry is made, so that every line the queries log is counted by the check
   // at the end.
   auto log = captureLog();
   write("file.txt", "x");
   boost::filesystem::create_directory(native("folder"));
   // Where no link can be made (Wine makes none), the links' cases are left out.
   const std::set<std::string> linked = {"folder-link", "file-link", "dangling"};
   // True only if all three links were made. && stops at the first failure, so no further link is
   // tried. "gone" is never created, so "dangling" leads nowhere.
   const bool links = testing::makeSymbolicLink(native("folder"), native("folder-link")).empty() &&
                      testing::makeSymbolicLink(native("file.txt"), native("file-link")).empty() &&
                      testing::makeSymbolicLink(native("gone"), native("dangling")).empty();

   struct Case
   {
      const char* name;
      bool exists;
      bool directory;
      bool regular;
      bool symlink;
      bool junction;
   };
   // "folder-link" is expected to report a junction as well as a symlink, while "file-link"
   // reports only a symlink. "file.txt/below" passes through a file and is simply absent.
   const Case cases[] = {
      {"file.txt", true, false, true, false, false},
      {"folder", true, true, false, false, false},
      {"folder-link", true, true, false, true, true},
      {"file-link", true, false, true, true, false},
      {"dangling", false, false, false, false, false},
      {"missing", false, false, false, false, false},
      {"missing/deeper", false, false, false, false, false},
      {"file.txt/below", false, false, false, false, false},
   };
   for (const Case& c : cases)
   {
      // Where links are missing, only the three linked names are skipped. The plain cases still
      // run.
      if (!links && linked.count(c.name) > 0)
         continue;
      const FilePath path = at(c.name);
      EXPECT_EQ(c.exists, path.exists()) << c.name;
      // The static exists, given the text, must agree with the member form for every case.
      EXPECT_EQ(c.exists, FilePath::exists(native(c.name))) << c.name;
      EXPECT_EQ(c.directory, path.isDirectory()) << c.name;
      EXPECT_EQ(c.regular, path.isRegularFile()) << c.name;
      EXPECT_EQ(c.symlink, path.isSymlink()) << c.name;
      EXPECT_EQ(c.junction, path.isJunction()) << c.name;
   }
   EXPECT_FALSE(FilePath().exists());
   // An empty path and an empty text both report absent. Nothing is logged either, per the check
   // below.
   EXPECT_FALSE(FilePath::exists(""));
   EXPECT_TRUE(log->lines().empty()) << "a missing path is never an error";
}

TEST_F(FilePathFileSystemTest, AccessDeniedIsSilentOnlyForTheMember)
{
   // The inner file is written before access to its folder is denied, so the file really exists
   // but cannot be reached.
   write("locked/inner.txt", "x");
   // SKIP_UNLESS_DONE leaves the test early when denying access cannot be done here.
   SKIP_UNLESS_DONE(testing::denyAllAccess(native("locked")));
   write("tree/open/file.txt", "x");
   boost::filesystem::create_directories(native("tree/closed"));
   SKIP_UNLESS_DONE(testing::denyAllAccess(native("tree/closed")));

   // The checks run as an unprivileged user, because permissions only stop such a user. An ASSERT
   // inside the lambda returns only from the lambda, so the access restores below still run.
   asUnprivilegedUser([this] {
      auto log = captureLog();
      // The member exists answers false without logging anything.
      EXPECT_FALSE(at("locked/inner.txt").exists());
      EXPECT_TRUE(log->lines().empty());
      // The static exists answers false too, but logs exactly one line that carries the system
      // error 5.
      EXPECT_FALSE(FilePath::exists(native("locked/inner.txt")));
      ASSERT_EQ(1u, log->lines().size());
      EXPECT_NE(std::string::npos, log->lines()[0].find("system error 5")) << log->lines()[0];

      std::vector<FilePath> children;
      // Listing an unreadable folder fails with code 5, and the error's "path" property names that
      // folder.
      Error error = at("locked").getChildren(children);
      EXPECT_EQ(5, error.getCode());
      EXPECT_EQ(native("locked"), error.getProperty("path"));

      // "tree/open" can be read but "tree/closed" cannot. The walk still fails with 5, and the
      // "path" property is the folder the walk started from, not "tree/closed".
      error = at("tree").getChildrenRecursive([](int, const FilePath&) { return true; });
      EXPECT_EQ(5, error.getCode()) << "an unreadable folder ends the walk";
      EXPECT_EQ(native("tree"), error.getProperty("path"));
   });
   // Access is given back after the unprivileged run, so that the scratch folder can be removed
   // afterwards.
   testing::allowAllAccess(native("locked"));
   testing::allowAllAccess(native("tree/closed"));
}

TEST_F(FilePathFileSystemTest, Sizes)
{
   write("tree/ten.txt", "0123456789");
   write("tree/twenty.txt", "01234567890123456789");
   write("tree/sub/five.txt", "01234");
   EXPECT_EQ(10u, at("tree/ten.txt").getSize());
   // getSize of a folder is 0, not the size of its contents. A missing path also gives 0, without
   // an error.
   EXPECT_EQ(0u, at("tree").getSize());
   EXPECT_EQ(0u, at("missing").getSize());
   // getSizeRecursive sums the whole tree: 10 + 20 + 5 = 35. For a single file it is just that
   // file's size.
   EXPECT_EQ(35u, at("tree").getSizeRecursive());
   EXPECT_EQ(5u, at("tree/sub/five.txt").getSizeRecursive());
   EXPECT_EQ(0u, at("missing").getSizeRecursive());
}

TEST_F(FilePathFileSystemTest, LastWriteTime)
{
   write("file.txt", "x");
   const FilePath file = at("file.txt");
   // The value set is read back unchanged, a round trip through the file system.
   file.setLastWriteTime(1500000000);
   EXPECT_EQ(1500000000, file.getLastWriteTime());

   const FilePath missing = at("missing.txt");
   // A missing file reads as 0. Setting its time creates nothing, as the present check after it
   // shows.
   EXPECT_EQ(0, missing.getLastWriteTime());
   missing.setLastWriteTime(1500000000);
   EXPECT_FALSE(present("missing.txt"));
}

TEST_F(FilePathFileSystemTest, SymlinksAndCanonicalPaths)
{
   write("real/file.txt", "x");
   // A path that is no link comes back unchanged from resolveSymlink.
   EXPECT_EQ(at("real"), at("real").resolveSymlink());
   // The scratch root is put in canonical form, so expectations still match if the root's own path
   // passes through links.
   const std::string canonicalRoot = boost::filesystem::canonical(root_).generic_string();
   // Where links can be made (Wine makes none).
   if (testing::makeSymbolicLink("real/file.txt", native("relative-link")).empty())
   {
      // The link was made with relative text, and resolveSymlink returns that stored text as it
      // is, not completed against the link's folder. getCanonicalPath follows the link from its
      // folder to the full real path.
      EXPECT_EQ("real/file.txt", at("relative-link").resolveSymlink().getAbsolutePath());
      EXPECT_EQ(canonicalRoot + "/real/file.txt", at("relative-link").getCanonicalPath());
   }
   boost::filesystem::create_directory(native("real/sub"));
   // The "." and ".." elements are resolved on disk. "real/sub" was created just before, because a
   // canonical path needs every element to exist.
   EXPECT_EQ(canonicalRoot + "/real", at("real/./sub/..").getCanonicalPath());
   // An empty path gives empty text and throws nothing.
   EXPECT_EQ("", FilePath().getCanonicalPath());
   try
   {
      // A missing path throws instead of returning. The catch below expects a boost
      // filesystem_error with value 2 in the system category.
      at("missing").getCanonicalPath();
      ADD_FAILURE() << "a missing path has no canonical form";
   }
   catch (const boost::filesystem::filesystem_error& e)
   {
      EXPECT_EQ(2, e.code().value());
      EXPECT_STREQ("system", e.code().category().name());
   }
}

TEST_F(FilePathFileSystemTest, Equivalence)
{
   write("a/file.txt", "x");
   boost::filesystem::create_hard_link(native("a/file.txt"), native("hard"));
   // A path with a "." element and a hard link both count as the same file. A folder, or a missing
   // path on either side, gives false rather than an error.
   EXPECT_TRUE(at("a/file.txt").isEquivalentTo(at("a/./file.txt")));
   EXPECT_TRUE(at("a/file.txt").isEquivalentTo(at("hard")));
   EXPECT_FALSE(at("a/file.txt").isEquivalentTo(at("a")));
   EXPECT_FALSE(at("a/file.txt").isEquivalentTo(at("missing")));
   EXPECT_FALSE(at("missing").isEquivalentTo(at("a/file.txt")));
}

TEST_F(FilePathFileSystemTest, Children)
{
   write("folder/one.txt", "1");
   write("folder/two.txt", "2");
   // getChildren appends: the "kept" entry already in the vector stays first, and the two listed
   // files follow it.
   std::vector<FilePath> children = {FilePath("kept")};
   EXPECT_FALSE(at("folder").getChildren(children));
   ASSERT_EQ(3u, children.size());
   EXPECT_EQ("kept", children[0].getAbsolutePath());
   // The listing order is not fixed, so the two listed names are compared as a set.
   const std::set<std::string> names = {children[1].getAbsolutePath(), children[2].getAbsolutePath()};
   EXPECT_EQ((std::set<std::string>{native("folder/one.txt"), native("folder/two.txt")}), names);

   std::vector<FilePath> none;
   const Error error = at("missing").getChildren(none);
   // A missing folder is a path-not-found error carrying the folder in "path", and the vector is
   // left empty.
   EXPECT_TRUE(isPathNotFoundError(error));
   EXPECT_EQ(native("missing"), error.getProperty("path"));
   EXPECT_TRUE(none.empty());
   // Listing a file gives an error, which is truthy.
   EXPECT_TRUE(at("folder/one.txt").getChildren(none)) << "a file has no children";
}

// A listed child is the path its text names, whatever the length of its name and
// whether the name is plain ASCII.
TEST_F(FilePathFileSystemTest, ListedChildrenEqualThePathsOfTheirNames)
{
   // Names of several lengths, plus one with non-ASCII UTF-8. Each listed child must equal the
   // path built from its own text, in both narrow and wide form.
   const std::set<std::string> names = {"a", "1234567", "12345678", "name-of-seventeen", "caf\xC3\xA9-au-lait.txt"};
   for (const std::string& name : names)
      write("folder/" + name, "x");
   std::vector<FilePath> children;
   EXPECT_FALSE(at("folder").getChildren(children));
   std::set<std::string> listed;
   for (const FilePath& child : children)
   {
      const std::string name = child.getFilename();
      listed.insert(name);
      EXPECT_EQ(native("folder/" + name), child.getAbsolutePath()) << name;
      EXPECT_EQ(at("folder/" + name), child) << name;
      EXPECT_EQ(FilePath(native("folder/" + name)).getAbsolutePathW(), child.getAbsolutePathW()) << name;
   }
   EXPECT_EQ(names, listed);
}

// The children of a folder take the folder's text in generic form, whether that text
// is plain ASCII or not and whichever separators it uses.
TEST_F(FilePathFileSystemTest, ListedChildrenTakeTheFolderTextInGenericForm)
{
   const std::set<std::string> names = {"a", "plain-name.txt", "caf\xC3\xA9"};
   for (const char* folder : {"plain", "d\xC3\xA9j\xC3\xA0"})
   {
      for (const std::string& name : names)
         write(std::string(folder) + "/" + name, "x");
      for (const char* separator : {"/", "\\"})
      {
         // The folder text uses root_'s native form, the chosen separator and a trailing
         // separator. Children must still come out in generic form, with '/' separators and no
         // doubled separator.
         const std::string folderText = root_.string() + separator + folder + separator;
         SCOPED_TRACE(folderText);
         std::vector<FilePath> children;
         EXPECT_FALSE(FilePath(folderText).getChildren(children));
         std::set<std::string> listed;
         for (const FilePath& child : children)
         {
            const std::string name = child.getFilename();
            listed.insert(name);
            const FilePath expected(native(std::string(folder) + "/" + name));
            EXPECT_EQ(expected.getAbsolutePath(), child.getAbsolutePath());
            // Even the native form of a listed child uses '/', as the message says.
            EXPECT_EQ(expected.getAbsolutePath(), child.getAbsolutePathNative()) << "computed paths use '/'";
            EXPECT_EQ(expected.getAbsolutePathW(), child.getAbsolutePathW());
            EXPECT_EQ(expected, child);
         }
         EXPECT_EQ(names, listed);
      }
   }
}

TEST_F(FilePathFileSystemTest, RecursiveWalkGoesDepthFirstWithDepths)
{
   write("root/a/b/c.txt", "x");
   std::vector<std::pair<int, std::string>> visits;
   const FilePath root = at("root");
   // The callback gets each entry with its depth, where 0 means a direct child of root.
   // getRelativePath turns an entry into text such as "a/b".
   EXPECT_FALSE(root.getChildrenRecursive([&](int depth, const FilePath& entry) {
      visits.emplace_back(depth, entry.getRelativePath(root));
      return true;
   }));
   // A single chain of folders fixes the order completely: each folder comes before what it holds.
   const std::vector<std::pair<int, std::string>> expected = {{0, "a"}, {1, "a/b"}, {2, "a/b/c.txt"}};
   EXPECT_EQ(expected, visits);

   int calls = 0;
   // The callback returns false on its first call. The walk then stops after that single entry,
   // and stopping counts as success, not an error.
   EXPECT_FALSE(root.getChildrenRecursive([&](int, const FilePath&) { return ++calls, false; }));
   EXPECT_EQ(1, calls);

   // A missing starting folder fails like getChildren does: path-not-found, with the folder's text
   // in "path".
   const Error error = at("missing").getChildrenRecursive([](int, const FilePath&) { return true; });
   EXPECT_TRUE(isPathNotFoundError(error));
   EXPECT_EQ(native("missing"), error.getProperty("path"));
}

TEST_F(FilePathFileSystemTest, RecursiveWalkReportsEachFolderBeforeItsContentsAndSkipsLinkedFolders)
{
   write("root/x/1.txt", "1");
   write("root/x/y/2.txt", "2");
   write("root/z/3.txt", "3");
   write("elsewhere/hidden.txt", "h");
   // Where no link can be made (Wine makes none), the walk has no link to pass over.
   const bool linked = testing::makeSymbolicLink(native("elsewhere"), native("root/link")).empty();

   std::vector<std::string> order;
   const FilePath root = at("root");
   EXPECT_FALSE(root.getChildrenRecursive([&](int depth, const FilePath& entry) {
      const std::string relative = entry.getRelativePath(root);
      // The depth equals the number of '/' in the relative text. For example, "x/y/2.txt" has two,
      // so its depth is 2.
      EXPECT_EQ(std::count(relative.begin(), relative.end(), '/'), depth) << relative;
      order.push_back(relative);
      return true;
   }));
   const std::set<std::string> seen(order.begin(), order.end());
   std::set<std::string> expected = {"x", "x/1.txt", "x/y", "x/y/2.txt", "z", "z/3.txt"};
   if (linked)
      expected.insert("link");
   EXPECT_EQ(expected, seen);
   // Gives a name's index in the visit order. Only ancestor-before-descendant pairs are compared,
   // since the order among siblings is not fixed.
   auto position = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
   EXPECT_LT(position("x"), position("x/1.txt"));
   EXPECT_LT(position("x"), position("x/y"));
   EXPECT_LT(position("x/y"), position("x/y/2.txt"));
   EXPECT_LT(position("z"), position("z/3.txt"));
}

// Windows reads a backslash as a separator: listed as a path, "a\b.txt" would name
// "a/b.txt" one folder down, and work meant for one entry would reach the other.
TEST_F(FilePathFileSystemTest, ListingLeavesOutNamesHoldingABackslash)
{
   if (!testing::namesAreBytes())
      GTEST_SKIP() << "no Windows name holds a backslash, which separates its folders";
   // The three entries are a real file "a/b.txt", a file whose own name holds a backslash, and a
   // folder named "c\d" with a file inside it.
   write("tree/a/b.txt", "real");
   write("tree/a\\b.txt", "backslash");
   write("tree/c\\d/e.txt", "below");
   auto log = captureLog();
   // Collects which of the two backslash names appear in the log lines from index from onward.
   // Every line in that range must carry system error 123. A set is returned, so a name logged
   // twice counts once.
   const auto loggedNames = [&](std::size_t from) {
      std::set<std::string> names;
      const std::vector<std::string> lines = log->lines();
      for (std::size_t i = from; i < lines.size(); ++i)
      {
         const std::string& line = lines[i];
         EXPECT_NE(std::string::npos, line.find("system error 123")) << line;
         for (const char* name : {"tree/a\\b.txt", "tree/c\\d"})
         {
            if (line.find("path: " + native(name)) != std::string::npos)
               names.insert(name);
         }
      }
      return names;
   };
   const std::set<std::string> both = {"tree/a\\b.txt", "tree/c\\d"};

   std::vector<FilePath> children;
   EXPECT_FALSE(at("tree").getChildren(children));
   // Only "tree/a" is listed. Both backslash names are left out and logged.
   ASSERT_EQ(1u, children.size());
   EXPECT_EQ(native("tree/a"), children[0].getAbsolutePath());
   EXPECT_EQ(both, loggedNames(0));

   // Marks where the walk's log lines start, so that only lines from this step are examined.
   std::size_t logged = log->lines().size();
   std::vector<FilePath> files;
   EXPECT_FALSE(at("tree").getChildrenRecursive([&](int, const FilePath& entry) {
      if (entry.isRegularFile())
         files.push_back(entry);
      return true;
   }));
   // The walk finds only the real file. It never enters "c\d", so that folder's e.txt is neither
   // visited nor logged.
   ASSERT_EQ(1u, files.size());
   EXPECT_EQ(native("tree/a/b.txt"), files[0].getAbsolutePath());
   EXPECT_EQ(both, loggedNames(logged)) << "nothing below a folder left out is walked";
   // Only "real" counts, 4 bytes, because both left-out entries are skipped when sizing.
   EXPECT_EQ(4u, at("tree").getSizeRecursive());

   logged = log->lines().size();
   // The copy succeeds as a whole while leaving both backslash names out and logging each of them.
   EXPECT_FALSE(at("tree").copyDirectoryRecursive(at("copy")));
   EXPECT_EQ("real", read("copy/a/b.txt"));
   EXPECT_FALSE(present("copy/a\\b.txt"));
   EXPECT_FALSE(present("copy/c\\d"));
   EXPECT_EQ(both, loggedNames(logged));

   // Arms MoveFileExW to fail with ERROR_NOT_SAME_DEVICE, so that the MoveCrossDevice move takes
   // its copy-and-remove route.
   velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
   const Error error = at("tree").move(at("moved"), FilePath::MoveCrossDevice);
   // That route cannot carry the backslash names, so the move fails with ERROR_INVALID_NAME. All
   // three files stay where they were, as the reads below show.
   EXPECT_EQ(static_cast<int>(ERROR_INVALID_NAME), error.getCode()) << "a move that leaves an entry behind fails";
   EXPECT_EQ("backslash", read("tree/a\\b.txt"));
   EXPECT_EQ("below", read("tree/c\\d/e.txt"));
   EXPECT_EQ("real", read("tree/a/b.txt"));

   // Removal takes the whole tree, the left-out names included.
   EXPECT_FALSE(at("tree").remove());
   EXPECT_FALSE(present("tree")) << "removing the folder takes every entry, named or not";
}

// Linux names are bytes; one that is not UTF-8 keeps its bytes in every form of its path.
TEST_F(FilePathFileSystemTest, NameThatIsNotUtf8ReachesItsEntry)
{
   if (!testing::namesAreBytes())
      GTEST_SKIP() << "Windows names are UTF-16, never bytes that are not UTF-8";
   // Per the comment above, a name whose bytes are not valid UTF-8. It must keep those bytes in
   // every form of its path.
   const std::string name = "caf\xE9.txt";
   write("folder/" + name, "12345");
   auto log = captureLog();

   std::vector<FilePath> children;
   EXPECT_FALSE(at("folder").getChildren(children));
   ASSERT_EQ(1u, children.size());
   EXPECT_EQ(native("folder/" + name), children[0].getAbsolutePath());
   std::vector<FilePath> walked;
   EXPECT_FALSE(at("folder").getChildrenRecursive([&](int, const FilePath& entry) {
      walked.push_back(entry);
      return true;
   }));
   ASSERT_EQ(1u, walked.size());

   // Five ways of reaching the same entry. Each one must compare equal to the listed child and
   // reach the 5-byte file by the same name.
   const std::pair<const char*, FilePath> forms[] = {
      {"listed", children[0]},
      {"walked", walked[0]},
      {"from its UTF-8 text", FilePath(children[0].getAbsolutePath())},
      {"from its wide text", FilePath(children[0].getAbsolutePathW())},
      {"completed", at("folder").completePath(name)},
   };
   for (const auto& form : forms)
   {
      EXPECT_EQ(children[0], form.second) << form.first;
      EXPECT_TRUE(form.second.exists()) << form.first;
      EXPECT_TRUE(form.second.isRegularFile()) << form.first;
      EXPECT_EQ(5u, form.second.getSize()) << form.first;
      EXPECT_EQ(name, form.second.getFilename()) << form.first;
   }

   std::shared_ptr<std::istream> stream;
   ASSERT_FALSE(children[0].openForRead(stream));
   EXPECT_EQ("12345", readAll(*stream));
   // The stream is released before the copies and moves, so that no open handle still holds the
   // file.
   stream.reset();

   EXPECT_FALSE(children[0].copy(at("copy-" + name)));
   EXPECT_EQ("12345", read("copy-" + name));
   EXPECT_FALSE(at("folder").copyDirectoryRecursive(at("tree-copy")));
   EXPECT_EQ("12345", read("tree-copy/" + name));
   // Armed as in the backslash test, so the whole tree goes by copy and remove, and "tree-copy" is
   // gone afterwards.
   velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
   EXPECT_FALSE(at("tree-copy").move(at("tree-moved"), FilePath::MoveCrossDevice));
   EXPECT_EQ("12345", read("tree-moved/" + name));
   EXPECT_FALSE(present("tree-copy"));

   EXPECT_FALSE(children[0].move(at("folder/moved-" + name)));
   EXPECT_FALSE(present("folder/" + name));
   EXPECT_FALSE(at("folder/moved-" + name).remove());
   EXPECT_FALSE(present("folder/moved-" + name)) << "the removal reached the file";
   // None of these operations logged anything.
   EXPECT_TRUE(log->lines().empty());
}

// An unpaired surrogate that stands for no byte names nothing here; its text holds
// U+FFFD, and the file whose name really is U+FFFD is never reached instead.
TEST_F(FilePathFileSystemTest, PathNoNameHereCanHoldReachesNothing)
{
   if (!testing::namesAreBytes())
      GTEST_SKIP() << "a Windows name may hold any UTF-16 unit, an unpaired surrogate too";
   // Per the comment above, the UTF-8 text of U+FFFD. This file must never be reached through the
   // surrogate path.
   const std::string replacement = "caf\xEF\xBF\xBD.txt";
   write(replacement, "other");
   // The path is built from wide text holding an unpaired surrogate, 0xD800. The next line checks
   // that its narrow text equals the replacement file's path.
   const FilePath path(FilePath(native("")).getAbsolutePathW() + L"caf\xD800.txt");
   ASSERT_EQ(native(replacement), path.getAbsolutePath());

   EXPECT_FALSE(path.exists());
   EXPECT_FALSE(path.isRegularFile());
   EXPECT_EQ(0u, path.getSize());
   // Removing it returns no error, as removing a missing path does, yet the replacement file
   // survives.
   EXPECT_FALSE(path.remove());
   std::shared_ptr<std::istream> stream;
   // Opening, ensuring, copying in either direction and moving all fail. createDirectory gives
   // ERROR_INVALID_NAME.
   EXPECT_TRUE(path.openForRead(stream));
   EXPECT_TRUE(path.ensureFile());
   EXPECT_TRUE(path.copy(at("copy.txt")));
   EXPECT_TRUE(path.move(at("moved.txt")));
   EXPECT_TRUE(at(replacement).copy(path));
   EXPECT_EQ(static_cast<int>(ERROR_INVALID_NAME), path.createDirectory("").getCode());
   EXPECT_EQ("other", read(replacement));
   EXPECT_FALSE(present("copy.txt"));
   EXPECT_FALSE(present("moved.txt"));

   // A path computed from it keeps the surrogate, and names nothing either.
   const FilePath parent = FilePath(path.getAbsolutePathW() + L"/x").getParent();
   // getParent of the path plus "/x" keeps the surrogate in its wide text, so the parent misses
   // the replacement file as well.
   EXPECT_EQ(path.getAbsolutePathW(), parent.getAbsolutePathW());
   EXPECT_FALSE(parent.exists());
   EXPECT_FALSE(parent.remove());
   EXPECT_EQ("other", read(replacement));
}

TEST_F(FilePathFileSystemTest, WorkingDirectory)
{
   const FilePath original = FilePath(boost::filesystem::current_path().generic_string());
   // makeCurrentPath changes the process's working directory. The scope puts the original back
   // when the test ends.
   RestoreCurrentPathScope restore(original, ERROR_LOCATION);

   // With true, the missing folders are created first, and then the working directory moves there.
   EXPECT_FALSE(at("made/here").makeCurrentPath(true));
   EXPECT_TRUE(at("made/here").isDirectory());
   EXPECT_TRUE(boost::filesystem::equivalent(native("made/here"), boost::filesystem::current_path()));

   EXPECT_FALSE(FilePath::makeCurrentPath(native("made")));
   EXPECT_TRUE(boost::filesystem::equivalent(native("made"), boost::filesystem::current_path()));

   // Without true, a missing folder is a file-not-found error, and nothing is created.
   const Error error = at("absent").makeCurrentPath();
   EXPECT_TRUE(isFileNotFoundError(error)) << error.asString();
   EXPECT_EQ(native("absent"), error.getProperty("path"));
   EXPECT_FALSE(present("absent"));

   // As on Windows: a folder missing on the way to the last name is error 3, not 2.
   const Error deeper = at("absent/deeper").makeCurrentPath();
   // A missing folder on the way to the last name gives path-not-found instead, per the comment
   // above.
   EXPECT_TRUE(isPathNotFoundError(deeper)) << deeper.asString();
   EXPECT_EQ(native("absent/deeper"), deeper.getProperty("path"));
}

// Linux gives one errno value where Windows tells situations apart, and names others
// Windows numbers too: each failure carries the number Windows gives for it.
TEST_F(FilePathFileSystemTest, FailuresCarryTheNumbersWindowsGives)
{
   // Several cases call makeCurrentPath, and the scope restores the working directory whatever
   // they do.
   RestoreCurrentPathScope restore(FilePath(boost::filesystem::current_path().generic_string()), ERROR_LOCATION);
   write("file.txt", "x");
   // "loop" is a link to itself, so following it never ends.
   const bool loops = testing::makeSymbolicLink(native("loop"), native("loop")).empty();
   std::shared_ptr<std::istream> input;
   struct Case
   {
      const char* name;
      std::function<Error()> call;
      int expected;
      // False where the case cannot be made (Wine makes no link, Windows has no limit of
      // descriptors): it is left out.
      bool possible;
   };
   // Each call sits in a lambda so that its setup, such as taking every descriptor, lives only
   // while the call runs.
   const Case cases[] = {
      {"opening a looping link", [&] { return at("loop").openForRead(input); }, 1921, loops},
      {"opening with no descriptor left",
       [&] {
          // Holds descriptors until the lambda returns, so the open below finds none left.
          testing::DescriptorsTaken taken;
          return at("file.txt").openForRead(input);
       },
       4,
       testing::DescriptorsTaken::available()},
      {"a folder where a file stands", [&] { return at("file.txt").createDirectory(); }, 183, true},
      {"a folder below a file", [&] { return at("file.txt").createDirectory("below"); }, 3, true},
      {"the working directory on a file", [&] { return at("file.txt").makeCurrentPath(); }, 267, true},
      {"the working directory below a file", [&] { return at("file.txt/below").makeCurrentPath(); }, 3, true},
      {"the working directory on a looping link", [&] { return at("loop").makeCurrentPath(); }, 1921, loops},
   };
   for (const Case& c : cases)
   {
      // Cases that cannot be set up here are skipped rather than failed.
      if (!c.possible)
         continue;
      const Error error = c.call();
      EXPECT_EQ(c.expected, error.getCode()) << c.name << ": " << error.asString();
      // Every failure in this table belongs to the "system" category.
      EXPECT_EQ("system", error.getName()) << c.name;
   }
}

TEST_F(FilePathFileSystemTest, CompletionWithoutAWorkingDirectory)
{
   // Skipped where the working directory cannot be removed from under the process.
   if (!testing::workingDirectoryRemovable())
      GTEST_SKIP() << "Windows removes no process's working directory";
   RestoreCurrentPathScope restore(FilePath(boost::filesystem::current_path().generic_string()), ERROR_LOCATION);
   // The working directory is moved into "gone" and that folder is then removed, leaving the
   // process without a working directory.
   ASSERT_FALSE(at("gone").makeCurrentPath(true));
   ASSERT_FALSE(at("gone").remove());
   auto log = captureLog();

   const FilePath relative("rel");
   // Completing a relative path fails quietly: the path comes back unchanged, and one line is
   // logged naming both texts.
   EXPECT_EQ(relative, relative.completePath("x"));
   ASSERT_EQ(1u, log->lines().size());
   EXPECT_NE(std::string::npos, log->lines()[0].find("system error 2")) << log->lines()[0];
   EXPECT_NE(std::string::npos, log->lines()[0].find("[path: rel, path: x]")) << log->lines()[0];

   FilePath child("C:/untouched");
   // completeChildPath fails as well, and sets child to the base path itself, just as a refused
   // child does.
   const Error error = relative.completeChildPath("x", child);
   EXPECT_TRUE(isFileNotFoundError(error));
   EXPECT_EQ(relative, child);

   FilePath unique("C:/untouched");
   // uniqueFilePath fails with an error that has no properties, and leaves its output untouched.
   const Error uniqueError = FilePath::uniqueFilePath("rel", unique);
   EXPECT_TRUE(uniqueError);
   EXPECT_TRUE(uniqueError.getProperties().empty());
   EXPECT_EQ("C:/untouched", unique.getAbsolutePath());

   // An absolute base never needs the working directory. It completes normally, and the log still
   // holds only the one earlier line.
   EXPECT_EQ(native("x"), FilePath(root_.string()).completePath("x").getAbsolutePath())
      << "a rooted base does without the working directory";
   EXPECT_EQ(1u, log->lines().size());
}

TEST_F(FilePathFileSystemTest, OpeningForReadAndWrite)
{
   std::shared_ptr<std::istream> input;
   Error error = at("missing.txt").openForRead(input);
   EXPECT_TRUE(isFileNotFoundError(error));
   EXPECT_EQ(native("missing.txt"), error.getProperty("path"));
   // A failed open leaves the pointer null.
   EXPECT_EQ(nullptr, input);

   // Both modes create a missing file. Resetting the stream closes it, so the read sees "hello".
   for (bool truncate : {true, false})
   {
      const std::string name = truncate ? "created-truncating.txt" : "created-appending.txt";
      std::shared_ptr<std::ostream> output;
      ASSERT_FALSE(at(name).openForWrite(output, truncate));
      *output << "hello";
      output.reset();
      EXPECT_EQ("hello", read(name));
   }

   write("append.txt", "xyz");
   write("truncate.txt", "xyz");
   // Appending keeps "xyz" and adds "abc" after it. Truncating replaces the content with "abc".
   for (const auto& [name, truncate, expected] :
        {std::make_tuple("append.txt", false, "xyzabc"), std::make_tuple("truncate.txt", true, "abc")})
   {
      std::shared_ptr<std::ostream> output;
      ASSERT_FALSE(at(name).openForWrite(output, truncate));
      *output << "abc";
      output.reset();
      EXPECT_EQ(expected, read(name));
   }

   ASSERT_FALSE(at("append.txt").openForRead(input));
   EXPECT_EQ("xyzabc", readAll(*input));
}

TEST_F(FilePathFileSystemTest, OpeningFailures)
{
   boost::filesystem::create_directory(native("folder"));
   std::shared_ptr<std::ostream> output;
   std::shared_ptr<std::istream> input;

   // A missing parent folder gives path-not-found for both write and read. Opening for write never
   // creates the folders, as the present check confirms.
   Error error = at("no/such/folder.txt").openForWrite(output);
   EXPECT_TRUE(isPathNotFoundError(error)) << error.asString();
   EXPECT_EQ(native("no/such/folder.txt"), error.getProperty("path"));
   EXPECT_TRUE(isPathNotFoundError(at("no/such/folder.txt").openForRead(input)));
   EXPECT_FALSE(present("no"));

   // Opening a folder gives 5 in either direction, an empty path gives 3, and both pointers stay
   // null.
   EXPECT_EQ(5, at("folder").openForWrite(output, false).getCode());
   EXPECT_EQ(5, at("folder").openForRead(input).getCode());
   EXPECT_EQ(3, FilePath().openForRead(input).getCode());
   EXPECT_EQ(nullptr, output);
   EXPECT_EQ(nullptr, input);

   // Only where velorin::platform::standInsPresent() is true can CreateFileW be armed to refuse an
   // open of an existing file.
   if (velorin::platform::standInsPresent()) // the refused open is armed in the stand-ins
   {
      velorin::platform::failNext("CreateFileW", ERROR_ACCESS_DENIED);
      error = at("file.txt").openForWrite(output);
      EXPECT_EQ(5, error.getCode());
      // Such a refusal carries exactly one property, the path.
      EXPECT_EQ((Error::Properties{{"path", native("file.txt")}}), error.getProperties());
   }
}

TEST_F(FilePathFileSystemTest, SharingBetweenStreams)
{
   write("shared.txt", "data");
   const FilePath file = at("shared.txt");
   {
      // While this writer is open, a second writer in either mode and any reader are refused with
      // 32.
      std::shared_ptr<std::ostream> writer;
      ASSERT_FALSE(file.openForWrite(writer, false));
      std::shared_ptr<std::ostream> secondWriter;
      std::shared_ptr<std::istream> reader;
      for (bool truncate : {true, false})
      {
         const Error error = file.openForWrite(secondWriter, truncate);
         EXPECT_EQ(32, error.getCode());
         EXPECT_EQ(file.getAbsolutePath(), error.getProperty("path"));
      }
      EXPECT_EQ(32, file.openForRead(reader).getCode());
      EXPECT_EQ(nullptr, secondWriter);
      EXPECT_EQ(nullptr, reader);
   }
   // The refused truncating open left the content untouched.
   EXPECT_EQ("data", read("shared.txt")) << "a refused truncating open empties nothing";
   {
      // Readers share with each other: a second reader opens and reads the whole content. Writers
      // are still refused with 32.
      std::shared_ptr<std::istream> reader;
      ASSERT_FALSE(file.openForRead(reader));
      std::shared_ptr<std::istream> secondReader;
      EXPECT_FALSE(file.openForRead(secondReader));
      std::shared_ptr<std::ostream> writer;
      EXPECT_EQ(32, file.openForWrite(writer, true).getCode());
      EXPECT_EQ(32, file.openForWrite(writer, false).getCode());
      EXPECT_EQ("data", readAll(*secondReader));
   }
   std::shared_ptr<std::ostream> writer;
   // Both inner blocks have closed their streams, so a write open now succeeds.
   EXPECT_FALSE(file.openForWrite(writer)) << "closing the last stream lets the file go";
}

// The last error of an open of the file in another process (mode: read, write, append).
int openErrorInChild(const std::string& mode, const std::string& path)
{
   // SHARE_MODE_HELPER is a program run with the mode, the path and "try". Its return value is the
   // last error of its attempt to open, 0 when the open worked.
   return testing::runProgram(SHARE_MODE_HELPER, {mode, path, "try"});
}

TEST_F(FilePathFileSystemTest, SharingWithAnotherProcess)
{
   write("shared.txt", "data");
   const FilePath file = at("shared.txt");
   // Whichever way the writer was opened, another process is refused in every mode while it stays
   // open.
   for (bool truncate : {true, false})
   {
      std::shared_ptr<std::ostream> writer;
      ASSERT_FALSE(file.openForWrite(writer, truncate));
      for (const char* mode : {"read", "write", "append"})
         EXPECT_EQ(32, openErrorInChild(mode, file.getAbsolutePath())) << mode << " while writing";
   }
   std::shared_ptr<std::istream> reader;
   ASSERT_FALSE(file.openForRead(reader));
   // While a reader is open, another process may read but neither write nor append.
   EXPECT_EQ(0, openErrorInChild("read", file.getAbsolutePath()));
   EXPECT_EQ(32, openErrorInChild("write", file.getAbsolutePath()));
   EXPECT_EQ(32, openErrorInChild("append", file.getAbsolutePath()));
   reader.reset();
   EXPECT_EQ(0, openErrorInChild("write", file.getAbsolutePath())) << "the closed stream let the file go";
}

TEST_F(FilePathFileSystemTest, EnsureDirectoryAndFile)
{
   write("file.txt", "keep");
   // On an existing file, ensureDirectory returns no error and changes nothing. ensureFile
   // likewise leaves an existing folder as a folder.
   EXPECT_FALSE(at("file.txt").ensureDirectory());
   EXPECT_EQ("keep", read("file.txt"));
   EXPECT_FALSE(at("file.txt").ensureFile());
   EXPECT_EQ("keep", read("file.txt"));

   EXPECT_FALSE(at("new/folder").ensureDirectory());
   EXPECT_TRUE(at("new/folder").isDirectory());
   EXPECT_FALSE(at("new/folder").ensureFile());
   EXPECT_TRUE(at("new/folder").isDirectory());

   // ensureFile creates a missing file, empty, when its folder exists.
   EXPECT_FALSE(at("new/empty.txt").ensureFile());
   EXPECT_TRUE(at("new/empty.txt").isRegularFile());
   EXPECT_EQ(0u, at("new/empty.txt").getSize());

   // It never creates missing parent folders: it returns path-not-found, and "missing" stays
   // absent.
   const Error error = at("missing/file.txt").ensureFile();
   EXPECT_TRUE(isPathNotFoundError(error));
   EXPECT_EQ(native("missing/file.txt"), error.getProperty("path"));
   EXPECT_FALSE(present("missing"));
}

TEST_F(FilePathFileSystemTest, CreatedDirectoriesAndTheirFailures)
{
   const FilePath deep = at("a/b/c");
   // createDirectory makes every missing level. Calling it again on the existing folder is no
   // error.
   EXPECT_FALSE(deep.createDirectory());
   EXPECT_TRUE(deep.isDirectory());
   EXPECT_FALSE(deep.createDirectory());

   // With a relative argument the folders are made below the path. With an absolute one the path
   // itself is ignored, so "elsewhere" is never made.
   EXPECT_FALSE(at("a").createDirectory("x/y"));
   EXPECT_TRUE(at("a/x/y").isDirectory());
   EXPECT_FALSE(at("elsewhere").createDirectory(native("absolute")));
   EXPECT_TRUE(at("absolute").isDirectory());
   EXPECT_FALSE(present("elsewhere"));

   write("a/file", "x");
   const Error error = at("a").createDirectory("file/below");
   ASSERT_TRUE(error);
   // The error carries the base path and the target text exactly as given, "file/below",
   // uncompleted.
   EXPECT_EQ((Error::Properties{{"path", native("a")}, {"target-dir", "file/below"}}), error.getProperties());
   EXPECT_TRUE(at("a/file").createDirectory()) << "a file stands where the folder must be";
}

TEST_F(FilePathFileSystemTest, CopyRefusesAnExistingTarget)
{
   write("source.txt", "new");
   write("target.txt", "old");
   // Copying onto an existing file is refused with 80 and leaves the target's content as it was.
   const Error error = at("source.txt").copy(at("target.txt"));
   EXPECT_EQ(80, error.getCode());
   EXPECT_EQ("system", error.getName());
   EXPECT_EQ((Error::Properties{{"path", native("source.txt")}, {"target-path", native("target.txt")}}),
             error.getProperties());
   EXPECT_EQ("old", read("target.txt"));

   EXPECT_FALSE(at("source.txt").copy(at("copy.txt")));
   EXPECT_EQ("new", read("copy.txt"));
   // A missing source is file-not-found, and no target is made.
   EXPECT_TRUE(isFileNotFoundError(at("missing.txt").copy(at("other.txt"))));
   EXPECT_FALSE(present("other.txt"));
}

TEST_F(FilePathFileSystemTest, CopyDirectoryRecursive)
{
   write("source/top.txt", "top");
   write("source/sub/inner.txt", "inner");
   boost::filesystem::create_directories(native("source/empty"));
   // The recursive copy recreates the tree, empty folders included.
   EXPECT_FALSE(at("source").copyDirectoryRecursive(at("target")));
   EXPECT_EQ("top", read("target/top.txt"));
   EXPECT_EQ("inner", read("target/sub/inner.txt"));
   EXPECT_TRUE(at("target/empty").isDirectory());

   // Onto a tree holding one of the files: the others arrive, the existing one is logged.
   auto log = captureLog();
   write("partial/top.txt", "mine");
   // Onto a tree that already holds top.txt, the existing file is kept and logged once, with its
   // target-path. The other files arrive, and the copy as a whole reports no error.
   EXPECT_FALSE(at("source").copyDirectoryRecursive(at("partial")));
   EXPECT_EQ("mine", read("partial/top.txt"));
   EXPECT_EQ("inner", read("partial/sub/inner.txt"));
   ASSERT_EQ(1u, log->lines().size());
   EXPECT_NE(std::string::npos, log->lines()[0].find("target-path: " + native("partial/top.txt")));

   // A missing source folder is path-not-found.
   EXPECT_TRUE(isPathNotFoundError(at("missing").copyDirectoryRecursive(at("nowhere"))));
}

// A FIFO in a tree would hold its copy for ever: it is refused at once, logged, and the
// rest arrives. Across volumes the source then stays whole, and so does a FIFO moved
// by itself.
TEST_F(FilePathFileSystemTest, CopiesAndMovesPassOverWhatIsNoFile)
{
   auto log = captureLog();
   write("source/top.txt", "top");
   write("source/sub/inner.txt", "inner");
   const std::string fifo = native("source/pipe");
   // SKIP_UNLESS_DONE leaves the test early where no FIFO can be made.
   SKIP_UNLESS_DONE(testing::makeFifo(fifo));

   Error copied;
   // returnsPromptly runs the copy with the FIFO in the tree; the test stops if the copy fails to
   // return promptly. The FIFO is refused and logged with 1920, while every regular file is
   // copied.
   ASSERT_TRUE(testing::returnsPromptly(fifo, [&] { copied = at("source").copyDirectoryRecursive(at("target")); }));
   EXPECT_FALSE(copied) << copied.asString();
   EXPECT_EQ("top", read("target/top.txt"));
   EXPECT_EQ("inner", read("target/sub/inner.txt"));
   EXPECT_FALSE(present("target/pipe"));
   ASSERT_EQ(1u, log->lines().size());
   EXPECT_NE(std::string::npos, log->lines()[0].find("system error 1920")) << log->lines()[0];
   EXPECT_NE(std::string::npos, log->lines()[0].find("path: " + fifo)) << log->lines()[0];

   for (const char* source : {"source", "source/pipe"})
   {
      // The cross-device route is armed anew on each pass, once for the whole tree and once for
      // the FIFO alone.
      velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
      Error moved;
      ASSERT_TRUE(testing::returnsPromptly(fifo, [&] { moved = at(source).move(at("moved"), FilePath::MoveCrossDevice); }))
         << source;
      // Each move fails with 1920, naming the FIFO in "path". The source stays whole, and no FIFO
      // appears under "moved".
      EXPECT_EQ(1920, moved.getCode()) << source;
      EXPECT_EQ(fifo, moved.getProperty("path")) << source;
      EXPECT_TRUE(present("source/pipe")) << source;
      EXPECT_EQ("top", read("source/top.txt")) << source;
      EXPECT_FALSE(present("moved/pipe")) << source;
   }
}

TEST_F(FilePathFileSystemTest, CopyOrMoveIntoItsOwnTreeIsRefused)
{
   write("tree/file.txt", "x");
   for (const char* inside : {"tree/sub", "tree", "tree/./a/.."})
   {
      // A copy into the source itself or any folder below it is refused with 87, however the
      // target is written. "target-path" keeps the text as given, e.g. "tree/./a/..".
      const Error error = at("tree").copyDirectoryRecursive(at(inside));
      EXPECT_EQ(87, error.getCode()) << inside;
      EXPECT_EQ(native(inside), error.getProperty("target-path"));
   }
   // Moves into the tree are refused the same way in both modes, and nothing is created under the
   // tree.
   EXPECT_EQ(87, at("tree").move(at("tree/sub")).getCode());
   EXPECT_EQ(87, at("tree").move(at("tree/sub"), FilePath::MoveDirect).getCode());
   EXPECT_FALSE(present("tree/sub"));
   EXPECT_EQ("x", read("tree/file.txt"));

   if (testing::makeSymbolicLink(native("tree"), native("alias")).empty()) // where links can be made
   {
      // The target is checked after following links, so a target reached through "alias" is
      // refused as well.
      EXPECT_EQ(87, at("tree").copyDirectoryRecursive(at("alias/sub")).getCode()) << "links are followed";
   }
   // A sibling target is allowed.
   EXPECT_FALSE(at("tree").copyDirectoryRecursive(at("tree-copy")));
}

TEST_F(FilePathFileSystemTest, MoveOnOneVolume)
{
   write("a.txt", "a");
   write("b.txt", "b");
   // On one volume a move replaces an existing file and removes the source.
   EXPECT_FALSE(at("a.txt").move(at("b.txt")));
   EXPECT_EQ("a", read("b.txt"));
   EXPECT_FALSE(present("a.txt"));

   write("folder/inner.txt", "i");
   EXPECT_FALSE(at("folder").move(at("renamed"), FilePath::MoveDirect));
   EXPECT_EQ("i", read("renamed/inner.txt"));

   // A missing source is file-not-found, carrying both the path and the target-path.
   const Error error = at("missing").move(at("somewhere"));
   EXPECT_TRUE(isFileNotFoundError(error));
   EXPECT_EQ((Error::Properties{{"path", native("missing")}, {"target-path", native("somewhere")}}),
             error.getProperties());
}

TEST_F(FilePathFileSystemTest, MoveOntoAnotherLinkOfTheSameFileRemovesTheSourceName)
{
   SKIP_UNDER_WINE("MoveFileExW renames as rename(2) does, which leaves both names of one file in place");
   write("a.txt", "a");
   // a.txt and b.txt become two names for one file. The move must still remove the source name.
   boost::filesystem::create_hard_link(native("a.txt"), native("b.txt"));
   EXPECT_FALSE(at("a.txt").move(at("b.txt")));
   EXPECT_FALSE(present("a.txt"));
   EXPECT_EQ("a", read("b.txt"));

   // Onto its own path, however written, a move changes nothing; named as a folder,
   // the file is refused.
   boost::filesystem::create_directory(native("sub"));
   // Moving onto its own path, however it is written, succeeds and leaves the content in place.
   for (const char* same : {"b.txt", "./b.txt", "sub/../b.txt"})
   {
      EXPECT_FALSE(at("b.txt").move(at(same))) << same;
      EXPECT_EQ("a", read("b.txt")) << same;
   }
   // Naming the file as a folder, with a trailing '/', is refused with 123, and the file stays.
   EXPECT_EQ(at("b.txt").move(at("b.txt/")).getCode(), 123);
   EXPECT_EQ("a", read("b.txt"));
}

TEST_F(FilePathFileSystemTest, MoveAcrossVolumes)
{
   const std::string volume = testing::otherWritableVolume();
   if (volume.empty())
      GTEST_SKIP() << "no second writable volume";
   SKIP_UNDER_WINE("MoveFileExW refuses a folder across volumes with 5, where Windows gives 17");
   const boost::filesystem::path away = volume / boost::filesystem::unique_path("velorin-move-%%%%-%%%%");
   // Removes the folder made on the other volume when the test ends, whatever happens. The
   // error_code overload keeps the destructor from throwing.
   struct Cleanup
   {
      boost::filesystem::path path;
      ~Cleanup()
      {
         boost::system::error_code ec;
         boost::filesystem::remove_all(path, ec);
      }
   } cleanup{away};
   boost::filesystem::create_directories(away / "existing");
   const FilePath target((away / "tree").string());

   write("tree/sub/inner.txt", "inner");
   // A direct move of a folder across volumes is refused with 17, naming the target, and the
   // source stays.
   const Error direct = at("tree").move(target, FilePath::MoveDirect);
   EXPECT_EQ(17, direct.getCode());
   EXPECT_EQ(target.getAbsolutePath(), direct.getProperty("target-path"));
   EXPECT_TRUE(present("tree/sub/inner.txt"));

   // MoveCrossDevice copies the tree over and removes the source.
   EXPECT_FALSE(at("tree").move(target, FilePath::MoveCrossDevice));
   EXPECT_FALSE(present("tree"));
   EXPECT_TRUE(target.completePath("sub/inner.txt").isRegularFile());

   // Into an existing folder, under its own name.
   write("second/file.txt", "2");
   // Into an existing folder, the tree lands under its own name, as "existing/second".
   EXPECT_FALSE(at("second").move(FilePath((away / "existing").string())));
   EXPECT_TRUE(boost::filesystem::is_regular_file(away / "existing" / "second" / "file.txt"));
   EXPECT_FALSE(present("second"));

   // A file carries over by itself, replacing the target.
   write("file.txt", "new");
   std::ofstream((away / "file.txt").string()) << "old";
   // A file moves across volumes even with MoveDirect, replacing the existing target.
   EXPECT_FALSE(at("file.txt").move(FilePath((away / "file.txt").string()), FilePath::MoveDirect));
   EXPECT_FALSE(present("file.txt"));
}

TEST_F(FilePathFileSystemTest, FailedCrossDeviceCopyKeepsTheSource)
{
   SKIP_WITHOUT_STAND_INS("the move across volumes is an armed failure of MoveFileExW");
   auto log = captureLog();
   write("tree/a.txt", "a");
   write("tree/held.txt", "held");
   write("tree/z.txt", "z");
   std::shared_ptr<std::ostream> holder;
   // The open writer holds held.txt, so copying that file fails.
   ASSERT_FALSE(at("tree/held.txt").openForWrite(holder, false));

   velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
   // The copy-and-remove move fails with 32, naming the held file. The source stays whole, while
   // other files already copied, such as z.txt, remain in the target.
   const Error error = at("tree").move(at("target"), FilePath::MoveCrossDevice);
   EXPECT_EQ(32, error.getCode()) << "the copy of the held file fails";
   EXPECT_EQ(native("tree/held.txt"), error.getProperty("path"));
   EXPECT_EQ("held", read("tree/held.txt"));
   EXPECT_EQ("a", read("tree/a.txt"));
   EXPECT_EQ("z", read("target/z.txt")) << "the others were copied";
   EXPECT_EQ(1u, log->lines().size());

   // Once the holder is released, a move with the default mode also falls back to copy and remove
   // after the armed failure, and succeeds.
   holder.reset();
   velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
   EXPECT_FALSE(at("tree").move(at("fresh")));
   EXPECT_FALSE(present("tree"));
   EXPECT_EQ("held", read("fresh/held.txt"));
}

TEST_F(FilePathFileSystemTest, Remove)
{
   // Removing a missing path is no error, in either form.
   EXPECT_FALSE(at("missing").remove());
   EXPECT_FALSE(at("missing").removeIfExists());

   write("tree/sub/file.txt", "x");
   write("kept/file.txt", "k");
   // Where links can be made (Wine makes none).
   if (testing::makeSymbolicLink(native("kept"), native("tree/link")).empty() &&
       testing::makeSymbolicLink(native("kept"), native("link")).empty())
   {
      // Removing a link removes only the link.
      EXPECT_FALSE(at("link").remove());
      EXPECT_FALSE(present("link"));
   }
   // Removing a tree removes a link inside it without following it, so "kept" survives.
   EXPECT_FALSE(at("tree").remove());
   EXPECT_FALSE(present("tree"));
   EXPECT_EQ("k", read("kept/file.txt")) << "links are removed, not followed";

   EXPECT_FALSE(at("kept/file.txt").removeIfExists());
   EXPECT_FALSE(present("kept/file.txt"));
}

// A trailing separator or final "." never reaches through a link into its folder, and
// never leaves a folder's contents to be emptied without the folder.
TEST_F(FilePathFileSystemTest, EndingsNameTheEntryForQueriesAndRemoval)
{
   checkEveryEnding([this](const std::string& folder, const EntryKind& kind, const std::string& ending) {
      const FilePath path = at(folder + kind.name + ending);
      // A file named as a folder counts as absent. remove then returns no error, yet the file
      // stays.
      if (namesFileAsFolder(kind, ending))
      {
         EXPECT_FALSE(path.exists());
         EXPECT_FALSE(FilePath::exists(path.getAbsolutePath()));
         EXPECT_FALSE(path.isRegularFile());
         EXPECT_FALSE(path.remove()) << "nothing by that name to remove";
         EXPECT_TRUE(present(folder + kind.name)) << "the file stays";
         return;
      }
      EXPECT_TRUE(path.exists());
      EXPECT_TRUE(FilePath::exists(path.getAbsolutePath()));
      EXPECT_EQ(kind.directory, path.isDirectory());
      EXPECT_EQ(kind.regularFile, path.isRegularFile());
      EXPECT_EQ(kind.symlink, path.isSymlink());
      EXPECT_EQ(kind.size, path.getSize());

      // Otherwise removal takes the entry itself, and a link goes without its target.
      // removeIfExists afterwards is no error.
      EXPECT_FALSE(path.remove());
      EXPECT_FALSE(present(folder + kind.name)) << "the entry itself goes";
      EXPECT_FALSE(path.exists());
      EXPECT_FALSE(path.removeIfExists());
   });
}

TEST_F(FilePathFileSystemTest, EndingsNameTheEntryForCopyAndMove)
{
   checkEveryEnding([this](const std::string& folder, const EntryKind& kind, const std::string& ending) {
      const FilePath path = at(folder + kind.name + ending);
      // The copy target carries the same ending as the source.
      const Error copied = path.copy(at(folder + "copy" + ending));
      if (namesFileAsFolder(kind, ending))
      {
         // Named as a folder, a file is refused with 123 for both copy and move, and nothing is
         // created.
         EXPECT_EQ(123, copied.getCode());
         EXPECT_FALSE(present(folder + "copy"));
         EXPECT_EQ(123, path.move(at(folder + "moved" + ending)).getCode());
         EXPECT_EQ("12345", read(folder + kind.name)) << "the file stays";
         EXPECT_FALSE(present(folder + "moved"));
         return;
      }
      if (kind.regularFile)
      {
         EXPECT_FALSE(copied);
         EXPECT_EQ("12345", read(folder + "copy"));
      }
      else
      {
         // Only regular files can be copied: the folder and the link to a folder are refused with
         // 5.
         EXPECT_EQ(5, copied.getCode()) << "a folder is not a file to copy";
         EXPECT_FALSE(present(folder + "copy"));
      }

      EXPECT_FALSE(path.move(at(folder + "moved" + ending)));
      EXPECT_FALSE(present(folder + kind.name));
      // The moved link is still a link, and only the real folder brings inner.txt along.
      EXPECT_EQ(kind.symlink, isLink(folder + "moved")) << "a link moves as itself";
      if (kind.regularFile)
      {
         EXPECT_EQ("12345", read(folder + "moved"));
      }
      EXPECT_EQ(kind.name == std::string("folder"), present(folder + "moved/inner.txt"));
   });
}

// Removal guards, resetting and the copy-and-remove move all act through the path's
// own members, so they too stop at the link.
TEST_F(FilePathFileSystemTest, EndingsNameTheEntryForResetScopeAndCrossDeviceMove)
{
   // The entries are made directly in the root. The test is skipped if the link cannot be made.
   SKIP_UNLESS_DONE(makeEntries(""));
   {
      // The scope removes "link/" when it ends. Only the link goes; its target keeps "kept".
      RemoveOnExitScope scope(at("link/"), ERROR_LOCATION);
   }
   EXPECT_FALSE(present("link"));
   EXPECT_EQ("kept", read("linked/inside.txt"));

   SKIP_UNLESS_DONE(testing::makeSymbolicLink(native("linked"), native("link")));
   // resetDirectory on "link\\" replaces the link with an empty folder and leaves its target
   // alone.
   EXPECT_FALSE(at("link\\").resetDirectory());
   EXPECT_FALSE(isLink("link"));
   EXPECT_TRUE(at("link").isDirectory()) << "an empty folder in place of the link";
   EXPECT_EQ("kept", read("linked/inside.txt"));

   // Into an existing folder under the entry's own name, not under ".".
   SKIP_WITHOUT_STAND_INS("the move across volumes is an armed failure of MoveFileExW");
   boost::filesystem::create_directory(native("box"));
   velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
   // "folder/." moved into "box/" arrives as "box/folder", under its own name rather than ".".
   EXPECT_FALSE(at("folder/.").move(at("box/"), FilePath::MoveCrossDevice));
   EXPECT_FALSE(present("folder"));
   EXPECT_EQ("inner", read("box/folder/inner.txt"));

   boost::filesystem::remove(native("link"));
   SKIP_UNLESS_DONE(testing::makeSymbolicLink(native("linked"), native("link")));
   velorin::platform::failNext("MoveFileExW", ERROR_NOT_SAME_DEVICE);
   // A link moved by copy and remove carries its target's content to "elsewhere", removes the
   // link, and leaves the target intact.
   EXPECT_FALSE(at("link/").move(at("elsewhere"), FilePath::MoveCrossDevice));
   EXPECT_FALSE(present("link"));
   EXPECT_EQ("kept", read("elsewhere/inside.txt"));
   EXPECT_EQ("kept", read("linked/inside.txt"));
}

// ".." goes back by the text, as on Windows: "tree/link/../x" is "tree/x", never the
// "x" that stands beside the folder the link points to.
TEST_F(FilePathFileSystemTest, ParentElementsAfterALinkStayWithinTheGivenPath)
{
   write("tree/x.txt", "mine");
   write("away/target/inside.txt", "in");
   write("away/x.txt", "theirs");
   SKIP_UNLESS_DONE(testing::makeSymbolicLink(native("away/target"), native("tree/link")));

   // ".." is applied to the text before the link is followed, so this path is "tree/x.txt" (4
   // bytes, "mine") and never "away/x.txt".
   const FilePath throughLink = at("tree/link/../x.txt");
   EXPECT_EQ(4u, throughLink.getSize());
   EXPECT_FALSE(throughLink.remove());
   EXPECT_FALSE(present("tree/x.txt"));
   EXPECT_EQ("theirs", read("away/x.txt"));

   EXPECT_TRUE(at("tree/link/..").isDirectory()) << "the folder that holds the link";
   // "tree/link/../link" is the link itself, so removing it removes the link and leaves its
   // target's content.
   EXPECT_FALSE(at("tree/link/../link").remove());
   EXPECT_FALSE(isLink("tree/link"));
   EXPECT_EQ("in", read("away/target/inside.txt"));
}

// NTFS compares names without regard to case and drops a final '.' or ' ' of a name:
// each of these names the one file.
TEST_F(FilePathFileSystemTest, NamesFollowWindowsRulesOnWindows)
{
   // Runs only where velorin::platform::standInsPresent() is false. Elsewhere names keep their
   // case and a final '.' or ' '.
   if (velorin::platform::standInsPresent())
      GTEST_SKIP() << "off Windows the layer compares names case-sensitively and keeps a final '.' or ' '";
   write("folder/file.txt", "12345");
   for (const char* other : {"folder/FILE.TXT", "FOLDER/file.txt", "folder/file.txt.", "folder/file.txt "})
   {
      const FilePath path = at(other);
      EXPECT_TRUE(path.exists()) << other;
      EXPECT_TRUE(path.isRegularFile()) << other;
      EXPECT_EQ(5u, path.getSize()) << other;
      EXPECT_TRUE(path.isEquivalentTo(at("folder/file.txt"))) << other;
      std::shared_ptr<std::istream> stream;
      ASSERT_FALSE(path.openForRead(stream)) << other;
      EXPECT_EQ("12345", readAll(*stream)) << other;
   }
}

TEST_F(FilePathFileSystemTest, ResetDirectory)
{
   write("folder/a/b.txt", "x");
   // The folder's contents are removed and the folder stays, empty.
   EXPECT_FALSE(at("folder").resetDirectory());
   std::vector<FilePath> children;
   EXPECT_FALSE(at("folder").getChildren(children));
   EXPECT_TRUE(children.empty());
   // A missing folder is created.
   EXPECT_FALSE(at("fresh").resetDirectory());
   EXPECT_TRUE(at("fresh").isDirectory());
}

// A tree's members take each entry for what it leads to: a link to a file is that file,
// a link to a folder a folder not entered, and a link that leads nowhere or a FIFO
// holds no bytes. None of this is a failure.
TEST_F(FilePathFileSystemTest, TreeMembersTakeLinksForWhatTheyLeadTo)
{
   write("tree/ten.txt", "0123456789");
   write("tree/sub/five.txt", "01234");
   write("away/seven.txt", "0123456");
   write("away/folder/forty.txt", std::string(40, 'x'));
   // Each link is required. SKIP_UNLESS_DONE ends the test if one cannot be made.
   SKIP_UNLESS_DONE(testing::makeSymbolicLink(native("away/seven.txt"), native("tree/file-link")));
   SKIP_UNLESS_DONE(testing::makeSymbolicLink(native("away/folder"), native("tree/folder-link")));
   SKIP_UNLESS_DONE(testing::makeSymbolicLink(native("away/gone"), native("tree/dangling")));
   // Windows has no FIFOs: there the pipe's case is left out.
   const bool fifo = testing::makeFifo(native("tree/pipe")).empty();
   auto log = captureLog();

   // 10 + 5 + 7 = 22. The file link counts as its target's size, the folder link is not entered,
   // and the dangling link counts 0.
   EXPECT_EQ(22u, at("tree").getSizeRecursive());
   EXPECT_EQ(7u, at("tree/file-link").getSizeRecursive());
   // Started on the folder link itself, the walk does follow it: 40 bytes.
   EXPECT_EQ(40u, at("tree/folder-link").getSizeRecursive());
   EXPECT_EQ(0u, at("tree/dangling").getSizeRecursive());
   if (fifo)
   {
      EXPECT_EQ(0u, at("tree/pipe").getSizeRecursive());
   }
   EXPECT_TRUE(log->lines().empty());

   if (fifo)
   {
      // The FIFO is removed before copying, so the copy's log holds only the dangling link's line.
      ASSERT_TRUE(boost::filesystem::remove(native("tree/pipe")));
   }
   EXPECT_FALSE(at("tree").copyDirectoryRecursive(at("copy")));
   EXPECT_EQ("0123456789", read("copy/ten.txt"));
   EXPECT_EQ("01234", read("copy/sub/five.txt"));
   EXPECT_EQ("0123456", read("copy/file-link"));
   EXPECT_FALSE(isLink("copy/file-link"));
   // The folder link becomes an empty real folder. The file link becomes a plain copy of its
   // target.
   EXPECT_TRUE(at("copy/folder-link").isDirectory());
   EXPECT_FALSE(isLink("copy/folder-link"));
   EXPECT_FALSE(present("copy/folder-link/forty.txt")) << "a linked folder is not entered";
   EXPECT_FALSE(present("copy/dangling"));
   ASSERT_EQ(1u, log->lines().size()) << "only the link that leads nowhere cannot be copied";
   EXPECT_NE(std::string::npos, log->lines()[0].find("path: " + native("tree/dangling"))) << log->lines()[0];
}

// An entry that cannot be looked at, a link that leads to itself, is logged once, as
// exists logs it, and holds no bytes; the rest of the tree still counts.
TEST_F(FilePathFileSystemTest, SizeOfATreeLogsAnEntryThatCannotBeExaminedOnce)
{
   write("tree/ten.txt", "0123456789");
   // The link holds the relative text "loop", which names the link itself.
   SKIP_UNLESS_DONE(testing::makeSymbolicLink("loop", native("tree/loop")));
   auto log = captureLog();
   // Only ten.txt counts. The loop is logged once, with 1921 and its path.
   EXPECT_EQ(10u, at("tree").getSizeRecursive());
   ASSERT_EQ(1u, log->lines().size());
   EXPECT_NE(std::string::npos, log->lines()[0].find("system error 1921")) << log->lines()[0];
   EXPECT_NE(std::string::npos, log->lines()[0].find("path: " + native("tree/loop"))) << log->lines()[0];
}

TEST(FilePathNamesTest, UniqueAndTemporaryPaths)
{
   // Four groups of four lowercase hex digits joined by dashes: 16 + 3 = 19 characters.
   const std::regex digits("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}");
   FilePath unique;
   ASSERT_FALSE(FilePath::uniqueFilePath("C:/tmp", ".txt", unique));
   const std::string text = unique.getAbsolutePath();
   // For example, "C:/tmp/" (7) + 19 + ".txt" (4) = 30 characters, with the suffix starting at
   // index 26.
   ASSERT_EQ(std::string("C:/tmp/").size() + 19 + 4, text.size()) << text;
   EXPECT_EQ(0u, text.find("C:/tmp/"));
   EXPECT_TRUE(std::regex_match(text.substr(7, 19), digits)) << text;
   EXPECT_EQ(".txt", text.substr(26));

   // A backslash base comes out with '/'. An extension without a dot is appended directly after
   // the 19 characters.
   ASSERT_FALSE(FilePath::uniqueFilePath("C:\\tmp", "txt", unique));
   EXPECT_TRUE(std::regex_match(unique.getAbsolutePath(), std::regex("C:/tmp/" "[0-9a-f-]{19}txt")))
      << unique.getAbsolutePath();

   // A relative base is completed against the working directory. Cutting the last 19 characters
   // leaves ".../relative/".
   ASSERT_FALSE(FilePath::uniqueFilePath("relative", unique));
   EXPECT_EQ(boost::filesystem::current_path().generic_string() + "/relative/", unique.getAbsolutePath().substr(0, unique.getAbsolutePath().size() - 19));

   FilePath first;
   FilePath second;
   // Two temporary paths differ, sit directly in the system temp directory, take the given
   // extension, and neither is created.
   ASSERT_FALSE(FilePath::tempFilePath(first));
   ASSERT_FALSE(FilePath::tempFilePath(".log", second));
   EXPECT_NE(first, second);
   EXPECT_EQ(".log", second.getExtension());
   EXPECT_EQ(FilePath(boost::filesystem::temp_directory_path().string()), first.getParent());
   EXPECT_FALSE(first.exists());
   EXPECT_FALSE(second.exists());
}

} // namespace
} // namespace velorin::core
