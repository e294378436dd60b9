// JsonNestingTest.cpp: no value nests deeper than parsing allows, however it is
// built, so every operation on it keeps within a 1 MB stack.
#include <shared_core/json/Json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CapturingLogDestination.hpp"
#include "NestedJsonText.hpp"
#include "SmallStackThread.hpp"

using namespace velorin::core;

namespace {

using velorin::core::testing::nestedArraysText;
using velorin::core::testing::repeated;

// This is the deepest nesting that parsing accepts. The refusal logged further down names the same
// figure.
constexpr unsigned kLimit = 1000;

json::Value nested(unsigned depth)
{
   json::Value value;
   EXPECT_FALSE(value.parse(nestedArraysText(depth)));
   return value;
}

// Arrays and objects nested in any way, each applied the schema again, around null.
const char* const kNestedContainers =
   R"({"type":["array","object","null"],"items":{"$ref":"#"},"additionalProperties":{"$ref":"#"}})";

// Whether text is the expected one, saying no more than its size when it is not.
::testing::AssertionResult isText(const std::string& expected, const std::string& text)
{
   // Reporting only the sizes keeps a failed comparison of texts thousands of bytes long readable.
   if (text == expected)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "a text of " << text.size() << " bytes, not the " << expected.size()
                                        << " expected";
}

// Every operation that walks a whole value, on a value nested to the limit.
void walkWhole(const json::Value& built, const std::string& expected)
{
   EXPECT_TRUE(isText(expected, built.write()));
   EXPECT_FALSE(built.writeFormatted().empty());
   const json::Value clone = built.clone();
   EXPECT_TRUE(isText(expected, clone.write()));
   json::Value assigned;
   assigned = built;
   EXPECT_TRUE(isText(expected, assigned.write()));
   // As these two checks expect, == holds between a value and a view of it, but not between a
   // value and a copy assigned from it.
   EXPECT_FALSE(assigned == built);
   EXPECT_TRUE(built == built.getArray());
   // A value nested exactly to the limit passes validation, and coerce removes nothing, because
   // every level is an array, an object or null.
   EXPECT_FALSE(built.validate(kNestedContainers));
   json::Value coerced = built;
   std::vector<std::string> removed;
   EXPECT_FALSE(coerced.coerce(kNestedContainers, removed));
   EXPECT_TRUE(removed.empty());
   if (built.isObject())
   {
      // Merging an object with itself gives the same text back.
      EXPECT_TRUE(isText(expected, json::Object::merge(built.getObject(), built.getObject()).write()));
   }
   json::Value reread;
   // The expected text parses again, which shows the built value is exactly as deep as parsing
   // allows.
   EXPECT_FALSE(reread.parse(expected));
}

// Views held on the heap: a handle made from a view of its own type is that view, where
// one of another type would take the content.
using Place = std::unique_ptr<json::Value>;

json::Value pushedDownThroughViews(unsigned attempts)
{
   json::Array root;
   // place always holds a handle that shares the storage of the innermost array reached so far. It
   // starts as a view of root, so every push lands inside root.
   Place place(new json::Array(root.getArray()));
   for (unsigned i = 0; i < attempts; ++i)
   {
      json::Array array = place->getArray();
      array.push_back(json::Array());
      // Once a further level would pass the limit, push_back adds nothing and the array stays
      // empty. place then stays where it is, so the remaining attempts change nothing.
      if (array.isEmpty())
         continue; // refused: stays where it is
      // A Value built from the new last element views that element, so the next attempt pushes
      // into it. The result is kLimit nested arrays.
      place.reset(new json::Value(array.getBack()));
   }
   return std::move(root);
}

json::Value assignedDownThroughViews(unsigned attempts)
{
   json::Object root;
   Place place(new json::Object(root.getObject()));
   for (unsigned i = 0; i < attempts; ++i)
   {
      json::Object object = place->getObject();
      // operator[] first adds "a" as null. When the assignment is refused, the member stays null,
      // which is why the expected text ends in "null" inside kLimit objects.
      object["a"] = json::Object();
      if (!object["a"].isObject())
         continue;
      place.reset(new json::Value(object["a"]));
   }
   return std::move(root);
}

json::Value pushedUpFromBelow(unsigned attempts)
{
   json::Array inner;
   for (unsigned i = 0; i < attempts; ++i)
   {
      json::Array outer;
      // push_back copies inner into the new outer array. When the copy would pass the limit it is
      // refused, outer stays empty and inner keeps the deepest array, so 3000 attempts are more
      // than enough to reach kLimit.
      outer.push_back(inner);
      if (!outer.isEmpty())
         inner = std::move(outer);
   }
   return std::move(inner);
}

json::Value movedUpFromBelow(unsigned attempts)
{
   json::Object inner;
   for (unsigned i = 0; i < attempts; ++i)
   {
      json::Object outer;
      outer["a"] = std::move(inner);
      // A move that is accepted leaves inner null, and a refused move keeps its source. Only after
      // an accepted move does outer become the new inner, giving kLimit objects with "{}"
      // innermost.
      if (inner.isNull())
         inner = std::move(outer);
   }
   return std::move(inner);
}

TEST(JsonNestingTest, ValuesBuiltFarDeeperStopAtTheLimitAndEveryOperationOnThemFinishes)
{
   struct Case
   {
      const char* name;
      std::function<json::Value()> build;
      std::string expected;
   } const cases[] = {
      {"push_back down through element views", [] { return pushedDownThroughViews(100000); },
       repeated("[", kLimit) + repeated("]", kLimit)},
      // The member that would have nested too deep stays as its operator[] added it.
      {"member assignment down through member views", [] { return assignedDownThroughViews(100000); },
       repeated(R"({"a":)", kLimit) + "null" + repeated("}", kLimit)},
      {"push_back of the array built so far", [] { return pushedUpFromBelow(3000); },
       repeated("[", kLimit) + repeated("]", kLimit)},
      {"member assignment of the object built so far", [] { return movedUpFromBelow(10000); },
       repeated(R"({"a":)", kLimit - 1) + "{}" + repeated("}", kLimit - 1)},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // The trace is set again inside the lambda so that failures reported from within it also
      // carry the case name.
      EXPECT_TRUE(velorin::core::testing::runsToItsEndOnASmallStack([&] {
         SCOPED_TRACE(c.name);
         const json::Value built = c.build();
         walkWhole(built, c.expected);
      }));
   }
}

// RapidJSON validates each branch of "anyOf" with a validator of its own, nested in the
// validator of the level above: at the limit, a thousand of them.
TEST(JsonNestingTest, ValidationThroughABranchAtEveryLevelFinishesAtTheLimit)
{
   const std::string schema = R"({"anyOf":[{"type":"number"},{"type":"array","items":{"$ref":"#"}}]})";
   EXPECT_TRUE(velorin::core::testing::runsToItsEndOnASmallStack([&] {
      const json::Value value = nested(kLimit);
      // Every level matches the array branch and the innermost array matches through its empty
      // items, so a value at the limit validates.
      EXPECT_FALSE(value.validate(schema));
      // The written text plus "x" is only a string value, which matches neither branch of anyOf,
      // so validation fails with 17, the code of a failed validation.
      EXPECT_EQ(17, json::Value(nested(kLimit - 1).write() + "x").validate(schema).getCode());
   }));
}

TEST(JsonNestingTest, EachWayInTakesAValueToTheLimitAndRefusesOneLevelMore)
{
   struct Case
   {
      const char* name;
      unsigned room; // the deepest value that fits where it goes
      std::function<json::Value(const json::Value&)> put; // the value the put changes
      const char* unchanged;
   } const cases[] = {
      {"push_back", kLimit - 1,
       [](const json::Value& value) -> json::Value {
          json::Array array;
          array.push_back(value);
          return std::move(array);
       },
       "[]"},
      {"push_back onto an element", kLimit - 2,
       [](const json::Value& value) -> json::Value {
          json::Array array;
          array.push_back(json::Array());
          // The value goes two levels down, below the outer array and its element, so its room is
          // kLimit - 2.
          array[0].getArray().push_back(value);
          return std::move(array);
       },
       "[[]]"},
      {"an array made of values", kLimit - 1,
       [](const json::Value& value) -> json::Value { return json::Array(std::vector<json::Value>{value}); }, "[]"},
      {"copy to an element", kLimit - 1,
       [](const json::Value& value) -> json::Value {
          json::Array array;
          array.push_back(json::Value());
          array[0] = value;
          return std::move(array);
       },
       "[null]"},
      {"copy to a member", kLimit - 1,
       [](const json::Value& value) -> json::Value {
          json::Object object;
          object["m"] = value;
          return std::move(object);
       },
       R"({"m":null})"},
      {"copy to a member of a member", kLimit - 2,
       [](const json::Value& value) -> json::Value {
          json::Object object;
          object["a"] = json::Object();
          object["a"].getObject()["m"] = value;
          return std::move(object);
       },
       R"({"a":{"m":null}})"},
      {"move to a member", kLimit - 1,
       [](const json::Value& value) -> json::Value {
          json::Value source(value);
          json::Object object;
          object["m"] = std::move(source);
          EXPECT_EQ(object["m"].isNull(), !source.isNull()); // a refused move keeps its source
          return std::move(object);
       },
       R"({"m":null})"},
      {"move from a member to a member", kLimit - 2,
       [](const json::Value& value) -> json::Value {
          json::Object source;
          source["v"] = value;
          json::Object object;
          object["a"] = json::Object();
          object["a"].getObject()["m"] = std::move(source["v"]);
          return std::move(object);
       },
       R"({"a":{"m":null}})"},
      {"insert", kLimit - 1,
       [](const json::Value& value) -> json::Value {
          json::Object object;
          object.insert("m", value);
          return std::move(object);
       },
       "{}"},
      {"parse into a member", kLimit - 1,
       [](const json::Value& value) -> json::Value {
          json::Object object;
          Error error = object["m"].parse(value.write());
          // Instead of logging, parse returns error 16 when the parsed text would nest too deep,
          // leaving the member null, and returns no error (code 0) when the text fits.
          EXPECT_EQ(object["m"].isNull() ? 16 : 0, error.getCode());
          return std::move(object);
       },
       R"({"m":null})"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // This collects the log lines written during this case only, so the accepted put can be
      // checked for silence and the refused one for exactly one line.
      const auto log = velorin::core::testing::captureLog();
      // A value that fits appears whole inside the result, and the put logs nothing.
      EXPECT_NE(std::string::npos, c.put(nested(c.room)).write().find(nestedArraysText(c.room)));
      EXPECT_TRUE(log->lines().empty());

      // One level more leaves the container exactly as it was before the put and logs a single
      // json-parse error 16 that names the limit.
      EXPECT_TRUE(isText(c.unchanged, c.put(nested(c.room + 1)).write()));
      if (std::string(c.name) != "parse into a member") // returns its error instead
      {
         ASSERT_EQ(1u, log->lines().size());
         EXPECT_NE(std::string::npos, log->lines()[0].find("json-parse error 16"));
         EXPECT_NE(std::string::npos, log->lines()[0].find("nest deeper than 1000 arrays and objects"));
      }
   }
}

} // namespace
