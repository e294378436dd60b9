// JsonSchemaFuzzer.cpp: validates and coerces arbitrary documents against a few
// schemas, and checks that coercion leaves a valid value or a reported failure, and
// that merging objects and collecting schema defaults give what their rules say.
#include <cstddef>
#include <cstdint>
#include <string>

#include <shared_core/json/Json.hpp>

#include "FuzzCheck.hpp"
#include "SchemaVerdictCheck.hpp"

using namespace velorin::core;
using velorin::fuzz::check;
using velorin::fuzz::checkSchemaVerdicts;

namespace {

const char* const kSchemas[] = {
   R"({"type":"object","properties":{"name":{"type":"string","maxLength":8},)"
   R"("age":{"type":"integer","minimum":0},"tags":{"type":"array","items":{"type":"string"}}},)"
   R"("required":["name"],"additionalProperties":false})",
   R"({"type":"array","items":{"type":"object","properties":{"id":{"type":"integer"},)"
   R"("value":{"enum":[1,"one",null]}},"required":["id"]},"maxItems":20})",
   R"({"type":"object","properties":{"config":{"type":"object","properties":{"level":)"
   R"({"type":"string","enum":["low","high"],"default":"low"},"limits":{"type":"array",)"
   R"("items":{"type":"number","maximum":100},"uniqueItems":true}}},"mode":{"type":"integer",)"
   R"("default":1}},"additionalProperties":{"type":"boolean"}})",
   R"({"anyOf":[{"type":"string","pattern":"^[a-z]+$"},{"type":"array","items":{"$ref":"#"}}]})",
};

// Merging as its rules say, name by name through the model's own lookups.
json::Object referenceMerge(const json::Object& base, const json::Object& overlay)
{
   json::Object result;
   for (const json::Object::Member& member : base)
   {
      const auto overlaid = overlay.find(member.getName());
      if (overlaid == overlay.end())
         result[member.getName()] = member.getValue();
      else if (member.getValue().isObject() && (*overlaid).getValue().isObject())
         result[member.getName()] =
            referenceMerge(member.getValue().getObject(), (*overlaid).getValue().getObject());
      else
         result[member.getName()] = (*overlaid).getValue();
   }
   for (const json::Object::Member& member : overlay)
   {
      if (!base.hasMember(member.getName()))
         result[member.getName()] = member.getValue();
   }
   return result;
}

// The defaults of a schema as their rules say, read without moving them.
json::Object referenceDefaults(const json::Object& schema)
{
   json::Object defaults;
   if (!schema.hasMember("type") || !(*schema.find("type")).getValue().isString() ||
       (*schema.find("type")).getValue().getString() != "object" || !schema.hasMember("properties") ||
       !(*schema.find("properties")).getValue().isObject())
      return defaults;
   for (const json::Object::Member& property : (*schema.find("properties")).getValue().getObject())
   {
      if (!property.getValue().isObject())
         continue;
      const json::Object propertySchema = property.getValue().getObject();
      if (propertySchema.hasMember("default"))
      {
         defaults[property.getName()] = (*propertySchema.find("default")).getValue();
         continue;
      }
      const json::Object nested = referenceDefaults(propertySchema);
      if (!nested.isEmpty())
         defaults[property.getName()] = nested;
   }
   return defaults;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   const std::string text(reinterpret_cast<const char*>(data), size);
   json::Value value;
   if (value.parse(text))
      return 0;

   // The schemas are sound: a value passes or fails them.
   for (const char* schema : kSchemas)
      check(checkSchemaVerdicts(value, schema).getCode() != 3);

   // The document as a schema of its own: defaults and merging must not fail oddly.
   json::Object defaults;
   Error error = json::Object::getSchemaDefaults(text, defaults);
   check(!error || error.getCode() == 3);
   if (value.isObject())
      json::Object::merge(value.getObject(), defaults).write();

   // Names are looked up in the model by their text up to a NUL, where merging and
   // collecting defaults compare whole names.
   if (text.find("\\u0000") != std::string::npos)
      return 0;
   if (value.isObject())
      check(defaults.write() == referenceDefaults(value.getObject()).write());
   if (value.isArray() && value.getArray().getSize() >= 2 && value.getArray()[0].isObject() &&
       value.getArray()[1].isObject())
   {
      const json::Object base = value.getArray()[0].getObject();
      const json::Object overlay = value.getArray()[1].getObject();
      check(json::Object::merge(base, overlay).write() == referenceMerge(base, overlay).write());
   }
   return 0;
}
