// URLTest.cpp: splitting absolute URLs, and cleaning, completing and relating paths,
// with the odd cases the arithmetic keeps on purpose and hostile input.
#include <core/http/URL.hpp>

#include <sstream>

#include <gtest/gtest.h>

#include <CapturingLogDestination.hpp>

namespace velorin::core::http {
namespace {

TEST(URLTest, ConstructorSplitsHttpURLsOnly)
{
   using namespace std::string_literals;
   const struct
   {
      std::string text;
      const char* protocol;
      const char* host;
      std::string path;
   } cases[] = {
      {"http://www.example.com/a/b?x=1#f", "http", "www.example.com", "/a/b?x=1#f"},
      {"HTTPS://Example.COM", "HTTPS", "Example.COM", ""},
      {"hTTp://example.com/", "hTTp", "example.com", "/"},
      {"http://user:secret@example.com:8080/p", "http", "user:secret@example.com:8080", "/p"},
      {"http://[::1]:8080/x", "http", "[::1]:8080", "/x"},
      {"http://example.com?q=/a", "http", "example.com", "?q=/a"},
      {"http://example.com#/frag", "http", "example.com", "#/frag"},
      {"http://example.com/a\nb", "http", "example.com", "/a\nb"},
      {"http://h\xC3\xA9st/\xE2\x82\xAC", "http", "h\xC3\xA9st", "/\xE2\x82\xAC"},
      // The text counts up to its first NUL.
      {"http://example.com/a\0/b"s, "http", "example.com", "/a"},
      {"ftp://example.com/x", "", "", ""},
      {"http:///x", "", "", ""},
      {"https:/example.com/x", "", "", ""},
      {" http://example.com/", "", "", ""},
      {"www.example.com/a", "", "", ""},
      {"/relative/path", "", "", ""},
      {"", "", "", ""},
      {"\0http://example.com/"s, "", "", ""},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.text);
      const URL url(c.text);
      EXPECT_EQ(c.text, url.absoluteURL());
      EXPECT_EQ(c.protocol, url.protocol());
      EXPECT_EQ(c.host, url.host());
      EXPECT_EQ(c.path, url.path());

      std::ostringstream stream;
      stream << url;
      EXPECT_EQ(c.text, stream.str());
   }
}

TEST(URLTest, CleanupPathResolvesFoldersOnly)
{
   const struct
   {
      const char* path;
      const char* cleaned;
   } cases[] = {
      // The library's self-check holds the plain cases.
      {"a/./b/./c", "a/b/c"},
      {"//a///b/", "/a/b/"},
      // The last segment is what the path names and is never resolved.
      {"/foo/bar/../..", "/foo/.."},
      {"a/..", "a/.."},
      {"/a/b/.", "/a/b/."},
      // A ".." with nothing left to remove stays, even above the root.
      {"/../a", "/../a"},
      {"../../a/", "../../a/"},
      {"/a/b/../../../c", "/../c"},
      {"a/../../b/../c", "../c"},
      // Query and fragment go along untouched, and the first '?' splits even inside
      // a fragment.
      {"/foo/bar/../..?q=/./", "/foo/..?q=/./"},
      {"/a/../b#/../", "/b#/../"},
      {"/a/#x/../b?c/../d", "/a/b?c/../d"},
      {"/\xC3\xA9/../\xFF/./x", "/\xFF/x"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(c.cleaned, URL::cleanupPath(c.path));
      EXPECT_EQ(c.cleaned, URL::cleanupPath(c.cleaned));
   }
}

TEST(URLTest, CompleteAgainstAnAbsoluteBaseKeepsItsProtocolAndHost)
{
   const struct
   {
      const char* basePath;
      const char* reference;
      const char* completedPath;
   } cases[] = {
      // The library's self-check holds the plain cases.
      {"/foo/bar/", "./baz/./qux", "/foo/bar/baz/qux"},
      // An empty reference gives the folder, as a cookie's implicit path needs.
      {"", "", "/"},
      {"/a/b", "", "/a/"},
      {"?x=/y/z", "c", "/c"},
      {"/a/b?x=/y/z#/w", "c", "/a/c"},
      // The base's fragment plays no part, even where a '?' in it would split.
      {"#a?b/c", "x", "/x"},
      {"/a/b#c/d?e", "x", "/a/x"},
      {"/a/b", "c?d=/../e#/../f", "/a/c?d=/../e#/../f"},
      {"/a/b", "../../../x", "/../../x"},
      // A reference without a host of its own cannot leave the base's host.
      {"/a/b", "//evil.example/x", "/evil.example/x"},
      {"/a/b", "ftp://other.example/x", "/a/ftp:/other.example/x"},
   };
   for (const char* host : {"http://www.example.com", "http://www.example.com:80",
                            "HTTPS://user@example.com:8443"})
   {
      for (const auto& c : cases)
      {
         const std::string base = std::string(host) + c.basePath;
         SCOPED_TRACE(base + " + " + c.reference);
         EXPECT_EQ(host + std::string(c.completedPath), URL::complete(base, c.reference));
      }
   }
}

TEST(URLTest, CompleteReturnsAnAbsoluteReferenceUnchanged)
{
   for (const char* reference : {"http://www.example.org/foo/../bar", "HTTPS://other.example"})
   {
      EXPECT_EQ(reference, URL::complete("http://www.example.com/a/", reference));
      EXPECT_EQ(reference, URL::complete("/a/b", reference));
   }
}

TEST(URLTest, CompleteAgainstARelativeBase)
{
   const struct
   {
      const char* base;
      const char* reference;
      const char* completed;
   } cases[] = {
      // The library's self-check holds the plain cases.
      {"../foo/bar/", "../../../baz/qux", "../../baz/qux"},
      {"/a/b", "", "/a/"},
      {"/a", "", "/"},
      {"", "", ""},
      // A base without '/' names a file and no folder.
      {"foo", "bar", "bar"},
      {"foo?x/y", "bar", "bar"},
      {"ftp://example.com/a/b", "c", "ftp:/example.com/a/c"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
      EXPECT_EQ(c.completed, URL::complete(c.base, c.reference));
   }
}

TEST(URLTest, UncompleteRelatesTheTargetToTheBaseFolder)
{
   const struct
   {
      const char* base;
      const char* target;
      const char* relative;
   } cases[] = {
      {"/foo/bar/baz", "/foo/qux/quux", "../qux/quux"},
      {"/foo/bar/baz/", "/foo/qux/quux", "../../qux/quux"},
      {"/bar/baz", "/qux/quux", "../qux/quux"},
      {"/a/b", "/a/c", "c"},
      {"/a/b", "/a/", ""},
      {"/", "/a/b", "a/b"},
      {"/a/b/c/", "/", "../../../"},
      {"/a/./b/../c", "/a/x/../y", "y"},
      // The base's own query plays no part; the target's stays.
      {"/a/b?q=/x/y", "/a/c?d=/e#f", "c?d=/e#f"},
      {"/a/b#c/d?e", "/a/x", "x"},
      // A relative target is first completed against the base.
      {"/foo/bar", "baz?x#y", "baz?x#y"},
      {"/foo/bar", "../baz", "../baz"},
      // Without an absolute base only the target's path is left.
      {"a/b", "c?x", "c"},
      {"", "/x/y#z", "/x/y"},
      // Another host cannot be reached from a path.
      {"/a/b", "http://example.com/x?y", "http://example.com/x?y"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
      EXPECT_EQ(c.relative, URL::uncomplete(c.base, c.target));
   }
}

TEST(URLTest, ParentPathAndSplitPathAndQuery)
{
   const struct
   {
      const char* path;
      const char* pathPart;
      const char* rest;
      const char* parent;
   } cases[] = {
      {"foo", "foo", "", "foo"},
      {"/a/b?x=1", "/a/b", "?x=1", "/a/"},
      {"/a/b/", "/a/b/", "", "/a/b/"},
      {"/a?b#c", "/a", "?b#c", "/"},
      {"/a/b#c/d", "/a/b", "#c/d", "/a/"},
      {"/a#b/c?d", "/a#b/c", "?d", "/a#b/"},
      {"?x/y", "", "?x/y", ""},
      {"", "", "", ""},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.path);
      std::string pathPart = "old";
      std::string rest = "old";
      URL::splitPathAndQuery(c.path, &pathPart, &rest);
      EXPECT_EQ(c.pathPart, pathPart);
      EXPECT_EQ(c.rest, rest);
      EXPECT_EQ(c.parent, URL::parentPath(c.path));

      std::string only = "old";
      URL::splitPathAndQuery(c.path, &only, nullptr);
      EXPECT_EQ(c.pathPart, only);
      URL::splitPathAndQuery(c.path, nullptr, &only);
      EXPECT_EQ(c.rest, only);
   }
}

TEST(URLTest, SplitAtQueryLeavesTheQueryWhenThereIsNone)
{
   const struct
   {
      const char* url;
      const char* path;
      const char* query;
   } cases[] = {
      {"", "old path", "old query"},
      {"/a", "/a", "old query"},
      {"/a?", "/a", "old query"},
      {"/a?x=1?y#z", "/a", "x=1?y#z"},
      {"?x", "", "x"},
      {"/a#f?x", "/a#f", "x"},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.url);
      std::string path = "old path";
      std::string query = "old query";
      URL::splitAtQuery(c.url, &path, &query);
      EXPECT_EQ(c.path, path);
      EXPECT_EQ(c.query, query);
      URL::splitAtQuery(c.url, nullptr, nullptr);
   }
}

TEST(URLTest, SelfCheckPassesSilently)
{
   const auto log = testing::captureLog();
   URL::test();
   for (const std::string& line : log->lines())
      ADD_FAILURE() << line;
}

TEST(URLTest, HugeInputIsHandledInLinearTime)
{
   std::string climbs;
   std::string folders;
   for (int i = 0; i < 100000; ++i)
   {
      climbs += "a/../";
      folders += "a/";
   }
   EXPECT_EQ("", URL::cleanupPath(climbs));
   EXPECT_EQ("/" + folders + "x?" + climbs, URL::cleanupPath("/" + folders + "./x?" + climbs));
   EXPECT_EQ("http://example.com/" + folders + "x", URL::complete("http://example.com/" + folders + "y", "x"));
   EXPECT_EQ("x", URL::uncomplete("/" + folders + "y", "/" + folders + "x"));

   const std::string host(1 << 20, 'h');
   const URL url("http://" + host + "/" + folders);
   EXPECT_EQ(host, url.host());
   EXPECT_EQ("/" + folders, url.path());
}

} // namespace
} // namespace velorin::core::http
