// StaticUseTest.cpp: a host's static object may call the text, browser, URL and JSON
// functions while it is destroyed, after main has returned.
//
// The object below is built before main and so destroyed after whatever the library
// builds on first use during main: any process-wide object those calls need must be
// never destroyed. Under AddressSanitizer a destroyed one is a use after free.
#include <string>

#include <gtest/gtest.h>

#include <core/BrowserUtils.hpp>
#include <core/StringUtils.hpp>
#include <core/http/URL.hpp>
#include <shared_core/json/Json.hpp>

#include "FreshProcess.hpp"
#include "HostStaticObject.hpp"

namespace velorin::core {
namespace {

// What went wrong, one line per call; empty when every call gave the right answer.
std::string useTheFunctions()
{
   testing::WrongCalls calls;

   calls.expect(string_utils::htmlEscape("<a\n>", false) == "&lt;a\n&gt;", "htmlEscape");
   calls.expect(string_utils::htmlEscape("<a\n>", true) == "&lt;a&#10;&gt;", "htmlEscape of an attribute");
   calls.expect(string_utils::jsLiteralEscape("'<") == "\\'\\074", "jsLiteralEscape");
   calls.expect(string_utils::jsonLiteralEscape("\"\n") == "\\\"\\n", "jsonLiteralEscape");
   calls.expect(string_utils::singleQuoteEscape("'") == "\\'", "singleQuoteEscape");
   calls.expect(string_utils::isalpha(L'\u00E9') && !string_utils::isalpha(L'1'), "isalpha");
   calls.expect(string_utils::isalnum(L'1') && !string_utils::isalnum(L'-'), "isalnum");

   calls.expect(browser_utils::isChromeOlderThan("Chrome/60.0", 69), "isChromeOlderThan");
   calls.expect(browser_utils::isFirefoxOlderThan("Firefox/60.0", 68), "isFirefoxOlderThan");
   calls.expect(browser_utils::isSafariOlderThan("Safari Version/11.0", 12.1), "isSafariOlderThan");
   calls.expect(browser_utils::isTridentOlderThan("Trident/6.0", 7), "isTridentOlderThan");

   const http::URL url("https://example.com/a?b");
   calls.expect(url.host() == "example.com" && url.path() == "/a?b", "URL");

   json::Array pairs;
   pairs.push_back(json::Value("a=b"));
   const auto list = pairs.toStringPairList();
   calls.expect(list.size() == 1 && list[0].first == "a" && list[0].second == "b", "toStringPairList");

   const Error parseError = json::Value().parse("[");
   calls.expect(!parseError.getName().empty() && !parseError.getMessage().empty(), "a parse error's category");
   return calls.text();
}

testing::CallsAfterMain hostStatic(&useTheFunctions);

TEST(StaticUseTest, CallsWorkWhileAStaticObjectIsDestroyed)
{
   core::testing::expectInAFreshProcess([] {
      EXPECT_EQ("", useTheFunctions()); // builds what the calls keep, during main
      hostStatic.checkWhenDestroyed();
   });
}

} // namespace
} // namespace velorin::core
