// FileServingTest.cpp: files served below a base URI, with redirects, index pages,
// conditional replies and refusals of every path that could reach outside the root;
// the URI after a prefix and the WebSocket upgrade test.
#include <core/http/FileServing.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <core/http/Request.hpp>
#include <core/http/Response.hpp>
#include <core/http/Util.hpp>
#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <ScopedEnvironment.hpp>
#include <ScratchFolder.hpp>

namespace velorin::core::http {
namespace {

// Placed outside the served root. Every refusal test searches the body for "SECRET", so any leak
// of it shows.
const char kSecret[] = "SECRET outside the root";

// Each test gets its own scratch folder, with site/ as the served root and secret.txt one level
// above it, so "../secret.txt" reaches it.
class FileServingTest : public ::testing::Test
{
protected:
   FileServingTest()
   {
      // The served root is one folder down, with a secret next to it.
      write(folder_ / "secret.txt", kSecret);
      write(root() / "index.htm", "<p>index</p>");
      write(root() / "css" / "a.css", "p{}");
      // The name holds a literal "%20". Because "/static/a%20b.txt" is expected to serve this
      // file, the URI path reaches the file system without percent-decoding.
      write(root() / "a%20b.txt", "literal name");
      write(root() / "notes", "no extension");
      write(root() / "page.html", "<p>page</p>");
      // Would be a device on Windows, whatever its folder.
      write(root() / "nul.txt", "device");
      // An empty folder with no index page, used by the 500 case.
      boost::filesystem::create_directories(root() / "dir");
   }

   boost::filesystem::path root() const { return folder_ / "site"; }

   // Creates the missing parent folders first. Binary mode writes the bytes unchanged.
   static void write(const boost::filesystem::path& path, const std::string& bytes)
   {
      boost::filesystem::create_directories(path.parent_path());
      std::ofstream stream(path.string(), std::ios::binary);
      stream << bytes;
   }

   void serve(const std::string& uri, Response* response, const std::string& ifModifiedSince = std::string()) const
   {
      Request request;
      request.setUri(uri);
      request.setHeader("Host", "example.com");
      request.setHeader("Accept-Encoding", "gzip");
      if (!ifModifiedSince.empty())
         request.setHeader("If-Modified-Since", ifModifiedSince);
      util::handleFileRequest(root().string(), "/static/", request, response);
   }

   // Built before the constructor body runs, so the writes in the constructor land inside it.
   const testing::ScratchFolder folder_{"serving-%%%%-%%%%"};
};

// The query is ignored, "/static/" serves index.htm, and "/staticx" does not match the "/static/"
// prefix. The 404 page echoes the path with "/" escaped as "&#x2F;".
TEST_F(FileServingTest, ServesFilesBelowTheBaseUri)
{
   const struct
   {
      const char* uri;
      int status;
      const char* contentType;
      const char* body;
   } cases[] = {
      {"/static/", 200, "text/html", "<p>index</p>"},
      {"/static/?x=1", 200, "text/html", "<p>index</p>"},
      {"/static/css/a.css?v=3", 200, "text/css", "p{}"},
      {"/static/a%20b.txt", 200, "text/plain", "literal name"},
      {"/static/notes", 200, "text/plain", "no extension"},
      {"/static/missing.txt", 404, "text/html", "&#x2F;static&#x2F;missing.txt not found"},
      {"/other/x", 404, "text/html", "&#x2F;other&#x2F;x not found"},
      {"/staticx", 404, "text/html", "&#x2F;staticx not found"},
   };
   for (const auto& c : cases)
   {
      Response response;
      serve(c.uri, &response);
      EXPECT_EQ(c.status, response.statusCode()) << c.uri;
      EXPECT_EQ(c.contentType, response.contentType()) << c.uri;
      EXPECT_EQ(c.body, response.body()) << c.uri;
      // Content-Length matches the body on every reply, error pages included.
      EXPECT_EQ(std::to_string(response.body().size()), response.headerValue("Content-Length")) << c.uri;
      EXPECT_FALSE(response.containsHeader("Content-Encoding")) << c.uri;
      // Last-Modified and Cache-Control appear only on a 200. Error pages carry neither.
      EXPECT_EQ(c.status == 200, response.containsHeader("Last-Modified")) << c.uri;
      EXPECT_EQ(c.status == 200 ? "public, max-age=0, must-revalidate" : "",
                response.headerValue("Cache-Control"))
         << c.uri;
   }
}

// A bare "/static" is sent to the folder with its slash, as an absolute URL built from the Host
// header, and any query is dropped.
TEST_F(FileServingTest, FolderWithoutItsSlashIsRedirectedToIt)
{
   for (const char* uri : {"/static", "/static?x=1"})
   {
      Response response;
      serve(uri, &response);
      EXPECT_EQ(301, response.statusCode()) << uri;
      EXPECT_EQ("http://example.com/static/", response.headerValue("Location")) << uri;
   }
}

TEST_F(FileServingTest, EveryPathOutsideTheRootIsNotFound)
{
   const std::string absoluteSecret = (folder_ / "secret.txt").generic_string();
   // The cases cover dot segments raw and percent-encoded, absolute and UNC paths, backslashes,
   // drive letters, NTFS stream suffixes, an embedded NUL, "~" and a device name. The explicit
   // lengths keep the text after each NUL.
   const std::string uris[] = {
      "/static/../secret.txt",
      "/static/css/../../secret.txt",
      "/static/..%2fsecret.txt",
      "/static/%2e%2e/secret.txt",
      "/static/a..b",
      "/static/..",
      "/static/.../secret.txt",
      "/static//" + absoluteSecret,
      "/static/" + absoluteSecret.substr(1),
      "/static/\\secret.txt",
      "/static/..\\secret.txt",
      "/static/css\\..\\..\\secret.txt",
      "/static/\\\\host\\share\\secret.txt",
      "//host/share/secret.txt",
      "/static/C:/Windows/win.ini",
      "/static/C:secret.txt",
      "/static/C:",
      "/static/index.htm:secret",
      "/static/index.htm::$DATA",
      std::string("/static/index.htm\0/../../secret.txt", 36),
      std::string("/static/\0", 9),
      "/static/~/secret.txt",
      "/static/nul.txt",
   };
   for (const std::string& uri : uris)
   {
      Response response;
      serve(uri, &response);
      EXPECT_EQ(404, response.statusCode()) << uri;
      EXPECT_EQ(std::string::npos, response.body().find("SECRET")) << uri;
      // A Last-Modified header would show that a file was found, even with a 404 status.
      EXPECT_FALSE(response.containsHeader("Last-Modified")) << uri;
   }
}

// safeChildPath gives an empty FilePath on refusal. Otherwise the result must lie within the root
// and equal root.completePath(relative).
TEST_F(FileServingTest, SafeChildPathRefusesWhatWindowsWouldReadAsAnotherPlace)
{
   const std::string rootText = root().string();
   const FilePath rootPath(rootText);
   const struct
   {
      std::string relative;
      // Refusals cover any ".." (even inside "a..b"), backslashes, colons, NUL, and device names
      // in any case, folder or extension. They also cover a leading or trailing space or dot on
      // any name, which Windows would strip. Names that merely contain a device word
      // ("console.txt", "com10", "my-nul.txt") and a leading dot stay allowed, and "" is the root
      // itself.
      bool refused;
   } cases[] = {
      {"css/a.css", false},
      {"./index.htm", false},
      {"a%20b.txt", false},
      {"", false},
      {"/etc/passwd", true},
      {"..", true},
      {"a..b", true},
      {"css/../index.htm", true},
      {"a\\b", true},
      {"\\\\host\\share", true},
      {"C:/Windows/win.ini", true},
      {"C:win.ini", true},
      {"file:stream", true},
      {std::string("a\0b", 3), true},
      {"CON", true},
      {"nul.txt", true},
      {"css/aux", true},
      {"Com1.log", true},
      {"lpt9/x.txt", true},
      {"LPT\xC2\xB9", true},
      {"CON .txt", true},
      {"conin$", true},
      {"console.txt", false},
      {"aux data.txt", false},
      {"com10", false},
      {"my-nul.txt", false},
      {"css/prn-list.css", false},
      {" ", true},
      {"index.htm ", true},
      {"index.htm.", true},
      {"css./a.css", true},
      {"css /a.css", true},
      {"a b.txt", false},
      {".hidden", false},
   };
   for (const auto& c : cases)
   {
      const FilePath child = util::safeChildPath(rootText, c.relative);
      EXPECT_EQ(c.refused, child.isEmpty()) << c.relative;
      if (!c.refused)
      {
         EXPECT_TRUE(child.isWithin(rootPath)) << c.relative;
         EXPECT_EQ(rootPath.completePath(c.relative), child) << c.relative;
      }
   }
}

// A missing path is judged by a walk down from the root that stops at the first
// missing name: 20,000 levels cost the file system no more questions than 10, and
// the answer comes at once.
TEST_F(FileServingTest, DeepMissingPathsAskTheFileSystemNoMoreThanShallowOnes)
{
   // The number of platform calls recorded at each depth, 10 levels first and 20000 second.
   std::vector<std::size_t> questions;
   for (const int levels : {10, 20000})
   {
      std::string uri = "/static/";
      for (int i = 0; i < levels; ++i)
         uri += "c/";
      Response response;
      platform::startRecordingCalls();
      const auto start = std::chrono::steady_clock::now();
      serve(uri, &response);
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      // takeRecordedCalls returns the calls made since startRecordingCalls, so only this serve is
      // counted.
      questions.push_back(platform::takeRecordedCalls().size());
      EXPECT_EQ(404, response.statusCode()) << levels;
      // A walk that stops at the first missing name keeps even 20000 levels well under this bound.
      EXPECT_LT(elapsed.count(), 5.0) << levels;
   }
   if (platform::standInsPresent()) // the questions are counted from the calls the stand-ins record
   {
      EXPECT_GT(questions[0], 0u) << "the walk asks the file system through the platform layer";
      EXPECT_EQ(questions[0], questions[1]);
   }
}

// Links that lead out of the root are refused: relative, absolute, through a folder, from a deeper
// folder, or dangling. Links that resolve inside it are served. Each link is made before the
// checks, and the test stops as soon as one cannot be made.
TEST_F(FileServingTest, LinksThatLeadOutOfTheRootAreNotFound)
{
   namespace fs = boost::filesystem;
   write(folder_ / "outside" / "secret.txt", kSecret);
   const auto link = [this](const std::string& target, const fs::path& at) {
      return testing::makeSymbolicLink(target, (root() / at).string());
   };
   SKIP_UNLESS_DONE(link("../outside", "link"));
   SKIP_UNLESS_DONE(link(fs::absolute(folder_ / "outside" / "secret.txt").string(), "s.txt"));
   SKIP_UNLESS_DONE(link("../secret.txt", "relative.txt"));
   fs::create_directories(root() / "deep");
   SKIP_UNLESS_DONE(link("../../outside/secret.txt", fs::path("deep") / "up.txt"));
   SKIP_UNLESS_DONE(link("missing-target.txt", "dangling.txt"));
   SKIP_UNLESS_DONE(link("css/a.css", "inside.css"));
   SKIP_UNLESS_DONE(link("css", "styles"));
   // "around" leaves the root by name and comes back into it. It is judged by where it resolves,
   // so it is served.
   SKIP_UNLESS_DONE(link("../site/css", "around"));

   const struct
   {
      const char* uri;
      int status;
   } cases[] = {
      {"/static/link/secret.txt", 404},
      {"/static/link/", 404},
      {"/static/s.txt", 404},
      {"/static/relative.txt", 404},
      {"/static/deep/up.txt", 404},
      {"/static/dangling.txt", 404},
      {"/static/inside.css", 200},
      {"/static/styles/a.css", 200},
      {"/static/around/a.css", 200},
   };
   for (const auto& c : cases)
   {
      Response response;
      serve(c.uri, &response);
      EXPECT_EQ(c.status, response.statusCode()) << c.uri;
      EXPECT_EQ(std::string::npos, response.body().find("SECRET")) << c.uri;
      if (c.status == 200)
      {
         EXPECT_EQ("p{}", response.body()) << c.uri;
      }
   }

   // A child not made yet is judged by the part of it that exists.
   EXPECT_TRUE(util::safeChildPath(root().string(), "link/new.txt").isEmpty());
   // The deepest existing part is "link", which resolves outside the root, so the missing a/b
   // below it does not save the path.
   EXPECT_TRUE(util::safeChildPath(root().string(), "link/a/b/new.txt").isEmpty());
   EXPECT_FALSE(util::safeChildPath(root().string(), "styles/new.txt").isEmpty());
   // "dir" exists inside the root, and the missing a/b/new.txt below it is allowed.
   EXPECT_FALSE(util::safeChildPath(root().string(), "dir/a/b/new.txt").isEmpty());
}

// Writing through a link whose target is missing would make that target, wherever it
// lies: such a link is no child, even where a folder on its way is missing too.
TEST_F(FileServingTest, ALinkThatLeadsNowhereIsNoChild)
{
   SKIP_UNLESS_DONE(testing::makeSymbolicLink("../made-outside.txt", (root() / "dangling.txt").string()));
   SKIP_UNLESS_DONE(testing::makeSymbolicLink("../missing-folder", (root() / "nowhere").string()));
   for (const char* relative : {"dangling.txt", "nowhere/new.txt", "nowhere/a/b/new.txt"})
      EXPECT_TRUE(util::safeChildPath(root().string(), relative).isEmpty()) << relative;
   // A missing folder that is not a link is judged by its existing parent, the root, and is
   // allowed.
   EXPECT_FALSE(util::safeChildPath(root().string(), "missing/a/b/new.txt").isEmpty());
}

// The root itself may be reached through a link: its children are served.
TEST_F(FileServingTest, ARootReachedThroughALinkServesItsFiles)
{
   // The root is resolved through the link before children are compared with it, so its real
   // children count as within it.
   const boost::filesystem::path linkedRoot = folder_ / "linked-site";
   SKIP_UNLESS_DONE(testing::makeSymbolicLink("site", linkedRoot.string()));
   Request request;
   request.setUri("/static/css/a.css");
   Response response;
   util::handleFileRequest(linkedRoot.string(), "/static/", request, &response);
   EXPECT_EQ(200, response.statusCode());
   EXPECT_EQ("p{}", response.body());
}

// Only an If-Modified-Since equal to the file's Last-Modified gives 304. A 304 leaves the body
// already in the Response and sets no Content-Type, but keeps Last-Modified and the cache headers.
TEST_F(FileServingTest, MatchingIfModifiedSinceGetsNotModified)
{
   Response first;
   serve("/static/css/a.css", &first);
   const std::string lastModified = first.headerValue("Last-Modified");
   ASSERT_FALSE(lastModified.empty());
   const boost::posix_time::ptime time = util::parseHttpDate(lastModified);
   ASSERT_FALSE(time.is_not_a_date_time());

   Response second;
   ASSERT_FALSE(second.setBody("kept"));
   serve("/static/css/a.css", &second, lastModified);
   EXPECT_EQ(304, second.statusCode());
   EXPECT_FALSE(second.containsHeader("Content-Type"));
   EXPECT_EQ("kept", second.body());
   EXPECT_EQ(lastModified, second.headerValue("Last-Modified"));
   EXPECT_EQ("public, max-age=0, must-revalidate", second.headerValue("Cache-Control"));
   EXPECT_TRUE(second.containsHeader("Expires"));

   // One second later or earlier still gives 200, so the match is exact, not a before-or-after
   // test. Malformed dates give the full reply too.
   const std::string others[] = {
      util::formatHttpDate(time + boost::posix_time::seconds(1)),
      util::formatHttpDate(time - boost::posix_time::seconds(1)),
      "yesterday",
      "Mon, 32 Foo 2019 99:99:99 GMT",
      "0",
   };
   for (const std::string& ifModifiedSince : others)
   {
      Response response;
      serve("/static/css/a.css", &response, ifModifiedSince);
      EXPECT_EQ(200, response.statusCode()) << ifModifiedSince;
      EXPECT_EQ("p{}", response.body()) << ifModifiedSince;
      EXPECT_EQ("text/css", response.contentType()) << ifModifiedSince;
   }
}

// Such a time cannot be written as an HTTP date: the file goes out whole, without
// "Last-Modified", whatever "If-Modified-Since" says. ext4 holds no year past 2446, so
// the file lies in memory where the system has such a file system.
TEST_F(FileServingTest, FilesDatedOutsideTheWritableYearsAreServedWithoutLastModified)
{
   std::unique_ptr<testing::ScratchFolder> memoryFolder;
   const std::string memory = testing::memoryFolder();
   if (!memory.empty())
      memoryFolder = std::make_unique<testing::ScratchFolder>(testing::pathOf(memory), "serving-%%%%-%%%%");
   // Uses the memory-backed scratch folder when one exists, and the usual root otherwise.
   const boost::filesystem::path servedRoot = memoryFolder ? *memoryFolder : root();
   write(servedRoot / "a.css", "p{}");
   const FilePath file((servedRoot / "a.css").string());

   int held = 0;
   for (const std::int64_t time : {std::int64_t{253402300800},    // 10000-01-01
                                   std::int64_t{910692730085},    // 30828-09-14, the latest NTFS time
                                   std::int64_t{-17987443201}})   // 1399-12-31 23:59:59
   {
      // The time is read back after it is set, so a file system that clamps or refuses the value
      // skips that case.
      file.setLastWriteTime(time);
      if (file.getLastWriteTime() != time)
         continue; // the file system cannot hold it
      ++held;
      for (const char* ifModifiedSince : {"", "Fri, 31 Dec 9999 23:59:59 GMT", "Wed, 01 Jan 1400 00:00:00 GMT"})
      {
         Request request;
         request.setUri("/static/a.css");
         // An empty string means no If-Modified-Since header at all.
         if (*ifModifiedSince != '\0')
            request.setHeader("If-Modified-Since", ifModifiedSince);
         Response response;
         EXPECT_NO_THROW(util::handleFileRequest(servedRoot.string(), "/static/", request, &response)) << time;
         EXPECT_EQ(200, response.statusCode()) << time;
         EXPECT_EQ("p{}", response.body()) << time;
         EXPECT_EQ("text/css", response.contentType()) << time;
         // With no HTTP date to write, the reply is always a full 200, never a 304, whatever the
         // header says.
         EXPECT_FALSE(response.containsHeader("Last-Modified")) << time;
      }
   }
   // Skips the test when no case could be stored, since it would then have checked nothing.
   if (held == 0)
      GTEST_SKIP() << "no file system here holds such times";
}

// Both a folder with no index page and a file held open for writing give 500 with a nonempty HTML
// body.
TEST_F(FileServingTest, UnreadableFileGetsAnErrorPage)
{
   for (const char* uri : {"/static/dir", "/static/index.htm"})
   {
      // The file is held by a writer that shares it with no one, the open refused.
      std::shared_ptr<std::ostream> holder;
      if (std::string(uri) == "/static/index.htm")
      {
         // holder lives until the end of the loop body, so the file stays held through the serve
         // call below.
         ASSERT_FALSE(FilePath((root() / "index.htm").string()).openForWrite(holder, false));
      }
      Response response;
      serve(uri, &response);
      EXPECT_EQ(500, response.statusCode()) << uri;
      EXPECT_EQ("text/html", response.contentType()) << uri;
      EXPECT_FALSE(response.body().empty()) << uri;
   }
}

// A handler set on the Response replaces the default 404. It is used for missing files, refused
// paths and URIs outside the prefix alike, and it gets the original request.
TEST_F(FileServingTest, NotFoundHandlerAnswersMissingFilesAndRefusedPaths)
{
   for (const char* uri : {"/static/missing.txt", "/static/../secret.txt", "/elsewhere"})
   {
      Request request;
      request.setUri(uri);
      Response response;
      response.setNotFoundHandler([](const Request& seen, Response* reply) {
         reply->setStatusCode(410);
         reply->setBodyWithoutEncoding("handled " + seen.uri());
      });
      util::handleFileRequest(root().string(), "/static/", request, &response);
      EXPECT_EQ(410, response.statusCode()) << uri;
      EXPECT_EQ(std::string("handled ") + uri, response.body()) << uri;
   }
}

// Only HTML sent to a Qt WebKit agent is padded, to 1024 bytes. Chrome gets the bare 11-byte page,
// and CSS is never padded.
TEST_F(FileServingTest, QtWebKitClientsGetHtmlPaddedToAKilobyte)
{
   const struct
   {
      const char* uri;
      const char* userAgent;
      std::size_t size;
   } cases[] = {
      {"/static/page.html", "Mozilla/5.0 AppleWebKit/538.1 (KHTML, like Gecko) Qt/5.12", 1024},
      {"/static/page.html", "Mozilla/5.0 AppleWebKit/537.36 Chrome/120.0", 11},
      {"/static/css/a.css", "Mozilla/5.0 AppleWebKit/538.1 (KHTML, like Gecko) Qt/5.12", 3},
   };
   for (const auto& c : cases)
   {
      Request request;
      request.setUri(c.uri);
      request.setHeader("User-Agent", c.userAgent);
      Response response;
      util::handleFileRequest(root().string(), "/static/", request, &response);
      EXPECT_EQ(c.size, response.body().size()) << c.uri << " " << c.userAgent;
   }
}

// The prefix is stripped only when the URI starts with it, and the query is dropped. The path is
// percent-decoded with "+" as a space, while a bad escape such as "%zz" is kept as written.
TEST(FileServingRequestTest, PathAfterPrefixIsDecodedWithoutTheQuery)
{
   const struct
   {
      const char* uri;
      const char* prefix;
      const char* path;
   } cases[] = {
      {"/api/a%2Fb?x=1", "/api/", "a/b"},
      {"/api/a%2Fb?x=1", "/other/", "/api/a/b"},
      {"/api/a+b", "", "/api/a b"},
      {"/api/", "/api/", ""},
      {"/api/%zz?q", "/api/", "%zz"},
      {"/ap", "/api/", "/ap"},
   };
   for (const auto& c : cases)
   {
      Request request;
      request.setUri(c.uri);
      EXPECT_EQ(c.path, util::pathAfterPrefix(request, c.prefix)) << c.uri << " " << c.prefix;
   }
}

// Connection is split on commas and each token is compared with "Upgrade" ignoring case. Text that
// merely contains the word, like "Upgraded" or "NoUpgrade", does not count.
TEST(FileServingRequestTest, WebSocketUpgradeIsTheWordUpgradeInConnection)
{
   const struct
   {
      const char* connection; // null: no header
      bool upgrade;
   } cases[] = {
      {"keep-alive, Upgrade", true},
      {"Upgrade", true},
      {"upgrade", true},
      {"UPGRADE,close", true},
      {"Upgraded", false},
      {"NoUpgrade", false},
      {"keep-alive", false},
      {"", false},
      {nullptr, false},
   };
   for (const auto& c : cases)
   {
      Request request;
      if (c.connection)
         request.setHeader("Connection", c.connection);
      EXPECT_EQ(c.upgrade, util::isWebSocketUpgrade(request)) << (c.connection ? c.connection : "(none)");
   }
}

} // namespace
} // namespace velorin::core::http
