// NestedJsonText.hpp: JSON text nested as deep as a test of the nesting limit needs.
//
//   json::Value value;
//   value.parse(nestedArraysText(1000));   // [[[...1...]]], 1000 levels
#pragma once

#include <string>

namespace velorin::core::testing {

// The text count times over.
inline std::string repeated(const std::string& text, unsigned count)
{
   std::string result;
   result.reserve(text.size() * count);
   for (unsigned i = 0; i < count; ++i)
      result += text;
   return result;
}

// Arrays nested that deep around 1; just 1 for depth 0.
inline std::string nestedArraysText(unsigned depth)
{
   return repeated("[", depth) + "1" + repeated("]", depth);
}

} // namespace velorin::core::testing
