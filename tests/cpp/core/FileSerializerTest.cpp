// FileSerializerTest.cpp: key/value and line-list files, whole-text and windowed
// reads, writes and byte-order marks, checked byte for byte on real files, and what a
// file written whole again keeps of the old one.
#include <core/FileSerializer.hpp>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <core/Settings.hpp>
#include <core/system/System.hpp>
#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <CapturingLogDestination.hpp>
#include <ScratchFolder.hpp>
#include <UnderWine.hpp>
#include <support/TestPlatform.hpp>

namespace velorin::core {
namespace {

using StringMap = std::map<std::string, std::string>;
using StringVector = std::vector<std::string>;

class FileSerializerTest : public ::testing::Test
{
protected:
   // Builds the path of a name inside this test's scratch folder without touching the disk, so a
   // name such as "missing/text.txt" may lead into a folder that does not exist.
   FilePath file(const std::string& name) const { return FilePath((folder_ / name).string()); }

   // Binary mode keeps "\r\n", NULs and any other byte exactly as given. The stream closes as the
   // function returns, so the bytes are in the file before the caller reads it.
   FilePath fileWith(const std::string& name, const std::string& bytes) const
   {
      std::ofstream stream((folder_ / name).string(), std::ios::binary);
      stream << bytes;
      return file(name);
   }

   // Reads the file back byte for byte through stream-buffer iterators, with no line-ending
   // translation, so the checks compare exactly what a writer put on disk.
   std::string bytesOf(const FilePath& path) const
   {
      std::ifstream stream(path.getAbsolutePath(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
   }

   // The names in the scratch folder, sorted.
   std::vector<std::string> names() const
   {
      std::vector<std::string> names;
      for (const auto& entry : boost::filesystem::directory_iterator(folder_))
         names.push_back(entry.path().filename().string());
      // A directory iterator gives no set order, so the names are sorted before they are compared
      // with the literal lists in the tests.
      std::sort(names.begin(), names.end());
      return names;
   }

   // Every test gets a folder of its own. Several tests compare names() with a full list to show
   // that a writer left no other file beside the one it wrote.
   const testing::ScratchFolder folder_{"serializer-%%%%-%%%%"};
};

// The writers that replace a file's contents, each with the bytes it writes.
struct ReplacingWriter
{
   // Used both to label failures and as the stem of the file each test makes for this writer.
   std::string name;
   std::function<Error(const FilePath&)> write;
   // The exact bytes the writer must leave behind. The map writer quotes and ends its line, the
   // vector writer ends its line, and the text writer adds nothing.
   std::string written;
};

const std::vector<ReplacingWriter>& replacingWriters()
{
   // A function-local static is built once, on the first call, and each later call gets the same
   // three writers back. All three write the value "new", which lets tests compare against
   // `written` whichever writer ran.
   static const std::vector<ReplacingWriter> writers = {
      {"map", [](const FilePath& path) { return writeStringMapToFile(path, StringMap{{"k", "new"}}); }, "k=\"new\"\n"},
      {"vector", [](const FilePath& path) { return writeStringVectorToFile(path, StringVector{"new"}); }, "new\n"},
      {"text", [](const FilePath& path) { return writeStringToFile(path, "new"); }, "new"},
   };
   return writers;
}

// ----- Key/value files ----------------------------------------------------------

TEST_F(FileSerializerTest, WriteStringMapWritesSortedQuotedLines)
{
   const FilePath path = file("map.txt");
   // The map orders its keys, so "a" is written before "b". The inner quotes of "\"hi\"" are
   // escaped with backslashes inside the outer quotes.
   ASSERT_FALSE(writeStringMapToFile(path, StringMap{{"b", "x"}, {"a", "\"hi\""}}));
   EXPECT_EQ("a=\"\\\"hi\\\"\"\nb=\"x\"\n", bytesOf(path));

   // The old contents are replaced.
   ASSERT_FALSE(writeStringMapToFile(path, StringMap{{"c", ""}}));
   // A second write replaces the first file instead of adding to it: only c="" is left.
   EXPECT_EQ("c=\"\"\n", bytesOf(path));
}

TEST_F(FileSerializerTest, StringifyKeyValuePairEscapesAsJson)
{
   const struct
   {
      std::string value;
      std::string written;
   } cases[] = {
      {"plain", "k=\"plain\""},
      {"back\\slash \"quoted\"", "k=\"back\\\\slash \\\"quoted\\\"\""},
      {"cr\rlf\n", "k=\"cr\\rlf\\n\""},
      {"a\tb", "k=\"a\\tb\""},
      {"\b\f", "k=\"\\b\\f\""},
      {std::string("\0\x01\x1f", 3), "k=\"\\u0000\\u0001\\u001f\""},
      {"\x0b\x1b", "k=\"\\u000b\\u001b\""},
      // Neither DEL nor UTF-8 needs escaping.
      {"\x7f caf\xC3\xA9", "k=\"\x7f caf\xC3\xA9\""},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.written, stringifyKeyValuePair({"k", c.value})) << c.written;
}

TEST_F(FileSerializerTest, ControlCharactersSurviveTenSaveAndLoadCycles)
{
   const FilePath path = file("cycles.txt");
   // The "controls" value is built with an explicit length of 9 so that the NUL and the "end"
   // after it are both kept.
   const StringMap original = {
      {"tab", "col1\tcol2"},
      {"controls", std::string("\b\f\x01\x1f\0end", 9)},
      {"mixed", " \"q\" \\ \r\n\t "},
   };

   StringMap map = original;
   std::string firstBytes;
   for (int cycle = 0; cycle < 10; ++cycle)
   {
      // Each cycle writes the map that the previous cycle read back.
      ASSERT_FALSE(writeStringMapToFile(path, map)) << cycle;
      if (cycle == 0)
         firstBytes = bytesOf(path);
      // Every cycle must write the same bytes as the first. Escaping that changed from one round
      // trip to the next would fail here, even if the map still compared equal.
      EXPECT_EQ(firstBytes, bytesOf(path)) << cycle;

      // The map is cleared before reading because the reader keeps keys already present. Without
      // this the comparison would pass even if nothing were read.
      map.clear();
      ASSERT_FALSE(readStringMapFromFile(path, &map)) << cycle;
      ASSERT_EQ(original, map) << cycle;
   }
}

TEST_F(FileSerializerTest, ReadStringMapSkipsBlankAndEqualsLessLinesAndKeepsTheFirstKey)
{
   // Trace: the empty line, the whitespace-only line and "no equals here" are all skipped. "a = 1"
   // gives a→"1", its unquoted value trimmed. The later a="2" is ignored because the first key
   // read stays.
   const FilePath path = fileWith("map.txt", "\n   \nno equals here\na = 1\na=\"2\"\n");
   StringMap map;
   ASSERT_FALSE(readStringMapFromFile(path, &map));
   EXPECT_EQ((StringMap{{"a", "1"}}), map);
}

TEST_F(FileSerializerTest, ReadStringMapKeepsEntriesAlreadyPresent)
{
   const FilePath path = fileWith("map.txt", "a=\"from file\"\nb=\"new\"\n");
   // The file's own "a" does not replace the entry already held; only "b" is added.
   StringMap map = {{"a", "before"}};
   ASSERT_FALSE(readStringMapFromFile(path, &map));
   EXPECT_EQ((StringMap{{"a", "before"}, {"b", "new"}}), map);
}

TEST_F(FileSerializerTest, ParseKeyValueLine)
{
   // Per case, the action returned and the pair it fills. Key and value are trimmed of spaces and
   // of \t \v \f \r around the first '='. A whole quoted value is unescaped as JSON, so its inner
   // spaces survive. A lone quote is kept as it stands. "k=a=b" splits at the first '=', and the
   // key may be empty.
   const struct
   {
      std::string line;
      ReadCollectionAction action;
      std::string key;
      std::string value;
   } cases[] = {
      {"k=\"x\\ny\"", ReadCollectionKeep, "k", "x\ny"},
      {"k=\"\"", ReadCollectionKeep, "k", ""},
      {"k=\"", ReadCollectionKeep, "k", "\""},
      {" k =  \"spaced out\"  ", ReadCollectionKeep, "k", "spaced out"},
      {"\t\v\fk\t=\t1 \r", ReadCollectionKeep, "k", "1"},
      {"k= \" inner \" ", ReadCollectionKeep, "k", " inner "},
      {"k=\"caf\\u00e9 \\t\\/\"", ReadCollectionKeep, "k", "caf\xC3\xA9 \t/"},
      {"k=a=b", ReadCollectionKeep, "k", "a=b"},
      {"=value", ReadCollectionKeep, "", "value"},
      {"k=", ReadCollectionKeep, "k", ""},
      {"no equals", ReadCollectionSkip, "", ""},
   };
   for (const auto& c : cases)
   {
      std::pair<std::string, std::string> pair;
      // A line with no '=' is skipped and leaves the pair empty, as its expected key and value
      // show.
      EXPECT_EQ(c.action, parseKeyValueLine(c.line, &pair)) << c.line;
      EXPECT_EQ(c.key, pair.first) << c.line;
      EXPECT_EQ(c.value, pair.second) << c.line;
   }
}

// Values that need no unescaping are taken as they stand between their quotes; each
// must read as the JSON literal reads, whatever byte it holds, raw or after a backslash.
TEST_F(FileSerializerTest, AQuotedValueReadsAsItsJsonLiteral)
{
   // "\"a\"b\"" and "\"ends in \\\"" are literals that do not unescape cleanly. They sit beside
   // ordinary ones so that the parser and the unescaper are compared on those too.
   std::vector<std::string> literals = {"\"\"", "\"plain text\"", "\"caf\xC3\xA9\"", "\"a\"b\"", "\"ends in \\\""};
   // Every byte from 0 to 255 goes in twice, once raw and once after a backslash: 512 generated
   // literals plus the five fixed ones.
   for (int byte = 0; byte < 256; ++byte)
   {
      literals.push_back(std::string("\"a") + static_cast<char>(byte) + "b\"");
      literals.push_back(std::string("\"a\\") + static_cast<char>(byte) + "b\"");
   }
   for (const std::string& literal : literals)
   {
      std::pair<std::string, std::string> pair;
      ASSERT_EQ(ReadCollectionKeep, parseKeyValueLine("k=" + literal, &pair)) << literal;
      // The expected value is whatever string_utils::jsonLiteralUnescape gives for the same
      // literal, so the parser has to agree with it on every case, including its failures.
      EXPECT_EQ(string_utils::jsonLiteralUnescape(literal), pair.second) << literal;
   }
}

// A thread-local object made before the thread's first parse is destroyed after what
// the parser keeps per thread; a line it parses then still reads whole.
TEST_F(FileSerializerTest, ALineParsedAsTheThreadEndsIsRead)
{
   // A static, so that the destructor, which runs while the thread exits, can store its result
   // where the main thread reads it after the join.
   static std::pair<std::string, std::string> s_parsed;
   struct ParsesWhenDestroyed
   {
      ~ParsesWhenDestroyed() { parseKeyValueLine(" late = \"value\" ", &s_parsed); }
   };
   std::thread([] {
      // Constructed at this point, before the thread's first parse. Thread-locals are destroyed in
      // the reverse order of their construction, so this destructor runs after anything the parser
      // first set up per thread at the next call.
      thread_local ParsesWhenDestroyed parsesLast;
      (void)&parsesLast;
      std::pair<std::string, std::string> first;
      parseKeyValueLine("first=1", &first);
   }).join();
   // The late parse must still trim the key and strip the quotes from " late = \"value\" ".
   EXPECT_EQ(std::make_pair(std::string("late"), std::string("value")), s_parsed);
}

TEST_F(FileSerializerTest, AValueThatDoesNotUnescapeIsKeptAndLogged)
{
   // The capture runs across the read, so the log lines of both failed values can be counted.
   const auto log = testing::captureLog();
   const FilePath path = fileWith("map.txt", "k=\"a\"b\"\nraw=\"a\tb\"\n");
   StringMap map;
   ASSERT_FALSE(readStringMapFromFile(path, &map));
   // Both values keep their quotes as they stood. "a"b" has an unescaped quote inside it, and the
   // second value holds a raw tab. Each gives one log line, so two are expected.
   EXPECT_EQ((StringMap{{"k", "\"a\"b\""}, {"raw", "\"a\tb\""}}), map);

   const std::vector<std::string> lines = log->lines();
   ASSERT_EQ(2u, lines.size());
   EXPECT_NE(std::string::npos, lines[0].find("ERROR Failed to unescape JS literal")) << lines[0];
}

TEST_F(FileSerializerTest, CrLfKeyValueFileReadsLikeLf)
{
   StringMap lf, crlf;
   // "b = 2" is unquoted and keeps its value after trimming.
   ASSERT_FALSE(readStringMapFromFile(fileWith("lf.txt", "a=\"1\"\nb = 2\n"), &lf));
   // The trailing "\r" counts as whitespace, so it is trimmed and the CRLF file reads the same
   // map.
   ASSERT_FALSE(readStringMapFromFile(fileWith("crlf.txt", "a=\"1\"\r\nb = 2\r\n"), &crlf));
   EXPECT_EQ((StringMap{{"a", "1"}, {"b", "2"}}), lf);
   EXPECT_EQ(lf, crlf);
}

// ----- Line-list files ----------------------------------------------------------

TEST_F(FileSerializerTest, ReadStringVectorTrimsAndSkipsBlankLinesOnlyWhenAsked)
{
   // With trimAndSkipBlank false, lines stay as they are: their "\r" and spaces, and blank lines
   // too. With it true, lines are trimmed and the empty ones dropped, including " ". A last line
   // with no newline is still read. A final newline adds no empty element, yet a file that is only
   // "\n" gives one.
   const struct
   {
      const char* contents;
      bool trimAndSkipBlank;
      StringVector expected;
   } cases[] = {
      {"a\n\nb\n", false, {"a", "", "b"}},
      {"a\n\nb\n", true, {"a", "b"}},
      {"a\r\n\r\nb\r\n", false, {"a\r", "\r", "b\r"}},
      {"a\r\n\r\nb\r\n", true, {"a", "b"}},
      {"  a  \n", false, {"  a  "}},
      {"a\nlast", false, {"a", "last"}},
      {"a\n", false, {"a"}},
      {"", false, {}},
      {"\n", false, {""}},
      {"a\n \n", true, {"a"}},
   };
   int index = 0;
   for (const auto& c : cases)
   {
      StringVector vector;
      // The index gives each case a file of its own.
      const FilePath path = fileWith("list" + std::to_string(index++) + ".txt", c.contents);
      ASSERT_FALSE(readStringVectorFromFile(path, &vector, c.trimAndSkipBlank)) << c.contents;
      EXPECT_EQ(c.expected, vector) << c.contents;
   }
}

TEST_F(FileSerializerTest, ReadStringVectorPutsTheFileBeforeExistingElements)
{
   StringVector vector = {"held"};
   ASSERT_FALSE(readStringVectorFromFile(fileWith("list.txt", "one\ntwo\n"), &vector, false));
   // The file's lines go ahead of the element already held, in file order.
   EXPECT_EQ((StringVector{"one", "two", "held"}), vector);
}

TEST_F(FileSerializerTest, ReadingIntoALargeVectorStaysLinear)
{
   // Each line inserted ahead of the held elements would move all of them: seconds here.
   const std::size_t count = 50000;
   std::string contents;
   for (std::size_t i = 0; i < count; ++i)
      contents += "line" + std::to_string(i) + "\n";
   StringVector vector;
   for (std::size_t i = 0; i < count; ++i)
      vector.push_back("held" + std::to_string(i));

   ASSERT_FALSE(readStringVectorFromFile(fileWith("long.txt", contents), &vector, false));
   // Both halves must be whole and in order: every file line first, then every held element.
   ASSERT_EQ(2 * count, vector.size());
   EXPECT_EQ("line0", vector.front());
   EXPECT_EQ("line49999", vector[count - 1]);
   EXPECT_EQ("held0", vector[count]);
   EXPECT_EQ("held49999", vector.back());
}

TEST_F(FileSerializerTest, AFailedReadStillPutsItsLinesFirst)
{
   const FilePath path = fileWith("list.txt", "one\ntwo\nthree\n");
   StringVector vector = {"held"};
   // Throws on the third line, after two lines have already been kept.
   const auto parser = [](const std::string& line, std::string* element) -> ReadCollectionAction {
      if (line == "three")
         throw std::runtime_error("parser failed");
      *element = line;
      return ReadCollectionKeep;
   };
   // The thrown exception comes back as an error, not as an escaping exception.
   EXPECT_EQ(5, readCollectionFromFile<StringVector>(path, &vector, parser, false).getCode());
   // A failed read still leaves the lines parsed before the throw in front of what was held.
   EXPECT_EQ((StringVector{"one", "two", "held"}), vector);
}

TEST_F(FileSerializerTest, WriteStringVectorWritesOneLinePerElement)
{
   const FilePath path = file("list.txt");
   const StringVector vector = {"one", "", "tab\there"};
   ASSERT_FALSE(writeStringVectorToFile(path, vector));
   // The empty element becomes an empty line, and the tab is written raw.
   EXPECT_EQ("one\n\ntab\there\n", bytesOf(path));

   StringVector read;
   ASSERT_FALSE(readStringVectorFromFile(path, &read, false));
   // Reading the lines back gives the same three elements, the empty one included.
   EXPECT_EQ(vector, read);
}

TEST_F(FileSerializerTest, ParserDecidesWhatIsKept)
{
   const FilePath path = fileWith("list.txt", "1\nskip\n3\nstop\n5\n");
   int calls = 0;
   // Trace: "1" is kept, "skip" returns 7 and is dropped, "3" is kept, and "stop" ends the read
   // without keeping its element. "5" never reaches the parser, so there are 4 calls.
   const auto parser = [&calls](const std::string& line, std::string* element) {
      ++calls;
      *element = line;
      if (line == "skip")
         return static_cast<ReadCollectionAction>(7); // any unknown value skips
      return line == "stop" ? ReadCollectionStop : ReadCollectionKeep;
   };
   StringVector vector;
   ASSERT_FALSE(readCollectionFromFile<StringVector>(path, &vector, parser, true));
   EXPECT_EQ((StringVector{"1", "3"}), vector);
   EXPECT_EQ(4, calls);
}

TEST_F(FileSerializerTest, MissingFileGivesTheOpenErrorAndLeavesTheCollection)
{
   const FilePath missing = file("missing.txt");
   StringMap map = {{"kept", "yes"}};
   // The error carries the absolute path as its "path" property. The map keeps the entry it held
   // before.
   const Error error = readStringMapFromFile(missing, &map);
   ASSERT_TRUE(error);
   EXPECT_EQ(2, error.getCode());
   EXPECT_EQ(missing.getAbsolutePath(), error.getProperty("path"));
   EXPECT_EQ((StringMap{{"kept", "yes"}}), map);

   StringVector vector;
   EXPECT_EQ(2, readStringVectorFromFile(missing, &vector, true).getCode());
   EXPECT_TRUE(vector.empty());

   const FilePath inMissingFolder = file("no-such-folder/list.txt");
   // Writing into a folder that does not exist fails with a code of its own and does not create
   // that folder.
   EXPECT_EQ(3, writeStringVectorToFile(inMissingFolder, StringVector{"a"}).getCode());
   EXPECT_FALSE(boost::filesystem::exists(folder_ / "no-such-folder"));
}

TEST_F(FileSerializerTest, EmptyFunctionsAreReportedWithTheFile)
{
   const FilePath path = fileWith("list.txt", "line\n");
   StringVector vector;
   // An empty std::function for the parser is reported as an error, not called.
   const Error readError = readCollectionFromFile<StringVector>(path, &vector, {}, false);
   ASSERT_TRUE(readError);
   EXPECT_EQ(5, readError.getCode());
   // Exactly two properties, "what" first and then "path", in that order.
   ASSERT_EQ(2u, readError.getProperties().size());
   EXPECT_EQ("what", readError.getProperties()[0].first);
   EXPECT_EQ("path", readError.getProperties()[1].first);
   EXPECT_EQ(path.getAbsolutePath(), readError.getProperty("path"));

   // The write side also turns an empty stringifier into an error that names the file.
   const Error writeError = writeCollectionToFile<StringVector>(path, StringVector{"a"}, {});
   ASSERT_TRUE(writeError);
   EXPECT_EQ(5, writeError.getCode());
   EXPECT_EQ(path.getAbsolutePath(), writeError.getProperty("path"));
}

// A FIFO would hold a reader until a writer came: every reader is refused at once
// with the open error, and what it would fill stays as it was.
TEST_F(FileSerializerTest, ReadersRefuseAFifoAtOnce)
{
   const FilePath fifo = file("fifo");
   SKIP_UNLESS_DONE(testing::makeFifo(fifo.getAbsolutePath()));
   std::string text = "previous";
   StringMap map;
   StringVector vector;
   struct Case
   {
      const char* name;
      std::function<Error()> read;
   };
   // Both whole-text reads, the map read and the vector read, so every reader is covered.
   const Case cases[] = {
      {"whole text", [&] { return readStringFromFile(fifo, &text); }},
      {"window of lines", [&] { return readStringFromFile(fifo, &text, string_utils::LineEndingUnchanged, 1, 3); }},
      {"key/value", [&] { return readStringMapFromFile(fifo, &map); }},
      {"line list", [&] { return readStringVectorFromFile(fifo, &vector, false); }},
   };
   for (const Case& c : cases)
   {
      Error error;
      // ASSERT_TRUE stops the test at the first read that testing::returnsPromptly does not report
      // as returning.
      ASSERT_TRUE(testing::returnsPromptly(fifo.getAbsolutePath(), [&] { error = c.read(); })) << c.name;
      EXPECT_EQ(1920, error.getCode()) << c.name << ": " << error.asString();
      EXPECT_EQ(fifo.getAbsolutePath(), error.getProperty("path")) << c.name;
   }
   // None of the four reads touched its output: the text keeps its old value and the map and
   // vector stay empty.
   EXPECT_EQ("previous", text);
   EXPECT_TRUE(map.empty());
   EXPECT_TRUE(vector.empty());
}

// ----- Whole-text files ---------------------------------------------------------

TEST_F(FileSerializerTest, ReadStringFromFileWhole)
{
   const FilePath path = fileWith("text.txt", "a\r\nb");
   std::string text;
   // LineEndingUnchanged keeps "\r\n". LineEndingLf, in the next call, turns it into "\n".
   ASSERT_FALSE(readStringFromFile(path, &text, string_utils::LineEndingUnchanged));
   EXPECT_EQ("a\r\nb", text);
   ASSERT_FALSE(readStringFromFile(path, &text, string_utils::LineEndingLf));
   EXPECT_EQ("a\nb", text);

   // Every byte arrives, NULs and invalid UTF-8 included, beyond the copy buffer too.
   std::string binary(10000, 'x');
   binary[10] = '\0';
   binary[5000] = '\xFF';
   ASSERT_FALSE(readStringFromFile(fileWith("binary.bin", binary), &text));
   EXPECT_EQ(binary, text);

   text = "previous";
   // An empty file replaces the old text with "". A missing file leaves it as it was.
   ASSERT_FALSE(readStringFromFile(fileWith("empty.txt", ""), &text));
   EXPECT_EQ("", text);
}

TEST_F(FileSerializerTest, ReadStringFromMissingFileLeavesTheOutput)
{
   const FilePath missing = file("missing.txt");
   std::string text = "previous";
   const Error error = readStringFromFile(missing, &text);
   ASSERT_TRUE(error);
   EXPECT_EQ(2, error.getCode());
   EXPECT_EQ(missing.getAbsolutePath(), error.getProperty("path"));
   // The failed open leaves the output string as it was.
   EXPECT_EQ("previous", text);
}

TEST_F(FileSerializerTest, ReadStringFromFileWindow)
{
   fileWith("five.txt", "one\ntwo\nthree\nfour\nfive\n");
   fileWith("three.txt", "a\nb\nc\n");
   const struct
   {
      const char* file;
      int startLine, endLine, startCharacter, endCharacter;
      std::string expected;
   } cases[] = {
      {"five.txt", 2, 4, 2, 3, "wo\nthree\nfou"},
      {"three.txt", 2, 9, 0, 0, "b\nc\n\n"},
      {"five.txt", 1, 2, 0, 10, "one\ntwo"},
      {"five.txt", 1, 2, -5, 10, "one\ntwo"},
      {"five.txt", 1, 2, 4, 10, "\ntwo"},
      {"five.txt", 1, 2, 99, 10, "\ntwo"},
      {"five.txt", 1, 2, 1, 0, "one\n"},
      {"five.txt", 1, 2, 1, -1, "one\ntwo"},
      {"five.txt", 4, 5, 3, 2, "ur\nfi"},
      {"five.txt", 1, 2, INT_MIN, INT_MAX, "one\ntwo"},
      {"five.txt", 3, 3, 2, 2, "one\ntwo\nthree\nfour\nfive\n"},
      {"five.txt", 4, 2, 0, 0, "one\ntwo\nthree\nfour\nfive\n"},
   };
   for (const auto& c : cases)
   {
      // Set before each read, so every case shows that its output was replaced.
      std::string text = "previous";
      ASSERT_FALSE(readStringFromFile(file(c.file), &text, string_utils::LineEndingUnchanged, c.startLine,
                                      c.endLine, c.startCharacter, c.endCharacter));
      EXPECT_EQ(c.expected, text) << c.file << " " << c.startLine << "-" << c.endLine << " "
                                  << c.startCharacter << "-" << c.endCharacter;
   }
}

TEST_F(FileSerializerTest, WindowKeepsCarriageReturnsUnlessConverted)
{
   const FilePath path = fileWith("crlf.txt", "one\r\ntwo\r\nthree\r\n");
   std::string text;
   ASSERT_FALSE(readStringFromFile(path, &text, string_utils::LineEndingUnchanged, 1, 2, 0, -1));
   // Unchanged keeps each line's "\r", but the window does not take the newline after its last
   // line.
   EXPECT_EQ("one\r\ntwo\r", text);
   ASSERT_FALSE(readStringFromFile(path, &text, string_utils::LineEndingLf, 1, 2, 0, -1));
   // The kept trailing "\r" is converted as well, so a lone "\r" also becomes "\n" and the text
   // ends in "\n".
   EXPECT_EQ("one\ntwo\n", text);
}

TEST_F(FileSerializerTest, WriteStringToFile)
{
   const FilePath path = fileWith("text.txt", "xyz");
   // The fourth argument selects truncation. With false, "abc" is added after "xyz".
   ASSERT_FALSE(writeStringToFile(path, "abc", string_utils::LineEndingUnchanged, false));
   EXPECT_EQ("xyzabc", bytesOf(path));
   ASSERT_FALSE(writeStringToFile(path, "abc", string_utils::LineEndingUnchanged, true));
   EXPECT_EQ("abc", bytesOf(path));
   ASSERT_FALSE(writeStringToFile(path, "a\nb", string_utils::LineEndingCrLf, true));
   EXPECT_EQ("a\r\nb", bytesOf(path));
   // A call with no truncate argument replaced the file. LineEndingLf turns both "\r\n" and the
   // lone "\r" into "\n".
   ASSERT_FALSE(writeStringToFile(path, "a\r\nb\rc", string_utils::LineEndingLf));
   EXPECT_EQ("a\nb\nc", bytesOf(path));

   const std::string large(100000, 'z');
   ASSERT_FALSE(writeStringToFile(path, large));
   EXPECT_EQ(large, bytesOf(path));

   // Writing an empty string still creates the file.
   ASSERT_FALSE(writeStringToFile(file("new.txt"), ""));
   EXPECT_TRUE(boost::filesystem::exists(folder_ / "new.txt"));

   const Error error = writeStringToFile(file("missing/text.txt"), "a");
   // A write into a missing folder gives the same code as the vector writer's and names the file
   // in "path".
   EXPECT_EQ(3, error.getCode());
   EXPECT_EQ(file("missing/text.txt").getAbsolutePath(), error.getProperty("path"));
}

// ----- Replacing a file's contents ----------------------------------------------

TEST_F(FileSerializerTest, ThroughALinkTheFileItLeadsToGetsTheNewContents)
{
   SKIP_UNDER_WINE("CreateSymbolicLinkW reports success for a file link yet makes none");
   for (const ReplacingWriter& writer : replacingWriters())
   {
      const std::string real = writer.name + ".txt";
      fileWith(real, "old");
      // A chain of two relative links.
      boost::filesystem::create_symlink(real, folder_ / (writer.name + "-first"));
      // The chain runs -second → -first → the real file. Both links are relative, so they resolve
      // inside the scratch folder.
      boost::filesystem::create_symlink(writer.name + "-first", folder_ / (writer.name + "-second"));

      ASSERT_FALSE(writer.write(file(writer.name + "-second"))) << writer.name;
      // The writer does not replace the links with a file: both stay links, and the file at the
      // end of the chain gets the contents.
      EXPECT_TRUE(boost::filesystem::is_symlink(folder_ / (writer.name + "-second"))) << writer.name;
      EXPECT_TRUE(boost::filesystem::is_symlink(folder_ / (writer.name + "-first"))) << writer.name;
      EXPECT_EQ(writer.written, bytesOf(file(real))) << writer.name;

      // A link that leads to no file yet: the file is made where it points.
      const boost::filesystem::path made = folder_ / (writer.name + "-made.txt");
      // The link points to an absolute path where no file exists yet.
      boost::filesystem::create_symlink(made, folder_ / (writer.name + "-dangling"));
      ASSERT_FALSE(writer.write(file(writer.name + "-dangling"))) << writer.name;
      EXPECT_TRUE(boost::filesystem::is_symlink(folder_ / (writer.name + "-dangling"))) << writer.name;
      EXPECT_EQ(writer.written, bytesOf(FilePath(made.string()))) << writer.name;
   }
   // Five names for each of the three writers. Any file a writer left behind would make this list
   // longer.
   EXPECT_EQ((std::vector<std::string>{"map-dangling", "map-first", "map-made.txt", "map-second", "map.txt",
                                       "text-dangling", "text-first", "text-made.txt", "text-second", "text.txt",
                                       "vector-dangling", "vector-first", "vector-made.txt", "vector-second",
                                       "vector.txt"}),
             names());
}

TEST_F(FileSerializerTest, ThroughALinkAndBackUpTheFileBesideTheLinkGetsTheNewContents)
{
   // "link/.." is the folder that holds the link, as Windows reads it, not the one
   // that holds the link's target.
   boost::filesystem::create_directories(folder_ / "deep" / "target");
   // The link's target is a different folder from the one that holds the link. That is why
   // "link/.." can mean two different places.
   boost::filesystem::create_symlink(folder_ / "deep" / "target", folder_ / "link");
   for (const ReplacingWriter& writer : replacingWriters())
   {
      const std::string name = writer.name + ".txt";
      fileWith(name, "beside the link");
      fileWith("deep/" + name, "beside the target");
      ASSERT_FALSE(writer.write(file("link/../" + name))) << writer.name;
      EXPECT_EQ(writer.written, bytesOf(file(name))) << writer.name;
      // The file beside the target is left untouched.
      EXPECT_EQ("beside the target", bytesOf(file("deep/" + name))) << writer.name;
   }
}

TEST_F(FileSerializerTest, TheReplacedFileKeepsItsPermissions)
{
   if (!testing::filesHaveModes())
      GTEST_SKIP() << "Windows keeps no mode of this kind, only a read-only attribute";
   using boost::filesystem::perms;
   // The second mode adds group read and others' execute, so bits beyond the owner's must come
   // through exactly as well.
   for (const perms mode : {perms::owner_read | perms::owner_write,
                            perms::owner_read | perms::owner_write | perms::group_read | perms::others_exe})
   {
      for (const ReplacingWriter& writer : replacingWriters())
      {
         const FilePath path = fileWith(writer.name + ".txt", "old");
         boost::filesystem::permissions(path.getAbsolutePath(), mode);
         ASSERT_FALSE(writer.write(path)) << writer.name;
         EXPECT_EQ(writer.written, bytesOf(path)) << writer.name;
         EXPECT_EQ(mode, boost::filesystem::status(path.getAbsolutePath()).permissions()) << writer.name;
      }
   }
}

TEST_F(FileSerializerTest, AFailedWriteLeavesTheOldContentsAndNoOtherFile)
{
   // Half-way through the lines.
   const FilePath path = fileWith("file.txt", "old");
   // Passes "first", then throws on "second", halfway through the lines.
   const auto failOnSecond = [](const std::string& item) {
      if (item == "second")
         throw std::runtime_error("no more room");
      return item;
   };
   const Error error =
      writeCollectionToFile<StringVector>(path, StringVector{"first", "second", "third"}, failOnSecond);
   EXPECT_EQ(5, error.getCode());
   // The exception's message is carried in the "what" property.
   EXPECT_EQ("no more room", error.getProperty("what"));
   EXPECT_EQ(path.getAbsolutePath(), error.getProperty("path"));
   EXPECT_EQ("old", bytesOf(path));
   // The old contents stay, and no partly written file is left beside them.
   EXPECT_EQ(std::vector<std::string>{"file.txt"}, names());

   if (!platform::standInsPresent()) // the failed replacement is armed in the stand-ins
      return;
   for (const ReplacingWriter& writer : replacingWriters())
   {
      const FilePath path = fileWith("file.txt", "old");
      // The new contents are written in full, then cannot take the old ones' place.
      platform::failNext("ReplaceFileW", ERROR_DISK_FULL);
      EXPECT_EQ(static_cast<int>(ERROR_DISK_FULL), writer.write(path).getCode()) << writer.name;
      EXPECT_EQ("old", bytesOf(path)) << writer.name;
      EXPECT_EQ(std::vector<std::string>{"file.txt"}, names()) << writer.name;
   }
}

TEST_F(FileSerializerTest, ATargetThatCannotBeWrittenGivesTheErrorOfAWriteInPlace)
{
   boost::filesystem::create_directory(folder_ / "folder");
   // Where no link can be made (Wine makes none), the loop's case is left out.
   const bool loops = testing::makeSymbolicLink("loop-b", (folder_ / "loop-a").string()).empty() &&
                      testing::makeSymbolicLink("loop-a", (folder_ / "loop-b").string()).empty();
   const FilePath held = fileWith("held.txt", "old");
   std::shared_ptr<std::ostream> holder;
   // The handle stays open through every write below and is only reset at the end, so "held.txt"
   // is held the whole time.
   ASSERT_FALSE(held.openForWrite(holder, false));

   // A folder, the held file, a path in a missing folder and, where links exist, the loop.
   std::vector<const char*> targets = {"folder", "held.txt", "missing/file.txt"};
   if (loops)
      targets.push_back("loop-a");
   for (const ReplacingWriter& writer : replacingWriters())
   {
      for (const char* name : targets)
      {
         std::shared_ptr<std::ostream> inPlace;
         // The expected error is the one a plain open for writing in place gives on the same
         // target. Each writer must give that code and path.
         const Error expected = file(name).openForWrite(inPlace, true);
         ASSERT_TRUE(expected) << name;
         const Error error = writer.write(file(name));
         EXPECT_EQ(expected.getCode(), error.getCode()) << writer.name << " " << name;
         EXPECT_EQ(file(name).getAbsolutePath(), error.getProperty("path")) << writer.name << " " << name;
      }
   }
   holder.reset();
   // Once the holder is released, the held file still reads "old".
   EXPECT_EQ("old", bytesOf(held));
   if (loops)
   {
      EXPECT_TRUE(boost::filesystem::is_symlink(folder_ / "loop-a"));
      EXPECT_EQ((std::vector<std::string>{"folder", "held.txt", "loop-a", "loop-b"}), names());
   }
   else
   {
      EXPECT_EQ((std::vector<std::string>{"folder", "held.txt"}), names());
   }
}

TEST_F(FileSerializerTest, WhenNoFileCanBeMadeBesideTheTargetItIsWrittenInPlace)
{
   SKIP_WITHOUT_STAND_INS("the fresh file's open is an armed failure of CreateFileW");
   for (const ReplacingWriter& writer : replacingWriters())
   {
      // The one open is that of the fresh file, as for a read-only folder.
      platform::failNext("CreateFileW", ERROR_ACCESS_DENIED);
      ASSERT_FALSE(writer.write(file(writer.name + ".txt"))) << writer.name;
      EXPECT_EQ(writer.written, bytesOf(file(writer.name + ".txt"))) << writer.name;
   }
   // The fallback leaves no extra file: three writers, three names.
   EXPECT_EQ((std::vector<std::string>{"map.txt", "text.txt", "vector.txt"}), names());
}

TEST_F(FileSerializerTest, AppendingWritesToTheFileWhereItStands)
{
   const FilePath path = fileWith("text.txt", "old");
   // A second name for the same file.
   boost::filesystem::create_hard_link(folder_ / "text.txt", folder_ / "other-name.txt");
   ASSERT_FALSE(writeStringToFile(path, "+new", string_utils::LineEndingUnchanged, false));
   // Appending writes to the file itself rather than putting a new file in its place, so the other
   // name sees "old+new" too.
   EXPECT_EQ("old+new", bytesOf(file("other-name.txt")));
}

TEST_F(FileSerializerTest, StripByteOrderMark)
{
   // The three-byte mark and both two-byte marks are stripped. In the four-byte case only the
   // first two bytes go and the two NULs stay. A partial three-byte mark and a single byte are
   // left as they are, and the result says whether anything was removed.
   const struct
   {
      std::string text;
      bool stripped;
      std::string rest;
   } cases[] = {
      {"\xEF\xBB\xBFx", true, "x"},
      {"\xEF\xBB\xBF", true, ""},
      {std::string("\xFF\xFE\0\0", 4), true, std::string("\0\0", 2)},
      {"\xFE\xFFz", true, "z"},
      {"\xEF\xBB", false, "\xEF\xBB"},
      {"\xFF", false, "\xFF"},
      {"plain", false, "plain"},
      {"", false, ""},
   };
   for (const auto& c : cases)
   {
      std::string text = c.text;
      EXPECT_EQ(c.stripped, stripByteOrderMark(&text)) << c.rest;
      EXPECT_EQ(c.rest, text);
   }
}

// ----- What a replaced file keeps ----------------------------------------------

// Settings log their write's failure; it comes back here as an error holding the line.
Error setSetting(const FilePath& path)
{
   Settings settings;
   // A failed initialization is returned as it is, before anything is set.
   Error error = settings.initialize(path);
   if (error)
      return error;
   const auto log = testing::captureLog();
   settings.set("k", "new");
   // Nothing here is taken from set() itself, so a failure is seen through the log: its first line
   // becomes an unknownError carrying that text.
   return log->lines().empty() ? Success() : unknownError(log->lines().front(), ERROR_LOCATION);
}

// The replacing writers, and the settings, which write through one of them.
std::vector<ReplacingWriter> rewriters()
{
   std::vector<ReplacingWriter> writers = replacingWriters();
   // The settings must leave the same bytes as the map writer.
   writers.push_back({"settings", setSetting, "k=\"new\"\n"});
   return writers;
}

TEST_F(FileSerializerTest, AHiddenFileStaysHidden)
{
   for (const ReplacingWriter& rewriter : rewriters())
   {
      const FilePath path = fileWith(rewriter.name + ".txt", "old");
      // Each file is hidden before its rewrite, and the rewrite must keep that attribute.
      ASSERT_FALSE(system::makeFileHidden(path)) << rewriter.name;

      const Error error = rewriter.write(path);
      EXPECT_FALSE(error) << rewriter.name << ": " << error.asString();
      EXPECT_EQ(rewriter.written, bytesOf(path)) << rewriter.name;
      EXPECT_TRUE(system::hasHiddenAttribute(path)) << rewriter.name;
   }
   // One file per rewriter and nothing else.
   EXPECT_EQ(rewriters().size(), names().size()) << "nothing is left beside the files";
}

// A read-only file refuses to be written, as Windows refuses to open it for writing,
// and stays as it was.
TEST_F(FileSerializerTest, AReadOnlyFileIsNotWritten)
{
   for (const ReplacingWriter& rewriter : rewriters())
   {
      const FilePath path = fileWith(rewriter.name + ".txt", "old");
      // The read-only attribute is set on each file before the write.
      ASSERT_TRUE(::SetFileAttributesW(path.getAbsolutePathW().c_str(), FILE_ATTRIBUTE_READONLY)) << rewriter.name;

      const Error error = rewriter.write(path);
      // The settings' error is built from a log line, so for them the code may differ and their
      // message is searched for the text instead.
      EXPECT_TRUE(error.getCode() == static_cast<int>(ERROR_ACCESS_DENIED) ||
                  error.getMessage().find("error 5 ") != std::string::npos)
         << rewriter.name << ": " << error.asString();
      EXPECT_EQ("old", bytesOf(path)) << rewriter.name;
      // The file still carries the read-only attribute after the refused write.
      EXPECT_NE(0u, ::GetFileAttributesW(path.getAbsolutePathW().c_str()) & FILE_ATTRIBUTE_READONLY) << rewriter.name;
   }
   EXPECT_EQ(rewriters().size(), names().size()) << "nothing is left beside the files";
   // Clears the read-only attribute from every file again after the checks.
   for (const ReplacingWriter& rewriter : rewriters())
   {
      const std::wstring path = (folder_ / (rewriter.name + ".txt")).wstring();
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
   }
}

// Root rewriting another user's file gives the new file to that user, with its mode, so
// that its owner can still read and write it.
TEST_F(FileSerializerTest, ARewrittenFileKeepsItsOwnerAndMode)
{
   for (const ReplacingWriter& rewriter : rewriters())
   {
      const FilePath path = fileWith(rewriter.name + ".txt", "old");
      // Hands the file to the unprivileged user with mode 0640 before it is rewritten.
      SKIP_UNLESS_DONE(testing::giveToUnprivilegedUser(path.getAbsolutePath(), 0640));

      const Error error = rewriter.write(path);
      ASSERT_FALSE(error) << rewriter.name << ": " << error.asString();
      const testing::Ownership ownership = testing::ownershipOf(path.getAbsolutePath());
      EXPECT_EQ(testing::kUnprivilegedUser, ownership.owner) << rewriter.name;
      EXPECT_EQ(testing::kUnprivilegedUser, ownership.group) << rewriter.name;
      EXPECT_EQ(0640u, ownership.mode) << rewriter.name;
      // As that user, the rewritten file must still be readable and open for appending, which the
      // owner, group and mode checks alone do not prove.
      testing::runAsUnprivilegedUser(folder_.string(), [&] {
         EXPECT_EQ(rewriter.written, bytesOf(path)) << rewriter.name;
         EXPECT_TRUE(std::ofstream(path.getAbsolutePath(), std::ios::app)) << rewriter.name;
      });
   }
}

// A file closed to others stays so: on Windows it keeps its own access list, rather than
// taking the folder's rules; elsewhere its mode.
TEST_F(FileSerializerTest, ARewrittenFileKeepsItsAccessList)
{
   SKIP_UNDER_WINE("ReplaceFileW gives the new file the folder's rules, not the replaced file's");
   for (const ReplacingWriter& rewriter : rewriters())
   {
      const FilePath path = fileWith(rewriter.name + ".txt", "old");
      // An empty string from testing::closeToOthers means the file was closed.
      ASSERT_EQ("", testing::closeToOthers(path.getAbsolutePath())) << rewriter.name;

      const Error error = rewriter.write(path);
      ASSERT_FALSE(error) << rewriter.name << ": " << error.asString();
      // An empty answer means no one else may reach the rewritten file.
      EXPECT_EQ("", testing::othersWhoMayReach(path.getAbsolutePath())) << rewriter.name;
   }
}

// When Windows moved the old file away and the new one could not follow, the new
// contents still take the file's name.
TEST_F(FileSerializerTest, NewContentsThatCouldNotFollowStillArrive)
{
   SKIP_WITHOUT_STAND_INS("the failed replacement is armed in ReplaceFileW");
   // Both codes stand for the case where the old file was moved aside and the new one did not take
   // its name. The write must still succeed, the name must hold "new", and no other file may be
   // left.
   for (const DWORD failure : {ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2})
   {
      const FilePath path = fileWith("file.txt", "old");
      platform::failNext("ReplaceFileW", failure);
      EXPECT_FALSE(writeStringToFile(path, "new")) << failure;
      EXPECT_EQ("new", bytesOf(path)) << failure;
      EXPECT_EQ(std::vector<std::string>{"file.txt"}, names()) << failure;
   }
}

} // namespace
} // namespace velorin::core
