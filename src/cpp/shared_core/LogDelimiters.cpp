// LogDelimiters.cpp: the delimiter of a log line's parts kept out of a part's text.
#include <shared_core/LogDelimiters.hpp>

#include <algorithm>

namespace velorin::core::log {

std::string cleanDelimiters(const std::string& text)
{
   std::string cleaned = text;
   std::replace(cleaned.begin(), cleaned.end(), ';', ' ');
   return cleaned;
}

} // namespace velorin::core::log
