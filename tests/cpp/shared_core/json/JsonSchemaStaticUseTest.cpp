// JsonSchemaStaticUseTest.cpp: a host's static objects may validate and coerce before
// main and while they are destroyed after it.
//
// The first object below is built before the compiled-schema cache exists and so
// destroyed after whatever the cache does at exit; the second builds the cache in its
// constructor. Under AddressSanitizer a destroyed cache is a use after free, and a
// compiled schema left unreleased at exit a reported leak.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <shared_core/json/Json.hpp>

#include "FreshProcess.hpp"

namespace velorin::core {
namespace {

// What went wrong, one line per call; empty when every call gave the right answer.
std::string useSchemas()
{
   std::string failures;
   const auto expect = [&failures](bool right, const char* call) {
      if (!right)
         failures += std::string(call) + "\n";
   };
   const std::string schema = R"({"type":"object","properties":{"a":{"type":"integer","pattern":"^x"}}})";

   json::Value value;
   expect(!value.parse(R"({"a":1,"b":"x"})") && !value.validate(schema), "validate");
   expect(json::Value("x").validate(R"({"pattern":"^y"})").getCode() == 17, "a failed validation");
   json::Value coerced;
   std::vector<std::string> removed;
   expect(!coerced.parse(R"({"a":"x","b":1})") && !coerced.coerce(schema, removed) &&
             removed == std::vector<std::string>{"/a"} && coerced.write() == R"({"b":1})",
          "coerce");
   return failures;
}

// After main no test can fail, so the exit code tells.
void failAfterMain(const std::string& failures)
{
   if (failures.empty())
      return;
   std::fputs(("Wrong after main:\n" + failures).c_str(), stderr);
   std::_Exit(3);
}

struct BuiltBeforeTheCache
{
   bool armed = false; // by the check, in a process of its own

   ~BuiltBeforeTheCache()
   {
      if (armed)
         failAfterMain(useSchemas());
   }
} builtBeforeTheCache;

struct BuildsTheCache
{
   BuildsTheCache() : failuresBeforeMain(useSchemas()) {}

   ~BuildsTheCache()
   {
      if (armed)
         failAfterMain(useSchemas());
   }

   const std::string failuresBeforeMain;
   bool armed = false;
} buildsTheCache;

TEST(JsonSchemaStaticUseTest, StaticObjectsValidateAndCoerceBeforeMainAndWhileDestroyed)
{
   EXPECT_EQ("", buildsTheCache.failuresBeforeMain);
   core::testing::expectInAFreshProcess([] {
      EXPECT_EQ("", useSchemas());
      builtBeforeTheCache.armed = true;
      buildsTheCache.armed = true;
   });
}

} // namespace
} // namespace velorin::core
