// SettingsTest.cpp: settings loaded from, and written byte for byte to, real files;
// when they are written, and what typed reads make of stored text.
#include <core/Settings.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <CapturingLogDestination.hpp>
#include <ScratchFolder.hpp>
#include <support/TestPlatform.hpp>

namespace velorin::core {
namespace {

// Each test works in its own scratch folder, using helpers that name a file there, write raw bytes
// to it and read them back.
class SettingsTest : public ::testing::Test
{
protected:
   // Only builds the path; the file need not exist.
   FilePath file(const std::string& name = "settings.conf") const { return FilePath((folder_ / name).string()); }

   FilePath fileWith(const std::string& bytes, const std::string& name = "settings.conf") const
   {
      // The temporary stream is destroyed at the end of the statement, so the bytes are flushed to
      // disk before the path is returned.
      std::ofstream((folder_ / name).string(), std::ios::binary) << bytes;
      return file(name);
   }

   std::string bytesOf(const FilePath& path) const
   {
      // Binary mode keeps the bytes exactly as stored, line endings included.
      std::ifstream stream(path.getAbsolutePath(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
   }

   // How often the file was written anew while the action ran, as the system reports
   // it: each write of the settings puts a fresh file into place once, moved there the
   // first time and replacing the old file after that.
   template <typename Action>
   long writesDuring(Action action) const
   {
      testing::FileWrites writes(folder_.string(), "settings.conf");
      action();
      return writes.take();
   }

   testing::ScratchFolder folder_{"settings-test-%%%%-%%%%"};
};

TEST_F(SettingsTest, ValuesAreWrittenByteForByteAndReadBack)
{
   const FilePath path = file();
   {
      Settings settings;
      // Initializing with an absent file succeeds and creates no file.
      ASSERT_FALSE(settings.initialize(path));
      EXPECT_FALSE(boost::filesystem::exists(path.getAbsolutePath()));
      // An absent name set empty writes nothing; the next write takes it along.
      settings.set("empty", std::string());
      settings.set("text", std::string("say \"hi\"\nthen\tgo"));
      settings.set("literal", "as written");
      // Typed values are stored as text: ints in decimal, doubles with six decimals, and bools as
      // 1 and 0.
      settings.set("count", 42);
      settings.set("negative", -7);
      settings.set("ratio", 0.5);
      settings.set("on", true);
      settings.set("off", false);
   }
   // Each line is name="value" with quotes, newlines and tabs escaped, and the lines are sorted by
   // name.
   EXPECT_EQ("count=\"42\"\n"
             "empty=\"\"\n"
             "literal=\"as written\"\n"
             "negative=\"-7\"\n"
             "off=\"0\"\n"
             "on=\"1\"\n"
             "ratio=\"0.500000\"\n"
             "text=\"say \\\"hi\\\"\\nthen\\tgo\"\n",
             bytesOf(path));

   Settings settings;
   ASSERT_FALSE(settings.initialize(path));
   // Reading undoes the escapes, giving back the original quote, newline and tab characters.
   EXPECT_EQ("say \"hi\"\nthen\tgo", settings.get("text", "default"));
   EXPECT_EQ("as written", settings.get("literal", "default"));
   EXPECT_EQ(42, settings.getInt("count", 0));
   EXPECT_EQ(-7, settings.getInt("negative", 0));
   EXPECT_EQ(0.5, settings.getDouble("ratio", 0.0));
   EXPECT_TRUE(settings.getBool("on", false));
   EXPECT_FALSE(settings.getBool("off", true));
   // The empty value was written along with later changes, so it is present after reloading.
   EXPECT_TRUE(settings.contains("empty"));
   EXPECT_EQ("", settings.get("empty", "default"));
   EXPECT_FALSE(settings.contains("absent"));
   EXPECT_EQ("default", settings.get("absent", "default"));

   std::vector<std::pair<std::string, std::string>> entries;
   settings.forEach([&](const std::string& name, const std::string& value) { entries.emplace_back(name, value); });
   // ForEach visits the entries in name order, which is why "count" comes first and "text" comes
   // last.
   ASSERT_EQ(8u, entries.size());
   EXPECT_EQ(std::make_pair(std::string("count"), std::string("42")), entries.front());
   EXPECT_EQ("text", entries.back().first);
}

TEST_F(SettingsTest, AStringLiteralIsStoredAsItsText)
{
   Settings settings;
   ASSERT_FALSE(settings.initialize(file()));
   // A null C string is stored as an empty value, and the name still counts as present.
   settings.set("null", static_cast<const char*>(nullptr));
   settings.set("name", "text");
   const char* pointer = "pointed";
   settings.set("pointer", pointer);
   EXPECT_EQ("text", settings.get("name", ""));
   EXPECT_EQ("pointed", settings.get("pointer", ""));
   EXPECT_TRUE(settings.contains("null"));
   EXPECT_EQ("", settings.get("null", "default"));
   EXPECT_EQ("name=\"text\"\nnull=\"\"\npointer=\"pointed\"\n", bytesOf(file()));
}

TEST_F(SettingsTest, OnlyEffectiveChangesOutsideABatchWrite)
{
   Settings settings;
   ASSERT_FALSE(settings.initialize(file()));
   // The same fixture carries its values from case to case, so each expected count depends on the
   // state left by the cases before it.
   const struct
   {
      const char* name;
      std::function<void()> change;
      long writes;
   } cases[] = {
      {"a new value", [&] { settings.set("a", "1"); }, 1},
      {"the same text again", [&] { settings.set("a", "1"); }, 0},
      {"the same value typed", [&] { settings.set("a", 1); }, 0},
      {"the same value as bool", [&] { settings.set("a", true); }, 0},
      {"a changed value", [&] { settings.set("a", "2"); }, 1},
      {"a double again", [&] { settings.set("d", 0.5); settings.set("d", 0.5); }, 1},
      {"an absent name set empty", [&] { settings.set("e", ""); }, 0},
      {"a direct write", [&] { settings.writeSettings(); }, 1},
      {"an empty batch", [&] { settings.beginUpdate(); settings.set("a", "2"); settings.endUpdate(); }, 0},
      {"three changes in a batch",
       [&] {
          settings.beginUpdate();
          settings.set("a", "3");
          settings.set("b", 4);
          settings.beginUpdate(); // no nesting: one end closes the batch
          settings.set("c", false);
          settings.endUpdate();
       },
       1},
      {"a change after the batch ended", [&] { settings.set("a", "4"); }, 1},
   };
   for (const auto& test : cases)
   {
      EXPECT_EQ(test.writes, writesDuring(test.change)) << test.name;
   }
   // "e" appears in the file even though setting it wrote nothing, because later writes took it
   // along.
   EXPECT_EQ("a=\"4\"\nb=\"4\"\nc=\"0\"\nd=\"0.500000\"\ne=\"\"\n", bytesOf(file()));
}

TEST_F(SettingsTest, ChangesOfABatchThatNeverEndsAreNotWritten)
{
   const FilePath path = fileWith("kept=\"yes\"\n");
   {
      Settings settings;
      ASSERT_FALSE(settings.initialize(path));
      settings.beginUpdate();
      // While a batch is open the file keeps its old bytes; leaving scope without endUpdate does
      // not write them either.
      settings.set("kept", "no");
      settings.set("added", 1);
      EXPECT_EQ("kept=\"yes\"\n", bytesOf(path));
   }
   EXPECT_EQ("kept=\"yes\"\n", bytesOf(path));
}

TEST_F(SettingsTest, MalformedLinesAreSkippedAndTheFirstOfARepeatedNameKept)
{
   // The file mixes lines without '=', a blank line, an empty name, an unquoted value, an
   // unterminated quote, a repeated name and non-UTF-8 bytes.
   const FilePath path = fileWith("no equals sign\n"
                                  "\n"
                                  "  spaced  =  \"padded\"  \n"
                                  "=\"no name\"\n"
                                  "bare=unquoted text\n"
                                  "broken=\"unterminated\n"
                                  "twice=\"first\"\n"
                                  "twice=\"second\"\n"
                                  "\xff\xfe=\"\xc3\"\n");
   Settings settings;
   ASSERT_FALSE(settings.initialize(path));
   // Spaces around the name and around the quoted value are trimmed, and quotes around a value are
   // optional.
   EXPECT_EQ("padded", settings.get("spaced", "default"));
   EXPECT_EQ("unquoted text", settings.get("bare", "default"));
   EXPECT_EQ("first", settings.get("twice", "default"));
   EXPECT_FALSE(settings.contains("no equals sign"));
   // Whatever else the lines gave, reading them crashed nothing and the settings write
   // back and load again as they are.
   settings.set("spaced", "changed");
   Settings reloaded;
   ASSERT_FALSE(reloaded.initialize(path));
   std::map<std::string, std::string> before, after;
   settings.forEach([&](const std::string& name, const std::string& value) { before[name] = value; });
   reloaded.forEach([&](const std::string& name, const std::string& value) { after[name] = value; });
   EXPECT_EQ(before, after);
}

TEST_F(SettingsTest, ValuesThatDoNotConvertGiveTheDefault)
{
   // Conversions need the whole text: leading spaces, trailing characters and a decimal comma all
   // fail.
   const FilePath path = fileWith("empty=\"\"\n"
                                  "text=\"abc\"\n"
                                  "trailing=\"12a\"\n"
                                  "spaced=\" 12\"\n"
                                  "huge=\"99999999999999999999\"\n"
                                  "two=\"2\"\n"
                                  "fraction=\"1.5\"\n"
                                  "comma=\"1,5\"\n"
                                  "word=\"true\"\n");
   Settings settings;
   ASSERT_FALSE(settings.initialize(path));
   const struct
   {
      const char* name;
      int intValue;
      double doubleValue;
      bool boolValue;
   } cases[] = {
      {"empty", -1, -1.0, true},
      {"absent", -1, -1.0, true},
      {"text", -1, -1.0, true},
      {"trailing", -1, -1.0, true},
      {"spaced", -1, -1.0, true},
      {"huge", -1, 99999999999999999999.0, true},
      {"two", 2, 2.0, true},
      {"fraction", -1, 1.5, true},
      {"comma", -1, -1.0, true},
      {"word", -1, -1.0, true},
   };
   for (const auto& test : cases)
   {
      EXPECT_EQ(test.intValue, settings.getInt(test.name, -1)) << test.name;
      EXPECT_EQ(test.doubleValue, settings.getDouble(test.name, -1.0)) << test.name;
      EXPECT_EQ(test.boolValue, settings.getBool(test.name, true)) << test.name;
      // No value here reads as a bool, neither "2" nor "true", so each default comes back
      // unchanged.
      EXPECT_FALSE(settings.getBool(test.name, false)) << test.name;
   }
   EXPECT_EQ("", settings.get("empty", "default"));
}

TEST_F(SettingsTest, LoadingAgainRebindsAndReplacesTheValues)
{
   Settings settings;
   ASSERT_FALSE(settings.initialize(fileWith("a=\"1\"\n", "first.conf")));
   // A second initialize drops the first file's values, and later writes go only to the new file.
   ASSERT_FALSE(settings.initialize(fileWith("b=\"2\"\n", "second.conf")));
   EXPECT_FALSE(settings.contains("a"));
   settings.set("c", 3);
   EXPECT_EQ("a=\"1\"\n", bytesOf(file("first.conf")));
   EXPECT_EQ("b=\"2\"\nc=\"3\"\n", bytesOf(file("second.conf")));
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsReturnedWithTheSettingsFile)
{
   boost::filesystem::create_directory(folder_ / "folder");
   // Two files that cannot be read: a directory, and a path inside a missing folder.
   for (const char* name : {"folder", "missing/settings.conf"})
   {
      std::shared_ptr<std::istream> stream;
      const Error expected = file(name).openForRead(stream);
      ASSERT_TRUE(expected) << name;
      Settings settings;
      const Error error = settings.initialize(file(name));
      // Initialize returns the error that openForRead gives for the same path, with the path added
      // under "settings-file".
      EXPECT_EQ(expected, error) << name;
      EXPECT_EQ(file(name).getAbsolutePath(), error.getProperty("settings-file")) << name;
   }
}

// Each of these names would read back as another name, or not at all.
TEST_F(SettingsTest, ANameTheFileCannotHoldIsRefusedAndChangesNothing)
{
   // Each name has leading or trailing blanks, a line break or an '='.
   const char* const names[] = {" admin", "\tadmin", "admin ", "admin\t", "a\nadmin", "a\radmin",
                                "admin\r", "\nadmin", "a=b", "admin=", "=admin"};
   for (const char* name : names)
   {
      SCOPED_TRACE(::testing::PrintToString(name));
      const FilePath path = file();
      Settings settings;
      ASSERT_FALSE(settings.initialize(path));
      settings.set("admin", "0");
      const std::string before = bytesOf(path);

      const auto log = testing::captureLog();
      // A refused set writes nothing and logs one ERROR line carrying system error 22 and the
      // name.
      EXPECT_EQ(0, writesDuring([&] { settings.set(name, "1"); }));
      const std::vector<std::string> lines = log->lines();
      ASSERT_EQ(1u, lines.size());
      EXPECT_NE(std::string::npos, lines[0].find("ERROR system error 22 ")) << lines[0];
      EXPECT_NE(std::string::npos, lines[0].find("name: " + std::string(name))) << lines[0];
      EXPECT_FALSE(settings.contains(name));
      EXPECT_EQ(before, bytesOf(path));

      // This later set does write the file, and the reload then shows only "admin" and "other".
      settings.set("other", 2); // a later write holds the refused name neither
      Settings reloaded;
      ASSERT_FALSE(reloaded.initialize(path));
      EXPECT_EQ("0", reloaded.get("admin", ""));
      EXPECT_EQ("2", reloaded.get("other", ""));
      reloaded.forEach([](const std::string& stored, const std::string&) {
         EXPECT_TRUE(stored == "admin" || stored == "other") << stored;
      });
   }
}

TEST_F(SettingsTest, AFailedWriteIsLoggedAndKeepsTheValues)
{
   // The test runs only where the platform calls can be replaced; failNext then makes the next
   // ReplaceFileW fail with ERROR_DISK_FULL, whose value is 112.
   SKIP_WITHOUT_STAND_INS("the failed replacement is armed in ReplaceFileW");
   const FilePath path = fileWith("a=\"old\"\n");
   Settings settings;
   ASSERT_FALSE(settings.initialize(path));
   {
      const auto log = testing::captureLog();
      platform::failNext("ReplaceFileW", ERROR_DISK_FULL);
      settings.set("a", "new");
      const std::vector<std::string> lines = log->lines();
      ASSERT_EQ(1u, lines.size());
      EXPECT_NE(std::string::npos, lines[0].find("ERROR")) << lines[0];
      EXPECT_NE(std::string::npos, lines[0].find("error 112 ")) << lines[0];
      // The log line names Settings::writeSettings as the failing operation.
      EXPECT_NE(std::string::npos, lines[0].find("Settings::writeSettings")) << lines[0];
   }
   // The file keeps the old value while memory keeps the new one.
   EXPECT_EQ("old", [&] {
      Settings reloaded;
      EXPECT_FALSE(reloaded.initialize(path));
      return reloaded.get("a", "");
   }());
   EXPECT_EQ("new", settings.get("a", ""));
   // The write was given up: a batch without further changes does not try again.
   EXPECT_EQ(0, writesDuring([&] {
                settings.beginUpdate();
                settings.endUpdate();
             }));
}

} // namespace
} // namespace velorin::core
