// JsonSchemaStaticUseTest.cpp: a host's static objects may validate and coerce before
// main and while they are destroyed after it.
//
// The first object below is built before the compiled-schema cache exists and so
// destroyed after whatever the cache does at exit; the second builds the cache in its
// constructor. Under AddressSanitizer a destroyed cache is a use after free, and a
// compiled schema left unreleased at exit a reported leak.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <shared_core/json/Json.hpp>

#include "FreshProcess.hpp"
#include "HostStaticObject.hpp"

namespace velorin::core {
namespace {

// What went wrong, one line per call; empty when every call gave the right answer.
std::string useSchemas()
{
   testing::WrongCalls calls;
   const std::string schema = R"({"type":"object","properties":{"a":{"type":"integer","pattern":"^x"}}})";

   json::Value value;
   calls.expect(!value.parse(R"({"a":1,"b":"x"})") && !value.validate(schema), "validate");
   calls.expect(json::Value("x").validate(R"({"pattern":"^y"})").getCode() == 17, "a failed validation");
   json::Value coerced;
   std::vector<std::string> removed;
   calls.expect(!coerced.parse(R"({"a":"x","b":1})") && !coerced.coerce(schema, removed) &&
                   removed == std::vector<std::string>{"/a"} && coerced.write() == R"({"b":1})",
                "coerce");
   return calls.text();
}

// Makes no call while it is built, so that the cache comes after it.
testing::CallsAfterMain builtBeforeTheCache(&useSchemas);

testing::HostStaticObject buildsTheCache(&useSchemas);

TEST(JsonSchemaStaticUseTest, StaticObjectsValidateAndCoerceBeforeMainAndWhileDestroyed)
{
   EXPECT_EQ("", buildsTheCache.failuresWhileBuilt());
   core::testing::expectInAFreshProcess([] {
      EXPECT_EQ("", useSchemas());
      builtBeforeTheCache.checkWhenDestroyed();
      buildsTheCache.checkWhenDestroyed();
   });
}

} // namespace
} // namespace velorin::core
