// JsonNesting.cpp: the log line of a value refused for nesting too deep.
#include "JsonNesting.hpp"

#include <string>

#include <shared_core/Error.hpp>
#include <shared_core/Logger.hpp>
#include <shared_core/json/Json.hpp>

namespace velorin::core::json {

void logNestingRefused(const ErrorLocation& location)
{
   // The parser's code for text nested too deep, so one number means it everywhere.
   log::logError(Error(boost::system::error_code(rapidjson::kParseErrorTermination, jsonParseCategory()),
                       "A JSON value was refused: it would nest deeper than " +
                          std::to_string(kMaxNestingDepth) + " arrays and objects",
                       location));
}

} // namespace velorin::core::json
