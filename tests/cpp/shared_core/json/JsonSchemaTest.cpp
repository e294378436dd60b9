// JsonSchemaTest.cpp: validation, coercion, schema defaults, merging and pointer paths.
#include <shared_core/json/Json.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestPlatform.hpp"

using namespace velorin::core;

namespace {

// Parses the text into a fresh value. parse returns an Error that is false on success, so a bad
// fixture is recorded with its text while the value is still returned and the test goes on.
json::Value parsed(const std::string& text)
{
   json::Value value;
   EXPECT_FALSE(value.parse(text)) << text;
   return value;
}

using Properties = Error::Properties;

// A schema that requires a member "a", when present, to be an integer. The validate,
// parseAndValidate and coerce tests share it.
const char* const kIntegerA = R"({"type":"object","properties":{"a":{"type":"integer"}}})";

// A document that breaks its schema gives code 17 and three properties: the schema pointer, the
// keyword that failed and the document pointer. Here "a" is "text", so the report names
// #/properties/a, type and #/a.
TEST(JsonValidateTest, ReportsWhereTheValueFails)
{
   json::Value value = parsed(R"({"a":"text"})");
   Error error = value.validate(kIntegerA);
   EXPECT_EQ("json-parse", error.getName());
   EXPECT_EQ(17, error.getCode());
   EXPECT_EQ("Unspecific syntax error.", error.getMessage());
   EXPECT_EQ((Properties{{"schema", "#/properties/a"}, {"keyword", "type"}, {"document", "#/a"}}),
             error.getProperties());

   // A valid document gives an Error that converts to false.
   EXPECT_FALSE(parsed(R"({"a":5})").validate(kIntegerA));
}

TEST(JsonValidateTest, SchemaParseErrorsCarryTheOffset)
{
   json::Value value = parsed("{}");
   // The offset counts bytes from the start of the schema text. In {"type": } the "}" that stands
   // where a value belongs is at index 9.
   Error error = value.validate(R"({"type": })");
   EXPECT_EQ("json-parse", error.getName());
   EXPECT_EQ(3, error.getCode());
   EXPECT_EQ("Invalid value.", error.getMessage());
   EXPECT_EQ((Properties{{"offset", "9"}}), error.getProperties());

   // An empty schema text fails with code 1, which differs from the code 3 of the malformed text
   // above.
   EXPECT_EQ(1, value.validate("").getCode());
   // A schema that is JSON but not an object constrains nothing.
   EXPECT_FALSE(value.validate("[1]"));
   EXPECT_FALSE(value.validate("true"));
}

// Each schema here parses as JSON but is refused before any validating. validate and coerce both
// answer code 3, and a "pattern" property appears only when a regular expression was the cause.
TEST(JsonValidateTest, SchemasRapidJsonCannotCompileAreInvalidValues)
{
   // pattern defaults to nullptr, so a case written with only a schema expects empty properties.
   struct Case
   {
      const char* schema;
      // The pattern refused, when it is a pattern that RapidJSON cannot take.
      const char* pattern = nullptr;
   } const cases[] = {
      {R"({"not":5})"},
      {R"({"allOf":[{},5]})"},
      {R"({"oneOf":[true]})"},
      {R"({"items":[{"type":"integer"},1]})"},
      {R"({"patternProperties":5})"},
      {R"({"patternProperties":{"^a":5}})"},
      {R"({"properties":{"a":{}},"dependencies":{"a":["b",1]}})"},
      {R"({"dependencies":{"a":{},"a":{"required":["b"]}}})"},
      {R"({"$ref":"#"})"},
      {R"({"allOf":[{"$ref":"#/definitions/missing"}]})"},
      {R"({"$ref":"#/nothing/here"})"},
      {R"({"$ref":"#/definitions/a","definitions":{"a":5}})"},
      {R"({"items":{"$ref":"#/definitions/a"},)"
       R"("definitions":{"a":{"$ref":"#/definitions/b"},"b":{"$ref":"#/definitions/a"}}})"},
      {R"({"allOf":[{"$ref":"#"}]})"},
      // The empty reference names the document, which applies itself again here.
      {R"({"anyOf":[{"$ref":""}]})"},
      {R"({"properties":{"a":{"anyOf":[{"not":{"$ref":"#/properties/a"}}]}}})"},
      // Repeating what can match nothing, or a group left open, breaks RapidJSON's
      // regular expressions.
      {R"({"pattern":"a**"})", R"(a**)"},
      {R"({"pattern":"x(a|b?)+"})", R"(x(a|b?)+)"},
      {R"({"pattern":"(a*){2,}"})", R"((a*){2,})"},
      {R"({"pattern":"(a"})", R"((a)"},
      {R"({"pattern":"^b(|ac+)?$"})", R"(^b(|ac+)?$)"},
      {R"({"pattern":"a()b"})", R"(a()b)"},
      {R"({"pattern":"^{2}a"})", R"(^{2}a)"},
      {R"({"pattern":"((a{0,300}){0,300}){0,30}"})", R"(((a{0,300}){0,300}){0,30})"},
      {R"({"pattern":"x{1,4000000000}"})", R"(x{1,4000000000})"},
      {R"({"patternProperties":{"(^a?)*":{}}})", R"((^a?)*)"},
      // Every object of the schema text is compiled, wherever it stands.
      {R"({"default":{"patternProperties":[]}})"},
      {R"({"definitions":{"unused":{"pattern":"a**"}}})"},
      // RapidJSON reads past the end of a pattern that stops inside a UTF-8 sequence.
      {"{\"default\":{\"pattern\":\"a\xe0\"}}"},
      {"{\"pattern\":\"a\xe0\"}", "a\xe0"},
   };
   for (const Case& c : cases)
   {
      const char* schema = c.schema;
      SCOPED_TRACE(schema);
      // Each case starts from a fresh value, so no removal made in one case can hide in the next.
      json::Value value = parsed(R"({"a":[1,"x"]})");
      Error error = value.validate(schema);
      EXPECT_EQ("json-parse", error.getName());
      EXPECT_EQ(3, error.getCode());
      // A case such as {"pattern":"a**"} expects {pattern: a**}, while {"not":5} expects no
      // properties at all.
      EXPECT_EQ((c.pattern ? Properties{{"pattern", c.pattern}} : Properties{}), error.getProperties());
      std::vector<std::string> paths;
      // coerce compiles the same schema first and gives up with code 3 before touching the value.
      EXPECT_EQ(3, value.coerce(schema, paths).getCode());
      EXPECT_TRUE(paths.empty());
      // The unchanged text shows that the refusal made no removals and left paths empty.
      EXPECT_EQ(R"({"a":[1,"x"]})", value.write());
   }

   // Patterns RapidJSON takes still compile.
   for (const char* pattern : {"^a+*$", "(a|b)*c{0,3}", "a*?", "[*+]*", "\\(*", "^(ab|c)$", "",
                              "^[a-z0-9]{1,255}$", "([0-9]{1,3}\\.){3}[0-9]{1,3}"})
   {
      SCOPED_TRACE(pattern);
      // Building the schema through json::Object and write() escapes the pattern as a JSON string,
      // so a pattern such as \\(* reaches the schema exactly as listed.
      json::Object schema;
      schema["pattern"] = pattern;
      Error error = parsed(R"("b")").validate(schema.write());
      // The document "b" may or may not match a given pattern, so both a pass and code 17 are
      // accepted. Only code 3 would show that the pattern was refused at compile time.
      EXPECT_TRUE(!error || error.getCode() == 17);
   }

   // References that resolve, to objects and through chains, still compile.
   json::Value value = parsed(R"({"a":"x"})");
   const char* referenced =
      R"({"properties":{"a":{"$ref":"#/definitions/n"}},"definitions":{"n":{"type":"integer"}}})";
   // A failure inside a referenced schema is reported at the definition that was applied, not at
   // the "$ref" that led there.
   EXPECT_EQ("#/definitions/n", value.validate(referenced).getProperty("schema"));
   // Objects that are never applied may hold what sub-schemas may not, as the
   // meta-schema's property named "patternProperties" does.
   EXPECT_FALSE(value.validate(
      R"({"properties":{"patternProperties":{"type":"object","additionalProperties":{"$ref":"#"}}}})"));
   // The unused definition holds an invalid "not" and a dangling reference, yet validation passes
   // because nothing applies it.
   EXPECT_FALSE(value.validate(R"({"definitions":{"unused":{"not":5,"$ref":"#/missing"}}})"));
   // The root goes through a to b, whose properties demand an integer "a". The document's "a" is
   // "x", so the result is code 17 rather than a refusal.
   EXPECT_EQ(17, value.validate(R"({"$ref":"#/definitions/a","definitions":{"a":{"$ref":"#/definitions/b"},)"
                                R"("b":{"properties":{"a":{"type":"integer"}}}}})")
                    .getCode());
   // "x" is not an integer, so "not" passes, and a name that depends on itself is always present
   // when it is checked.
   EXPECT_FALSE(
      value.validate(R"({"properties":{"a":{"not":{"type":"integer"}}},"dependencies":{"a":["a"]}})"));
}

// RapidJSON leaks the first of two lists given one name in "dependencies", wherever
// the object stands, so that schemas from outside would grow memory without end; the
// sanitizer builds report such a leak.
TEST(JsonValidateTest, DependencyListsGivenOneNameTwiceAreRefused)
{
   // The same name gets two lists in three places: at the root, inside an unused definition with
   // another member between them, and inside an enum value that is only data. All three are
   // refused.
   const char* const schemas[] = {
      R"({"dependencies":{"a":["b"],"a":["c"]}})",
      R"({"definitions":{"x":{"dependencies":{"a":["b"],"c":{},"a":[]}}}})",
      R"({"enum":[{"dependencies":{"a":["b"],"a":["c"]}}]})",
   };
   for (const char* schema : schemas)
   {
      SCOPED_TRACE(schema);
      json::Value value = parsed(R"({"a":1,"b":2})");
      Error error = value.validate(schema);
      EXPECT_EQ("json-parse", error.getName());
      EXPECT_EQ(3, error.getCode());
      // Unlike a refused pattern, this refusal carries no properties.
      EXPECT_TRUE(error.getProperties().empty());
      std::vector<std::string> paths;
      EXPECT_EQ(3, value.coerce(schema, paths).getCode());
      EXPECT_EQ(R"({"a":1,"b":2})", value.write());
   }

   // One list and one schema for a name, or lists for different names, still compile.
   EXPECT_FALSE(parsed(R"({"a":1,"b":2})").validate(R"({"dependencies":{"a":["b"],"a":{},"b":["a"]}})"));
   // "a" requires "b" and the document lacks "b". That gives code 17, which shows the lists for
   // different names compiled.
   EXPECT_EQ(17, parsed(R"({"a":1})").validate(R"({"dependencies":{"a":["b"],"c":["b"]}})").getCode());
}

// Checks \d, \D, \w, \W, \s and \S, both alone and inside bracket classes, against texts that
// should and should not match.
TEST(JsonValidateTest, PatternsKnowTheClassEscapes)
{
   struct Case
   {
      const char* pattern;
      const char* text;
      bool matches;
   } const cases[] = {
      {"^\\d+$", "123", true},
      {"^\\d+$", "abd", false},
      {"^\\D+$", "abc", true},
      {"^\\D+$", "a1", false},
      {"^\\w+$", "a_Z9", true},
      {"^\\w+$", "a-b", false},
      {"^\\W$", "-", true},
      {"^\\W$", "_", false},
      {"^a\\sb$", "a\tb", true},
      {"^a\\sb$", "a b", true},
      {"^a\\sb$", "axb", false},
      {"^\\S+$", "ab", true},
      {"^\\S+$", "a b", false},
      // Inside brackets, plain and negated.
      {"^[\\d.]+$", "1.5", true},
      {"^[\\d.]+$", "1,5", false},
      {"^[^\\d]+$", "ab", true},
      {"^[^\\d]+$", "a1", false},
      {"^[\\D]$", "a", true},
      {"^[\\D]$", "1", false},
      {"^[^\\D]$", "1", true},
      {"^[^\\D]$", "a", false},
      {"^[1\\D]$", "1", true},
      {"^[1\\D]$", "x", true},
      {"^[1\\D]$", "2", false},
      {"^[\\]\\d]+$", "]5", true},
      // An escaped backslash or bracket is no class.
      {"^\\\\d$", "\\d", true},
      {"^\\\\d$", "1", false},
      {"^\\[\\d]$", "[5]", true},
      {"^\\[\\d]$", "5", false},
      // The empty pattern matches every text.
      {"", "anything", true},
   };
   for (const Case& c : cases)
   {
      // The trace shows the pattern and the text together, for example ^\d+$ on abd.
      SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
      json::Object schema;
      schema["type"] = "string";
      schema["pattern"] = c.pattern;
      // json::Value(c.text) builds a string value directly, so the text is never parsed as JSON.
      Error error = json::Value(c.text).validate(schema.write());
      if (c.matches)
      {
         EXPECT_FALSE(error);
      }
      else
      {
         // A mismatch must come from the pattern keyword with code 17, not from the "type" that
         // sits beside it.
         EXPECT_EQ(17, error.getCode());
         EXPECT_EQ("pattern", error.getProperty("keyword"));
      }
   }

   // The "" pattern matches every name, so every member must be non-null. Names made only of
   // digits must also be integers.
   const char* digitNames = R"({"patternProperties":{"^\\d+$":{"type":"integer"},"":{"not":{"type":"null"}}}})";
   // "12" holds an integer and "ab" holds a string, and neither is null, so both patterns pass.
   EXPECT_FALSE(parsed(R"({"12":1,"ab":"x"})").validate(digitNames));
   // "12" holds "x", which breaks the digit-name schema, and the report points at the member.
   EXPECT_EQ("#/12", parsed(R"({"12":"x"})").validate(digitNames).getProperty("document"));
   // "ab" matches only the "" pattern, whose "not null" rejects the null.
   EXPECT_EQ("#/ab", parsed(R"({"ab":null})").validate(digitNames).getProperty("document"));
}

// Each schema uses a regular-expression feature outside what is accepted, or a reference that
// names no schema inside the text. It is refused with code 3 and a single property naming the
// pattern, the reference or the keyword.
TEST(JsonValidateTest, PatternsAndReferencesRapidJsonWouldDropAreRefused)
{
   struct Case
   {
      const char* schema;
      const char* property;
      // value is a std::string so that the case with an embedded NUL keeps all four bytes when it
      // is compared.
      std::string value;
   } const cases[] = {
      {R"({"pattern":"a)*"})", "pattern", "a)*"},
      {R"({"pattern":"^\\p{L}$"})", "pattern", "^\\p{L}$"},
      {R"({"pattern":"\\bword"})", "pattern", "\\bword"},
      {R"({"pattern":"[^a\\D]"})", "pattern", "[^a\\D]"},
      {R"({"pattern":"^a\u0000b"})", "pattern", std::string("^a\0b", 4)},
      {R"({"properties":{"a":{"patternProperties":{"x\\Qy":{}}}}})", "pattern", "x\\Qy"},
      {R"({"$ref":"node.json"})", "reference", "node.json"},
      {R"({"id":"http://example.com/root.json","items":{"$ref":"item.json#/definitions/a"}})", "reference",
       "item.json#/definitions/a"},
      {R"({"$ref":"#/definitions/a","definitions":{"a":{"$ref":"other.json"}}})", "reference", "other.json"},
      // Identifiers that name no schema of the document, or more than one.
      {R"({"id":"http://x/root.json","definitions":{"a":{"id":"#a"}},"allOf":[{"$ref":"#b"}]})", "reference",
       "#b"},
      {R"({"id":"http://x/root.json","items":{"$ref":"http://x/other.json"}})", "reference",
       "http://x/other.json"},
      {R"({"definitions":{"a":{"id":"#x","type":"integer"},"b":{"id":"#x","type":"string"}},)"
       R"("allOf":[{"$ref":"#x"}]})",
       "reference", "#x"},
      {R"({"enum":[{"id":"#x"}],"default":{"id":"#x"},"allOf":[{"$ref":"#x"}]})", "reference", "#x"},
      {R"({"definitions":{"a":{"id":"#x","$ref":"#/definitions/b"},"b":{}},"allOf":[{"$ref":"#x"}]})",
       "reference", "#x"},
      // The branch that would carry the schema has no place to go.
      {R"({"allOf":{},"patternProperties":{"^a":{}},"additionalProperties":{"type":"string"}})", "keyword",
       "additionalProperties"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.schema);
      json::Value value = parsed(R"({"a":[1,"x"]})");
      Error error = value.validate(c.schema);
      EXPECT_EQ("json-parse", error.getName());
      EXPECT_EQ(3, error.getCode());
      // For example, {"$ref":"node.json"} gives {reference: node.json}.
      EXPECT_EQ((Properties{{c.property, c.value}}), error.getProperties());
      std::vector<std::string> paths;
      // coerce refuses the same schemas and leaves both paths and the value unchanged.
      EXPECT_EQ(3, value.coerce(c.schema, paths).getCode());
      EXPECT_TRUE(paths.empty());
      EXPECT_EQ(R"({"a":[1,"x"]})", value.write());
   }

   // What is never applied as a schema is data, whatever it holds.
   json::Value value = parsed(R"({"a":1})");
   // Enum members are compared as values, never compiled, so a "$ref" or a bad pattern inside them
   // is not an error.
   EXPECT_FALSE(value.validate(R"({"enum":[{"a":1},{"$ref":"node.json","pattern":"\\p"}]})"));
   // The same holds for "default" and for a definition that nothing references.
   EXPECT_FALSE(value.validate(
      R"({"default":{"$ref":"node.json","pattern":"\\p"},"definitions":{"x":{"pattern":"\\p"}}})"));
}

// Definitions d0 to d<links>, each but the last applying the next through a
// reference as wrap shows, where "%" stands for the reference.
std::string chainedDefinitions(int links, const std::string& wrap)
{
   // Opens the definitions object, which is closed by the final member that the return adds.
   std::string definitions = R"("definitions":{)";
   for (int i = 0; i < links; ++i)
   {
      // The reference to the next definition. For i = 3 it is {"$ref":"#/definitions/d4"}.
      std::string next = R"({"$ref":"#/definitions/d)" + std::to_string(i + 1) + "\"}";
      std::string link = wrap;
      // Only the first "%" is replaced. wrap must contain one: without it, find returns npos and
      // replace throws std::out_of_range.
      link.replace(link.find('%'), 1, next);
      definitions += "\"d" + std::to_string(i) + "\":" + link + ",";
   }
   // The last definition carries the real constraint. For links = 1 and wrap "%" the result is
   // "definitions":{"d0":{"$ref":"#/definitions/d1"},"d1":{"type":"integer"}}.
   return definitions + "\"d" + std::to_string(links) + R"(":{"type":"integer"}})";
}

TEST(JsonValidateTest, LongReferenceChainsResolve)
{
   // 2000 references must be followed one after another before the integer check is reached.
   constexpr int kLinks = 2000;
   const std::string schema =
      R"({"properties":{"a":{"$ref":"#/definitions/d0"}},)" + chainedDefinitions(kLinks, "%") + "}";

   EXPECT_FALSE(parsed(R"({"a":1})").validate(schema));
   Error error = parsed(R"({"a":"x"})").validate(schema);
   // The failure is located at d2000, the end of the chain, and not at any link along the way.
   EXPECT_EQ((Properties{{"schema", "#/definitions/d" + std::to_string(kLinks)}, {"keyword", "type"},
                         {"document", "#/a"}}),
             error.getProperties());
}

TEST(JsonValidateTest, SchemasAppliedOnOneValueNestNoDeeperThanText)
{
   // RapidJSON nests a validator for each.
   const std::string root = R"({"$ref":"#/definitions/d0",)";
   // 900 "allOf" wraps around one string still compile and validate. The result is code 17 because
   // "x" is not an integer.
   EXPECT_EQ(17, json::Value("x").validate(root + chainedDefinitions(900, R"({"allOf":[%]})") + "}").getCode());
   // 1100 links of "not" inside "not" stack 2200 schemas on the same value. That is refused with
   // code 3 rather than run.
   const std::string tooDeep = root + chainedDefinitions(1100, R"({"not":{"not":%}})") + "}";
   EXPECT_EQ(3, json::Value("x").validate(tooDeep).getCode());
   // Items apply to values one level down, which nest no deeper than their text.
   EXPECT_FALSE(parsed(R"([[["x"]]])").validate(root + chainedDefinitions(1100, R"({"items":%})") + "}"));
}

// A document validated against a schema, and the properties of its failure.
struct VerdictCase
{
   std::string schema;
   const char* document;
   Properties failure; // empty: valid
};

// Builds the three properties that a schema failure carries, in the order the Error reports them.
Properties failure(const char* schema, const char* keyword, const char* document)
{
   return Properties{{"schema", schema}, {"keyword", keyword}, {"document", document}};
}

// Taking the array by reference lets N be deduced, so each table can be passed without its length.
template <std::size_t N>
void expectVerdicts(const VerdictCase (&cases)[N])
{
   for (const VerdictCase& c : cases)
   {
      // The trace joins the schema and the document, so a failing row can be found in a long
      // table.
      SCOPED_TRACE(c.schema + " with " + c.document);
      Error error = parsed(c.document).validate(c.schema);
      EXPECT_EQ(c.failure, error.getProperties());
      // A valid document must give code 0, and any failure must give code 17.
      EXPECT_EQ(c.failure.empty() ? 0 : 17, error.getCode());
   }
}

TEST(JsonValidateTest, PatternPropertiesBesideClosedObjects)
{
   // Names beginning with "a" may hold anything, and every other name is rejected.
   const char* closed = R"({"patternProperties":{"^a":{}},"additionalProperties":false})";
   const char* typedClosed = R"({"type":"object","patternProperties":{"^a":{"type":"integer"}},)"
                             R"("additionalProperties":false})";
   const char* withProperties = R"({"properties":{"b":{"type":"string"},"ab":{"maximum":5}},)"
                                R"("patternProperties":{"^a":{"type":"integer"}},"additionalProperties":false})";
   const char* twoPatterns = R"({"type":"object","patternProperties":{"^a":{"type":"integer"},)"
                             R"("b$":{"minimum":0}},"additionalProperties":false})";
   // A failed pattern schema is reported at the enclosing schema "#" with the keyword
   // patternProperties, not at the pattern's own sub-schema.
   const VerdictCase cases[] = {
      {closed, R"({"ab":2})", {}},
      {closed, R"({"ab":{"c":[1]},"a":null})", {}},
      {closed, R"({"b":2})", failure("#", "additionalProperties", "#/b")},
      {R"({"type":"object","patternProperties":{"^a":{}},"additionalProperties":false})",
       R"({"ab":"x"})",
       {}},
      {typedClosed, R"({"ab":1,"ac":2})", {}},
      {typedClosed, R"({"ab":"x"})", failure("#", "patternProperties", "#/ab")},
      {typedClosed, R"({"ab":1,"c":1})", failure("#", "additionalProperties", "#/c")},
      {withProperties, R"({"b":"s","a1":1,"ab":3})", {}},
      {withProperties, R"({"ab":7})", failure("#", "patternProperties", "#/ab")},
      {withProperties, R"({"b":1})", failure("#/properties/b", "type", "#/b")},
      {withProperties, R"({"c":1})", failure("#", "additionalProperties", "#/c")},
      {twoPatterns, R"({"ab":1,"cb":"s","a":2})", {}},
      {twoPatterns, R"({"ab":-1})", failure("#", "patternProperties", "#/ab")},
      {twoPatterns, R"({"ab":"x"})", failure("#", "patternProperties", "#/ab")},
      {twoPatterns, R"({"cb":-1})", failure("#", "patternProperties", "#/cb")},
      // An empty schema for the other names leaves the patterns in force.
      {R"({"patternProperties":{"^a":{"type":"integer"}},"additionalProperties":{}})", R"({"ab":1,"c":"x"})", {}},
      {R"({"patternProperties":{"^a":{"type":"integer"}},"additionalProperties":{}})",
       R"({"ab":"x"})",
       failure("#", "patternProperties", "#/ab")},
      {R"({"properties":{"o":{"$ref":"#/definitions/c"}},"definitions":{"c":)" + std::string(closed) + "}}",
       R"({"o":{"ax":1,"b":2}})",
       failure("#/definitions/c", "additionalProperties", "#/o/b")},
   };
   // Each row is validated from a fresh parse.
   expectVerdicts(cases);
}

// "additionalProperties" applies to the names that are neither listed nor matched by a
// pattern, and a failure there is reported on that keyword and the member.
TEST(JsonValidateTest, AdditionalPropertiesBesidePatternsTakeTheOtherNames)
{
   // "foo" is both listed and matched by "f.o", so it must satisfy maxItems 3 and minItems 2 at
   // once. "fxo" meets only the pattern, and "quux" falls to additionalProperties.
   const std::string listed = R"({"properties":{"foo":{"type":"array","maxItems":3},"bar":{"type":"array"}},)"
                              R"("patternProperties":{"f.o":{"minItems":2}},"additionalProperties":{"type":"integer"}})";
   const std::string matched = R"({"patternProperties":{"^a":{"type":"string"}},"additionalProperties":{"type":"integer"}})";
   // The same schema reached through a reference, so its failures carry the #/definitions/p
   // pointer.
   const std::string nested = R"({"properties":{"o":{"$ref":"#/definitions/p"}},"definitions":{"p":)" + matched + "}}";
   const std::string withAllOf = R"({"allOf":[{"required":["c"]}],"patternProperties":{"^a":{"type":"string"}},)"
                                 R"("additionalProperties":{"type":"integer"}})";
   const std::string deeper = R"({"patternProperties":{"^a":{}},"additionalProperties":{"type":"object",)"
                              R"("patternProperties":{"^b":{"type":"string"}},"additionalProperties":{"maximum":1}}})";
   // "n" is validated by a reference into additionalProperties, which also applies directly to
   // unmatched names.
   const std::string intoAdditional = R"({"properties":{"n":{"$ref":"#/additionalProperties"}},)"
                                      R"("patternProperties":{"^a":{"type":"string"}},"additionalProperties":{"type":"integer"}})";
   const VerdictCase cases[] = {
      {listed, R"({"foo":[1,2]})", {}},
      // RapidJSON reports a listed name that a pattern matches on the pattern keyword.
      {listed, R"({"foo":[1,2,3,4]})", failure("#", "patternProperties", "#/foo")},
      {listed, R"({"foo":[]})", failure("#", "patternProperties", "#/foo")},
      {listed, R"({"fxo":[1,2]})", {}},
      {listed, R"({"fxo":[]})", failure("#", "patternProperties", "#/fxo")},
      {listed, R"({"bar":[]})", {}},
      {listed, R"({"quux":3})", {}},
      {listed, R"({"quux":"foo"})", failure("#", "additionalProperties", "#/quux")},
      // RapidJSON alone would pass "ab", which its pattern schema fails.
      {matched, R"({"ab":1})", failure("#", "patternProperties", "#/ab")},
      {matched, R"({"ab":"x","c":1})", {}},
      {matched, R"({"c":"x"})", failure("#", "additionalProperties", "#/c")},
      {matched, R"({"ab":"x","c":1,"d":2,"e":"y"})", failure("#", "additionalProperties", "#/e")},
      {matched, "[1]", {}},
      {nested, R"({"o":{"ab":"x","c":2}})", {}},
      {nested, R"({"o":{"ab":"x","c":true}})", failure("#/definitions/p", "additionalProperties", "#/o/c")},
      // A branch of the schema's own "allOf" that fails is reported as before.
      {withAllOf, R"({"c":1,"ab":"x"})", {}},
      {withAllOf, R"({"ab":"x"})", failure("#", "allOf", "#")},
      {withAllOf, R"({"ab":"x","d":"y"})", failure("#", "additionalProperties", "#/d")},
      {deeper, R"({"a":5,"c":{"b":"x","d":1}})", {}},
      {deeper, R"({"c":{"b":1}})", failure("#", "additionalProperties", "#/c")},
      {deeper, R"({"c":{"d":2}})", failure("#", "additionalProperties", "#/c")},
      // What points into the schema still reaches it, and its failures are reported
      // where it is written.
      {intoAdditional, R"({"n":1,"ab":"x","c":2})", {}},
      {intoAdditional, R"({"n":"x"})", failure("#/additionalProperties", "type", "#/n")},
      {intoAdditional, R"({"n":1,"c":"x"})", failure("#", "additionalProperties", "#/c")},
   };
   // Every row must give both the expected properties and the matching code.
   expectVerdicts(cases);

   // Coercion removes the members that fail, whichever keyword they fail.
   json::Value value = parsed(R"({"ab":1,"c":"x","ad":"y","e":2,"f":[]})");
   std::vector<std::string> paths;
   EXPECT_FALSE(value.coerce(matched, paths));
   EXPECT_EQ(R"({"ad":"y","e":2})", value.write());
   // Paths follow member order and use pointer syntax without the leading "#".
   EXPECT_EQ((std::vector<std::string>{"/ab", "/c", "/f"}), paths);
}

// A reference names a schema through the base URI that the "id"s around it set up.
TEST(JsonValidateTest, ReferencesThroughIdentifiersResolve)
{
   // A plain-name "id" lets "#foo" resolve wherever its definition stands.
   const std::string locationIndependent =
      R"({"allOf":[{"$ref":"#foo"}],"definitions":{"A":{"id":"#foo","type":"integer"}}})";
   // "nested.json" resolves against the root's base, and "#foo" then resolves inside it.
   const std::string nestedBase = R"({"id":"http://localhost:1234/root","allOf":[{"$ref":"http://localhost:1234/nested.json#foo"}],)"
                                  R"("definitions":{"A":{"id":"nested.json","definitions":{"B":{"id":"#foo","type":"integer"}}}}})";
   // The "id" beside "$ref" is without effect, so "foo.json" is resolved against the
   // enclosing base.
   const std::string siblingId = R"({"id":"http://localhost:1234/sibling_id/base/","definitions":{)"
                                 R"("foo":{"id":"http://localhost:1234/sibling_id/foo.json","type":"string"},)"
                                 R"("base_foo":{"id":"foo.json","type":"number"}},)"
                                 R"("allOf":[{"id":"http://localhost:1234/sibling_id/","$ref":"foo.json"}]})";
   // Two schemas refer to each other by name through their "id"s, so a document can recurse
   // through "tree" and "node" as deep as it nests.
   const std::string tree = R"({"id":"http://localhost:1234/tree","type":"object","properties":{"meta":{"type":"string"},)"
                            R"("nodes":{"type":"array","items":{"$ref":"node"}}},"required":["meta","nodes"],)"
                            R"("definitions":{"node":{"id":"http://localhost:1234/node","type":"object",)"
                            R"("properties":{"value":{"type":"number"},"subtree":{"$ref":"tree"}},"required":["value"]}}})";
   // A pointer is read from the schema its base names, not from the document's root.
   const std::string pointerFromSubschema = R"({"id":"http://x/root.json","properties":{"o":{"$ref":"sub.json"}},)"
                                            R"("definitions":{"n":{"type":"string"},"s":{"id":"sub.json",)"
                                            R"("properties":{"a":{"$ref":"#/definitions/n"}},"definitions":{"n":{"type":"integer"}}}}})";
   const std::string dotSegments = R"({"id":"http://x/a/b/c.json","allOf":[{"$ref":"../d.json#/definitions/e"}],)"
                                   R"("definitions":{"d":{"id":"http://x/a/d.json","definitions":{"e":{"type":"integer"}}}}})";
   const std::string authority = R"({"id":"http://x/a.json","allOf":[{"$ref":"//y/b.json"}],)"
                                 R"("definitions":{"b":{"id":"http://y/b.json","minimum":3}}})";
   // The empty reference applies the whole schema again to member "a".
   const std::string wholeDocument = R"({"type":"object","properties":{"a":{"$ref":""}}})";
   // Failures seen through "allOf" are reported at "#" with the keyword allOf, while failures
   // through "properties" keep their inner pointers.
   const VerdictCase cases[] = {
      {locationIndependent, "1", {}},
      {locationIndependent, R"("a")", failure("#", "allOf", "#")},
      {nestedBase, "1", {}},
      {nestedBase, R"("a")", failure("#", "allOf", "#")},
      {siblingId, "1", {}},
      {siblingId, R"("a")", failure("#", "allOf", "#")},
      {tree, R"({"meta":"root","nodes":[{"value":1,"subtree":{"meta":"child","nodes":[{"value":1.1},{"value":1.2}]}},)"
             R"({"value":2}]})",
       {}},
      {tree, R"({"meta":"root","nodes":[{"value":1,"subtree":{"meta":"child","nodes":[{"value":"x"}]}}]})",
       failure("#/definitions/node/properties/value", "type", "#/nodes/0/subtree/nodes/0/value")},
      {tree, R"({"meta":"root","nodes":[{"value":1,"subtree":{"meta":"child"}}]})",
       failure("#", "required", "#/nodes/0/subtree")},
      {pointerFromSubschema, R"({"o":{"a":1}})", {}},
      {pointerFromSubschema, R"({"o":{"a":"x"}})",
       failure("#/definitions/s/definitions/n", "type", "#/o/a")},
      {dotSegments, "1", {}},
      {dotSegments, R"("x")", failure("#", "allOf", "#")},
      {authority, "4", {}},
      {authority, "2", failure("#", "allOf", "#")},
      {wholeDocument, R"({"a":{"a":{}}})", {}},
      {wholeDocument, R"({"a":{"a":1}})", failure("#", "type", "#/a/a")},
   };
   // Each row is checked for both properties and code.
   expectVerdicts(cases);
}

// coerce removes members a closed pattern object rejects, whether their name is unmatched or their
// value breaks the pattern's schema.
TEST(JsonCoerceTest, RemovesWhatClosedPatternObjectsReject)
{
   const char* typedClosed = R"({"type":"object","patternProperties":{"^a":{"type":"integer"}},)"
                             R"("additionalProperties":false})";
   struct Case
   {
      std::string schema;
      const char* before;
      const char* after;
      std::vector<std::string> paths;
   } const cases[] = {
      {R"({"patternProperties":{"^a":{}},"additionalProperties":false})", R"({"ab":2})", R"({"ab":2})", {}},
      {typedClosed, R"({"ab":2,"b":1,"ac":"x"})", R"({"ab":2})", {"/b", "/ac"}},
      {R"({"properties":{"o":)" + std::string(typedClosed) + "}}", R"({"o":{"a":1,"b":2},"p":3})",
       R"({"o":{"a":1},"p":3})", {"/o/b"}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.schema);
      json::Value value = parsed(c.before);
      std::vector<std::string> paths;
      // Each removal is made in place, and the pointer of every removed member is added to paths.
      EXPECT_FALSE(value.coerce(c.schema, paths));
      EXPECT_EQ(c.after, value.write());
      EXPECT_EQ(c.paths, paths);
   }
}

TEST(JsonValidateTest, HugeNumbersAndEmptyDependencies)
{
   // The validator hashes numbers for enum and uniqueItems, and sets up a block per
   // object for dependencies even when there are none; both ran into the sanitizers.
   EXPECT_EQ(17, parsed("[1e300]").validate(R"({"items":{"enum":[1]}})").getCode());
   // Two equal huge numbers break uniqueItems.
   EXPECT_EQ(17, parsed("[-1e300,-1e300]").validate(R"({"uniqueItems":true})").getCode());
   // An empty "dependencies" object demands nothing.
   EXPECT_FALSE(parsed(R"({"a":1})").validate(R"({"dependencies":{}})"));
}

// Pointers in the report are URI fragments. A space becomes %20, "/" becomes ~1, "~" becomes ~0,
// and non-ASCII bytes are percent-encoded.
TEST(JsonValidateTest, PointerTextsAreRapidJsonsUriFragments)
{
   const char* schema =
      R"({"type":"object","properties":{"a b":{"type":"integer"},"x/y~z":{"type":"integer"},)"
      R"("é":{"type":"integer"}}})";
   struct Case
   {
      const char* document;
      const char* schemaPointer;
      const char* documentPointer;
   } const cases[] = {
      {R"({"a b":"s"})", "#/properties/a%20b", "#/a%20b"},
      {R"({"x/y~z":"s"})", "#/properties/x~1y~0z", "#/x~1y~0z"},
      {R"({"é":"s"})", "#/properties/%C3%A9", "#/%C3%A9"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.document);
      Error error = parsed(c.document).validate(schema);
      EXPECT_EQ(c.schemaPointer, error.getProperty("schema"));
      EXPECT_EQ(c.documentPointer, error.getProperty("document"));
   }
}

// Names that are not valid UTF-8 still get a pointer. Each byte outside ASCII is percent-encoded
// on its own, while "~" and the space are escaped as in any other name.
TEST(JsonValidateTest, NamesThatAreNotUtf8AreEncodedByteByByte)
{
   const char* schema = R"({"type":"object","additionalProperties":{"type":"integer"}})";
   struct Case
   {
      std::string document;
      const char* documentPointer;
   } const cases[] = {
      {"{\"\xff\":\"s\"}", "#/%FF"},
      {"{\"a\xe4\":\"s\"}", "#/a%E4"},
      {"{\"\xc3\xa9\xed\xa0\x80~ \":\"s\"}", "#/%C3%A9%ED%A0%80~0%20"},
      {"{\"\xc0\xaf\":\"s\"}", "#/%C0%AF"},
   };
   for (const Case& c : cases)
   {
      Error error = parsed(c.document).validate(schema);
      // Only the document pointer is checked, since the failing keyword is the same in every case.
      EXPECT_EQ(c.documentPointer, error.getProperty("document"));
   }
}

TEST(JsonValidateTest, StringsThatAreNotUtf8AreReadSafely)
{
   // Each text ends inside a UTF-8 sequence, where decoding would run past its end
   // (the sanitizer builds catch that); the verdicts are RapidJSON's.
   json::Value text = parsed("\"ab\xf0\"");
   // The string starts with "a", so the pattern passes despite the cut-off final byte.
   EXPECT_EQ(0, text.validate(R"({"type":"string","pattern":"^a"})").getCode());
   // The length check also ends without error on the same string.
   EXPECT_EQ(0, text.validate(R"({"type":"string","maxLength":10})").getCode());
   json::Value object = parsed("{\"k\xe4\":\"s\"}");
   // The name "k\xe4" still matches ^k, so "s" is held to the integer schema and fails.
   EXPECT_EQ(17, object.validate(R"({"patternProperties":{"^k":{"type":"integer"}}})").getCode());
}

// A schema text compiled once serves later calls; they must give what the first gave,
// whatever ran in between, and a schema that failed to compile fails again.
TEST(JsonValidateTest, RepeatedCallsGiveTheFirstCallsResult)
{
   const char* closedPatterns = R"({"type":"object","patternProperties":{"^a":{"type":"integer"}},)"
                                R"("additionalProperties":false})";
   const char* named = R"({"properties":{"name":{"type":"string","pattern":"^[a-z]+$"}},"required":["name"]})";
   struct Case
   {
      const char* schema;
      const char* document;
   } const cases[] = {
      {closedPatterns, R"({"ab":1})"},
      {closedPatterns, R"({"ab":1,"c":1})"},
      {closedPatterns, R"({"ab":"x"})"},
      {named, R"({"name":"abc"})"},
      {named, R"({"name":"ab1"})"},
      {named, R"({})"},
      {R"({"type": })", "{}"},
      {R"({"pattern":"a**"})", R"("a")"},
   };
   // The first answer for each case becomes the reference that the two later rounds must reproduce
   // exactly.
   std::vector<Error> first;
   for (const Case& c : cases)
      first.push_back(parsed(c.document).validate(c.schema));
   // The rounds run the same calls in the same order, so each call follows others on different
   // schemas.
   for (int round = 0; round < 2; ++round)
   {
      for (std::size_t i = 0; i < std::size(cases); ++i)
      {
         SCOPED_TRACE(std::string(cases[i].schema) + " with " + cases[i].document);
         Error error = parsed(cases[i].document).validate(cases[i].schema);
         // Name, code and properties are each compared, so a refusal must be repeated, not just a
         // failure.
         EXPECT_EQ(first[i].getName(), error.getName());
         EXPECT_EQ(first[i].getCode(), error.getCode());
         EXPECT_EQ(first[i].getProperties(), error.getProperties());
      }
   }

   // Coercion uses the same compiled schemas and leaves nothing of its value in them.
   for (int round = 0; round < 2; ++round)
   {
      // Every round parses afresh, so each coerce sees the same input: "ac" holds a string and "b"
      // matches no pattern.
      json::Value value = parsed(R"({"ab":1,"ac":"x","b":2})");
      std::vector<std::string> invalidPaths;
      EXPECT_FALSE(value.coerce(closedPatterns, invalidPaths));
      EXPECT_EQ((std::vector<std::string>{"/ac", "/b"}), invalidPaths);
      EXPECT_EQ(R"({"ab":1})", value.write());
      // After its removals, the value validates against the same schema with no error.
      EXPECT_FALSE(value.validate(closedPatterns));
   }
}

TEST(JsonValidateTest, ManyDifferentSchemasEachKeepTheirOwnMeaning)
{
   // The 200 limits give 200 distinct schema texts.
   auto maximum = [](int limit) { return R"({"maximum":)" + std::to_string(limit) + "}"; };
   for (int round = 0; round < 2; ++round)
   {
      for (int limit = 0; limit < 200; ++limit)
      {
         SCOPED_TRACE(maximum(limit));
         // Each limit passes the value equal to it and fails the next one, so a compiled schema is
         // never served for a different text.
         EXPECT_FALSE(json::Value(limit).validate(maximum(limit)));
         EXPECT_EQ(17, json::Value(limit + 1).validate(maximum(limit)).getCode());
      }
   }
}

TEST(JsonParseAndValidateTest, KeepsTheParsedTextWhenValidationFails)
{
   // The initial 1 must be replaced by the parsed text even though validation then fails.
   json::Value value(1);
   Error error = value.parseAndValidate(R"({"a":"x"})", kIntegerA);
   EXPECT_EQ(17, error.getCode());
   // The text is kept although it breaks the schema.
   EXPECT_EQ(R"({"a":"x"})", value.write());

   // A syntax error in the document gives code 4 and leaves the previous value in place.
   error = value.parseAndValidate("{", kIntegerA);
   EXPECT_EQ(4, error.getCode());
   EXPECT_EQ("An error occurred while parsing json. Offset: 1", error.getMessage());
   EXPECT_EQ(R"({"a":"x"})", value.write());
}

TEST(JsonCoerceTest, RemovesWhatTheSchemaRejects)
{
   // Each row gives the schema, the document before and after coercion, and the paths that should
   // be appended.
   struct Case
   {
      const char* name;
      const char* schema;
      const char* before;
      const char* after;
      std::vector<std::string> paths;
   } const cases[] = {
      {"wrong member type", kIntegerA, R"({"a":"x","b":1})", R"({"b":1})", {"/a"}},
      {"already valid", kIntegerA, R"({"a":1})", R"({"a":1})", {}},
      {"object lacking a required member",
       R"({"type":"object","properties":{"b":{"type":"object","required":["r"]}}})",
       R"({"a":1,"b":{"x":1}})", R"({"a":1})", {"/b"}},
      {"unlisted members",
       R"({"type":"object","properties":{"keep":{}},"additionalProperties":false})",
       R"({"x":1,"keep":2,"y":3})", R"({"keep":2})", {"/x", "/y"}},
      {"escaped names", R"({"type":"object","additionalProperties":{"type":"integer"}})",
       R"({"a/b":"s","c~d":"s","e f":1})", R"({"e f":1})", {"/a~1b", "/c~0d"}},
      {"nested path", R"({"type":"object","properties":{"o":{"type":"object","properties":{"n":{"type":"string"}}}}})",
       R"({"o":{"n":1,"m":2}})", R"({"o":{"m":2}})", {"/o/n"}},
      // Each removal moves the next bad element to the same index.
      {"neighbouring array elements", R"({"type":"array","items":{"type":"integer"}})",
       R"(["x","y",3,"z"])", "[3]", {"/0", "/0", "/1"}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      json::Value value = parsed(c.before);
      // paths starts with an entry so the test can check that coerce appends to it rather than
      // clearing it.
      std::vector<std::string> paths{"earlier"};
      EXPECT_FALSE(value.coerce(c.schema, paths));
      EXPECT_EQ(c.after, value.write());
      std::vector<std::string> expected{"earlier"};
      expected.insert(expected.end(), c.paths.begin(), c.paths.end());
      EXPECT_EQ(expected, paths);
   }
}

TEST(JsonCoerceTest, StopsWhenNothingCanBeRemoved)
{
   // A missing required member cannot be repaired by removing anything, so coerce returns the
   // failure.
   json::Value value = parsed(R"({"b":1})");
   std::vector<std::string> paths;
   Error error = value.coerce(R"({"type":"object","required":["a"]})", paths);
   EXPECT_EQ(17, error.getCode());
   EXPECT_EQ("json-parse", error.getName());
   // The properties hold only the keyword and the document, with no "schema" entry, unlike the
   // reports from validate.
   EXPECT_EQ((Properties{{"keyword", "required"}, {"document", "#"}}), error.getProperties());
   EXPECT_TRUE(paths.empty());
   EXPECT_EQ(R"({"b":1})", value.write());

   // Removals made before the root itself fails stay.
   value = parsed(R"({"x":"s","y":1})");
   // "x" holds a string, so it is removed. That removal then causes the root's "required" to fail.
   error = value.coerce(
      R"({"type":"object","properties":{"x":{"type":"integer"}},"required":["x"]})", paths);
   EXPECT_EQ((Properties{{"keyword", "required"}, {"document", "#"}}), error.getProperties());
   // paths was still empty after the first call, so it now holds only the removal from this call.
   EXPECT_EQ(std::vector<std::string>{"/x"}, paths);
   EXPECT_EQ(R"({"y":1})", value.write());
}

TEST(JsonCoerceTest, SchemaErrorsChangeNothing)
{
   json::Value value = parsed(R"({"a":"x"})");
   std::vector<std::string> paths;
   // An unparseable schema stops coerce before any removal, with the parser's message and offset.
   Error error = value.coerce("{", paths);
   EXPECT_EQ(4, error.getCode());
   EXPECT_EQ("Missing a name for object member.", error.getMessage());
   EXPECT_EQ((Properties{{"offset", "1"}}), error.getProperties());
   EXPECT_EQ(R"({"a":"x"})", value.write());
   EXPECT_TRUE(paths.empty());
}

TEST(JsonSchemaDefaultsTest, CollectsNestedDefaults)
{
   // The existing member "old" must not survive, since getSchemaDefaults replaces the object's
   // contents.
   json::Object defaults;
   defaults["old"] = 1;
   // "a" appears twice, and its second entry {"default":[2]} wins while keeping the first entry's
   // place. "d", "e" and "g" add nothing.
   const char* schema = R"({"type":"object","properties":{)"
                        R"("a":{"type":"integer","default":1},)"
                        R"("b":{"type":"object","properties":{"c":{"type":"string","default":"x"}}},)"
                        R"("d":{"type":"string"},)"
                        R"("e":{"type":"object","properties":{"f":{"type":"string"}}},)"
                        R"("g":true,)"
                        R"("a":{"default":[2]}}})";
   ASSERT_FALSE(json::Object::getSchemaDefaults(schema, defaults));
   // "b" gives a nested object built from its own property defaults.
   EXPECT_EQ(R"({"a":[2],"b":{"c":"x"}})", defaults.write());
}

TEST(JsonSchemaDefaultsTest, OnlyObjectSchemasHaveDefaults)
{
   json::Object defaults;
   defaults["kept"] = true;
   // A schema that parses but is not an object gives code 3 and leaves defaults untouched.
   Error error = json::Object::getSchemaDefaults("[1]", defaults);
   EXPECT_EQ(3, error.getCode());
   EXPECT_EQ("Invalid value.", error.getMessage());
   EXPECT_TRUE(error.getProperties().empty());
   EXPECT_EQ(R"({"kept":true})", defaults.write());

   // A schema that does not parse gives code 4, with the offset in the message, and also leaves
   // defaults untouched.
   error = json::Object::getSchemaDefaults("{", defaults);
   EXPECT_EQ(4, error.getCode());
   EXPECT_EQ("An error occurred while parsing json. Offset: 1", error.getMessage());
   EXPECT_EQ(R"({"kept":true})", defaults.write());

   // These schemas either have a "type" other than exactly the string "object" or have
   // "properties" that is not an object. They succeed but give no defaults.
   for (const char* schema : {R"({"type":["object"],"properties":{"a":{"default":1}}})",
                              R"({"type":"object ","properties":{"a":{"default":1}}})",
                              R"({"type":"object","properties":[]})"})
   {
      ASSERT_FALSE(json::Object::getSchemaDefaults(schema, defaults));
      // The result is empty, so "kept" has been cleared.
      EXPECT_EQ("{}", defaults.write());
   }
}

TEST(JsonSchemaDefaultsTest, PropertyDefaultsMoveOutOfTheSchema)
{
   json::Value schema = parsed(R"({"type":"object","properties":{"a":{"default":[1]}}})");
   // The defaults are moved out of the schema rather than copied, so the schema keeps null where
   // each default stood.
   json::Object defaults = json::Object::getPropertyDefaults(schema.getObject());
   EXPECT_EQ(R"({"a":[1]})", defaults.write());
   EXPECT_EQ(R"({"type":"object","properties":{"a":{"default":null}}})", schema.write());
}

TEST(JsonMergeTest, OverlayWinsAndNestedObjectsMerge)
{
   // Base members keep their order, and members only in the overlay follow in overlay order.
   json::Value base = parsed(R"({"a":1,"c":{"x":1,"z":[1]},"d":{"k":1}})");
   json::Value overlay = parsed(R"({"b":2,"c":{"y":2,"z":[2]},"d":5})");
   json::Object merged = json::Object::merge(base.getObject(), overlay.getObject());
   // The nested objects under "c" merge member by member. The overlay's array "z" and the number
   // "d" replace the base values whole.
   EXPECT_EQ(R"({"a":1,"c":{"x":1,"z":[2],"y":2},"d":5,"b":2})", merged.write());

   // The inputs are unchanged and the result shares nothing with them.
   merged["c"].getObject()["x"] = 9;
   EXPECT_EQ(R"({"a":1,"c":{"x":1,"z":[1]},"d":{"k":1}})", base.write());
   EXPECT_EQ(R"({"b":2,"c":{"y":2,"z":[2]},"d":5})", overlay.write());
}

TEST(JsonPointerPathTest, CreatesWhatIsMissing)
{
   // Each row gives a start value, a pointer, the value to set and the text that should result.
   struct Case
   {
      const char* start;
      const char* path;
      json::Value value;
      const char* result;
   } const cases[] = {
      {"{}", "/a/b", json::Value(1), R"({"a":{"b":1}})"},
      {"{}", "/a/2", json::Value(true), R"({"a":[null,null,true]})"},
      {"[1]", "/-", json::Value("x"), R"([1,"x"])"},
      {R"({"a":5})", "/a/b", json::Value(1), R"({"a":{"b":1}})"},
      {R"({"a":5})", "/a/0", json::Value(1), R"({"a":[1]})"},
      {R"({"a":[0,1]})", "/a/1", json::Value(7), R"({"a":[0,7]})"},
      {R"({"a b":{}})", "#/a%20b/c", json::Value(1), R"({"a b":{"c":1}})"},
      {R"({"m~/":0})", "/m~0~1", json::Value(1), R"({"m~/":1})"},
      {R"({"a":1})", "", json::Value(2), "2"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.path);
      json::Value value = parsed(c.start);
      EXPECT_FALSE(value.setValueAtPointerPath(c.path, c.value));
      EXPECT_EQ(c.result, value.write());
   }
}

TEST(JsonPointerPathTest, CopiesTheValueFirst)
{
   json::Value value = parsed(R"({"a":[1,2]})");
   // The source is an element of the target itself. It is copied before "a" grows to index 5, so
   // the result holds the old [1,2] after three nulls.
   ASSERT_FALSE(value.setValueAtPointerPath("/a/5", value.getObject()["a"]));
   EXPECT_EQ(R"({"a":[1,2,null,null,null,[1,2]]})", value.write());
   // Setting the whole value under one of its own members stores a copy of it as it was before the
   // call.
   ASSERT_FALSE(value.setValueAtPointerPath("/self", value));
   EXPECT_EQ(R"([1,2,null,null,null,[1,2]])", value.getObject()["self"].getObject()["a"].write());
}

TEST(JsonPointerPathTest, SyntaxErrorsLeaveTheValue)
{
   struct Case
   {
      // Each row gives a bad pointer, the error code expected for it and the offset where parsing
      // stopped.
      const char* path;
      int code;
      const char* offset;
   } const cases[] = {
      {"a", 1, "0"},
      {"/a~2", 2, "3"},
      {"#/a%zz", 3, "3"},
      {"#/a b", 4, "3"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.path);
      json::Value value = parsed(R"({"a":1})");
      Error error = value.setValueAtPointerPath(c.path, json::Value(2));
      EXPECT_EQ("json-pointer-parse", error.getName());
      EXPECT_EQ(c.code, error.getCode());
      EXPECT_EQ("Pointer parse failure - see error code", error.getMessage());
      EXPECT_EQ((Properties{{"offset", c.offset}}), error.getProperties());
      // A failed pointer leaves the value exactly as it was.
      EXPECT_EQ(R"({"a":1})", value.write());
   }
}

} // namespace

namespace {

TEST(JsonMergeTest, RepeatedNamesFollowTheFirstMemberOfTheirName)
{
   struct Case
   {
      const char* base;
      const char* overlay;
      const char* merged;
   } const cases[] = {
      {R"({"a":1,"a":2})", "{}", R"({"a":2})"},
      {R"({"a":1})", R"({"a":2,"a":3})", R"({"a":2})"},
      {"{}", R"({"b":1,"b":2})", R"({"b":2})"},
      {R"({"a":{"x":1},"a":{"y":1}})", R"({"a":{"z":1}})", R"({"a":{"y":1,"z":1}})"},
      {R"({"a":1,"b":2,"a":3})", R"({"c":4,"b":5,"c":6})", R"({"a":3,"b":5,"c":6})"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.base) + " with " + c.overlay);
      // Each row is merged from freshly parsed inputs and compared as written text.
      EXPECT_EQ(c.merged, json::Object::merge(parsed(c.base).getObject(), parsed(c.overlay).getObject()).write());
   }
}

// Members enough that comparing each name with every other would take minutes.
constexpr int kManyMembers = 300000;
// The first members of that many names come again later.
constexpr int kRepeatedMembers = 1000;

// Builds one member's text. The name is not escaped, so callers pass only plain names.
std::string member(const std::string& name, const std::string& value)
{
   return "\"" + name + "\":" + value;
}

// The text of an object of those members, joined.
std::string objectText(const std::vector<std::string>& members)
{
   // Commas go only between members: text.size() > 1 once anything follows the "{".
   std::string text = "{";
   for (const std::string& m : members)
      text += (text.size() > 1 ? "," : "") + m;
   return text + "}";
}

// Builds the base, the overlay and the expected merge side by side, so a merge that misplaces or
// drops any of the many members fails.
TEST(JsonMergeTest, ManyMembersMergeInOrder)
{
   std::vector<std::string> base, overlay, merged;
   for (int i = 0; i < kManyMembers; ++i)
   {
      const std::string name = "m" + std::to_string(i), number = std::to_string(i);
      // Even members of the base are objects and odd ones are numbers.
      base.push_back(member(name, i % 2 == 0 ? "{\"b\":" + number + "}" : number));
      // Every third name also appears in the overlay, as an object.
      if (i % 3 == 0)
         overlay.push_back(member(name, "{\"o\":" + number + "}"));
      // The expected value starts as the base value and is then adjusted for overlay objects and
      // repeated names.
      std::string value = i % 2 == 0 ? "{\"b\":" + number + "}" : number;
      // i = 1002 is even, a multiple of 3 and past the repeats, so its base and overlay objects
      // merge into {"b":1002,"o":1002}. i = 0 had its base object replaced by the later "again",
      // so only {"o":0} remains.
      if (i % 3 == 0)
         value = i % 2 == 0 && i >= kRepeatedMembers ? "{\"b\":" + number + ",\"o\":" + number + "}"
                                                     : "{\"o\":" + number + "}";
      else if (i < kRepeatedMembers)
         value = "\"again\"";
      merged.push_back(member(name, value));
   }
   // These later copies of the first names give them "again" in the base without changing where
   // they stand.
   for (int i = 0; i < kRepeatedMembers; ++i)
      base.push_back(member("m" + std::to_string(i), "\"again\""));
   for (int i = 0; i < kManyMembers / 2; ++i)
   {
      // Names only in the overlay come after all base names, in overlay order.
      overlay.push_back(member("n" + std::to_string(i), std::to_string(i)));
      merged.push_back(member("n" + std::to_string(i), i == 0 ? "\"last\"" : std::to_string(i)));
   }
   // n0 appears again at the end, so it takes the value "last" while keeping its first place.
   overlay.push_back(member("n0", "\"last\""));

   const std::string expected = objectText(merged);
   const std::string result =
      json::Object::merge(parsed(objectText(base)).getObject(), parsed(objectText(overlay)).getObject()).write();
   // The comparison prints only sizes on failure, rather than two texts of many megabytes.
   EXPECT_TRUE(result == expected) << "a text of " << result.size() << " bytes, not the " << expected.size()
                                   << " expected";
}

TEST(JsonSchemaDefaultsTest, ManyPropertiesGiveTheirDefaultsInOrder)
{
   // "late" has no default where it first stands, so its default comes last.
   std::vector<std::string> properties{member("late", R"({"type":"string"})")}, defaults;
   // Even properties give a plain default, and odd ones give an object with a nested default "q".
   for (int i = 0; i < kManyMembers; ++i)
   {
      const std::string name = "p" + std::to_string(i), number = std::to_string(i);
      properties.push_back(member(name, i % 2 == 0 ? R"({"default":)" + number + "}"
                                                   : R"({"type":"object","properties":{"q":{"default":)" +
                                                        number + "}}}"));
      // The first names are repeated later with "again", so that value wins at their first place.
      defaults.push_back(member(name, i < kRepeatedMembers ? "\"again\""
                                      : i % 2 == 0         ? number
                                                           : "{\"q\":" + number + "}"));
   }
   for (int i = 0; i < kRepeatedMembers; ++i)
      properties.push_back(member("p" + std::to_string(i), R"({"default":"again"})"));
   // "late" gets a default only in its second appearance, and the expected text puts it after all
   // "p" names.
   properties.push_back(member("late", R"({"default":1})"));
   defaults.push_back(member("late", "1"));

   json::Object result;
   // The schema text holds over 300000 properties and is read in a single call.
   ASSERT_FALSE(json::Object::getSchemaDefaults(R"({"type":"object","properties":)" + objectText(properties) + "}",
                                               result));
   const std::string expected = objectText(defaults);
   const std::string text = result.write();
   // As with the merge, only sizes are printed on failure.
   EXPECT_TRUE(text == expected) << "a text of " << text.size() << " bytes, not the " << expected.size()
                                 << " expected";
}

} // namespace

namespace {

// Short texts that compile into megabytes: a schema for each level of an array, and a
// pattern of many repetitions.
std::string deepSchema(int maximum)
{
   // 999 levels of "items", so the innermost schema applies to values nested 999 arrays deep.
   const int levels = 999;
   std::string text;
   for (int i = 0; i < levels; ++i)
      text += R"({"items":)";
   text += R"({"maximum":)" + std::to_string(maximum) + "}";
   // Closes every level that the loop opened.
   return text + std::string(levels, '}');
}

// For example, 3 gives {"pattern":"^a{3}$"}, which matches exactly three "a".
std::string longPatternSchema(int repetitions)
{
   return R"({"pattern":"^a{)" + std::to_string(repetitions) + R"(}$"})";
}

// Many different schemas, each compiling into a large structure, are validated twice. The heap in
// use afterwards must stay under a fixed bound.
TEST(JsonValidateTest, CompiledSchemasKeptAreBoundedByTheMemoryTheyHold)
{
   struct Case
   {
      const char* name;
      json::Value value;
      std::function<std::string(int)> schema; // the i-th of many different ones
      std::function<int(int)> code;
   } const cases[] = {
      {"long patterns", json::Value(std::string(99000, 'a')), [](int i) { return longPatternSchema(99000 - i); },
       [](int i) { return i == 0 ? 0 : 17; }},
      {"nested schemas", parsed(std::string(999, '[') + "5" + std::string(999, ']')), deepSchema,
       [](int i) { return i < 5 ? 17 : 0; }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // Heap measured before any of this case's schemas are compiled.
      const std::size_t before = velorin::core::testing::heapBytesInUse();
      // The second round asks for the same 32 schemas again, after each of them has been compiled
      // once.
      for (int round = 0; round < 2; ++round)
      {
         for (int i = 0; i < 32; ++i)
         {
            SCOPED_TRACE(i);
            // Every result must stay correct whatever was dropped from or kept in memory.
            EXPECT_EQ(c.code(i), c.value.validate(c.schema(i)).getCode());
         }
      }
      const std::size_t after = velorin::core::testing::heapBytesInUse();
      // Each compiled schema holds several MB; the cache keeps a few MB in all.
      EXPECT_LT(after - std::min(before, after), std::size_t{64} << 20);
   }
}

} // namespace
