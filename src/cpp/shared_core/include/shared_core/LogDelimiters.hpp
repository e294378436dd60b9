// LogDelimiters.hpp: the rule that keeps the delimiter of a log line's parts out of the
// text that goes into one.
//
//   log::cleanDelimiters("a;b");   // "a b"
//
// Error texts follow it too, since they go into log lines; it stands below both the
// error value and the logger, so that neither needs the other for it.
#pragma once

#include <string>

namespace velorin::core::log {

// A copy with every ';' replaced by a space: ';' separates the parts of a line.
std::string cleanDelimiters(const std::string& text);

} // namespace velorin::core::log
