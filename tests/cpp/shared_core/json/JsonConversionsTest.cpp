// JsonConversionsTest.cpp: arrays and objects to and from standard string containers.
#include <shared_core/json/Json.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <shared_core/ILogDestination.hpp>
#include <shared_core/Logger.hpp>

#include "CapturingLogDestination.hpp"

using namespace velorin::core;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Parses text into a value and records a test failure showing the text when parse returns an
// error, which is falsy on success; the value is returned in either case so the test can go on.
json::Value parsed(const std::string& text)
{
   json::Value value;
   EXPECT_FALSE(value.parse(text)) << text;
   return value;
}

// Keeps only DEBUG messages, which are what toStringPairList writes when it skips an entry, so the
// test can count those messages exactly.
class CapturingLogDestination : public log::ILogDestination
{
public:
   CapturingLogDestination() : log::ILogDestination(log::LogLevel::DEBUG) {}
   unsigned int getId() const override { return 77; }
   void writeLog(log::LogLevel level, const std::string& message) override
   {
      if (level == log::LogLevel::DEBUG)
         lines.push_back(message);
   }

   std::vector<std::string> lines;
};

TEST(JsonStringPairsTest, RoundTripThroughTheArrayForm)
{
   const Pairs pairs{{"a", "1"}, {"b=c", "d=e"}, {"f", ""}};
   json::Array array(pairs);
   // Each pair is written as "key=value", with every "=" inside the key or the value escaped by a
   // backslash (doubled in the JSON text). A pair whose value is empty is written as the key
   // alone, so {"f", ""} becomes "f".
   EXPECT_EQ(R"(["a=1","b\\=c=d\\=e","f"])", array.write());
   // Reading back splits each string at the first unescaped "=" and drops the escaping
   // backslashes, which restores all three pairs, including the empty value.
   EXPECT_EQ(pairs, array.toStringPairList());
}

TEST(JsonStringPairsTest, SplitAtTheFirstUnescapedEquals)
{
   struct Case
   {
      const char* text;
      const char* key;
      const char* value;
   } const cases[] = {
      {"=x", "=x", ""},
      {"k=", "k", ""},
      {"a==b", "a", "=b"},
      {"a\\=b", "a=b", ""},
      {"a\\==b", "a=", "b"},
      // Backslashes themselves are not escaped, so one before "=" always escapes it.
      {"a\\\\=b", "a\\=b", ""},
      {"plain", "plain", ""},
      {"", "", ""},
   };
   // Each case is a one-element array. Note that a leading "=" is not a split point: "=x" gives
   // the key "=x". In "a\\\\=b" only the second backslash escapes the "=", so the first one stays
   // in the key.
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.text);
      json::Array array;
      array.push_back(json::Value(c.text));
      EXPECT_EQ((Pairs{{c.key, c.value}}), array.toStringPairList());
   }
}

TEST(JsonStringPairsTest, NonStringsAreSkippedWithADebugMessage)
{
   // Registering the capturing destination routes the library's log output to it for this test.
   auto destination = velorin::core::testing::registerForTest(std::make_shared<CapturingLogDestination>());

   json::Array array = parsed(R"([5,"k=v"])").getArray();
   EXPECT_EQ((Pairs{{"k", "v"}}), array.toStringPairList());
   json::Object object = parsed(R"({"a":"x","b":2})").getObject();
   EXPECT_EQ((Pairs{{"a", "x"}}), object.toStringPairList());

   // There is one message for each skipped entry: the array's comes first because it was converted
   // first, then the object's, which names the member rather than its value.
   ASSERT_EQ(2u, destination->lines.size());
   EXPECT_NE(std::string::npos,
             destination->lines[0].find("DEBUG Skipping value 5 when converting array to a list of string "
                                        "pairs because its value does not have a string type.; LOGGED FROM"));
   // The message also carries the name of the function that logged it.
   EXPECT_NE(std::string::npos, destination->lines[0].find("toStringPairList"));
   EXPECT_NE(std::string::npos,
             destination->lines[1].find("DEBUG Skipping member b when converting object to a list of string "
                                        "pairs because its value does not have a string type.; LOGGED FROM"));
}

TEST(JsonStringPairsTest, ObjectFormTakesTheLastValueOfARepeatedKey)
{
   // The repeated key "k" keeps the place of its first appearance but takes the value of its last,
   // as both the written text and the pair list show.
   json::Object object(Pairs{{"k", "1"}, {"j", "x"}, {"k", "2"}});
   EXPECT_EQ(R"({"k":"2","j":"x"})", object.write());
   EXPECT_EQ((Pairs{{"k", "2"}, {"j", "x"}}), object.toStringPairList());
}

TEST(JsonArrayFromContainersTest, CopiesEachElement)
{
   std::vector<json::Value> values{json::Value(1), json::Value("a")};
   json::Array fromVector(values);
   EXPECT_EQ(R"([1,"a"])", fromVector.write());
   // Changing the source vector afterwards leaves the array unchanged, so the array holds copies
   // of the elements.
   values[0] = 2;
   EXPECT_EQ(R"([1,"a"])", fromVector.write());

   std::vector<json::Object> objects(2);
   // operator[] on an Object adds the member it is asked for.
   objects[1]["k"] = true;
   EXPECT_EQ(R"([{},{"k":true}])", json::Array(objects).write());
}

TEST(JsonArrayToContainersTest, StopAtTheFirstElementOfTheWrongKind)
{
   // The conversion appends to what the vector already holds, so the 9 stays in front of 1 and 2.
   // It stops at "3" and does not reach 4.
   std::vector<int> ints{9};
   EXPECT_FALSE(parsed(R"([1,2,"3",4])").getArray().toVectorInt(&ints));
   EXPECT_EQ((std::vector<int>{9, 1, 2}), ints);

   ints.clear();
   // 1.5 is not an integer, so only 1 is kept.
   EXPECT_FALSE(parsed("[1,1.5]").getArray().toVectorInt(&ints));
   EXPECT_EQ(std::vector<int>{1}, ints);

   // An integer beyond int is the wrong kind rather than its low 32 bits.
   ints.clear();
   EXPECT_FALSE(parsed("[-2147483648,2147483647,3000000000]").getArray().toVectorInt(&ints));
   EXPECT_EQ((std::vector<int>{-2147483648, 2147483647}), ints);

   ints.clear();
   // An empty array converts successfully and adds nothing.
   EXPECT_TRUE(json::Array().toVectorInt(&ints));
   EXPECT_TRUE(ints.empty());

   std::vector<std::string> strings;
   EXPECT_TRUE(parsed(R"(["b","a","b"])").getArray().toVectorString(&strings));
   EXPECT_EQ((std::vector<std::string>{"b", "a", "b"}), strings);
   // "c" is appended before the null stops the conversion, so the vector holds "b", "a", "b" and
   // "c", which is 4.
   EXPECT_FALSE(parsed(R"(["c",null])").getArray().toVectorString(&strings));
   EXPECT_EQ(4u, strings.size());

   std::set<std::string> set{"z"};
   EXPECT_TRUE(parsed(R"(["b","a","b"])").getArray().toSetString(&set));
   EXPECT_EQ((std::set<std::string>{"a", "b", "z"}), set);
   // "c" is inserted before the conversion stops at 1, and "d" is never reached. The set becomes
   // {a, b, c, z}, which is 4.
   EXPECT_FALSE(parsed(R"(["c",1,"d"])").getArray().toSetString(&set));
   EXPECT_EQ(4u, set.size());
}

TEST(JsonObjectToStringMapTest, EachMemberAnArrayOfStrings)
{
   std::map<std::string, std::vector<std::string>> map{{"a", {"old"}}, {"z", {"kept"}}};
   // Converted members replace existing entries ("a"), entries without a matching member stay
   // ("z"), and a null member becomes an empty list, like [].
   EXPECT_TRUE(parsed(R"({"a":["x","y"],"n":null,"e":[]})").getObject().toStringMap(&map));
   EXPECT_EQ((std::map<std::string, std::vector<std::string>>{
                {"a", {"x", "y"}}, {"e", {}}, {"n", {}}, {"z", {"kept"}}}),
             map);

   map.clear();
   // The conversion stops at "b", whose array holds a number. "a" has already been added, and "c",
   // which comes after "b" in member order, is not reached.
   EXPECT_FALSE(parsed(R"({"a":["x","y"],"b":[1],"c":["z"]})").getObject().toStringMap(&map));
   EXPECT_EQ((std::map<std::string, std::vector<std::string>>{{"a", {"x", "y"}}}), map);

   map.clear();
   // A member that is a string rather than an array fails the conversion before anything is added.
   EXPECT_FALSE(parsed(R"({"a":"x"})").getObject().toStringMap(&map));
   EXPECT_TRUE(map.empty());
}

} // namespace
