// TimeStaticUseTest.cpp: a host's static object may format and parse ISO 8601 times,
// and convert epoch counts, while it is built, before main, and while it is
// destroyed, after main has returned.
//
// The object below is built before the library's own objects (this file is linked
// first) and destroyed after them, so the format and the epoch must be there from the
// first use to the end of the process.
#include <core/TimeUtils.hpp>

#include <string>

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "FreshProcess.hpp"
#include "HostStaticObject.hpp"

namespace velorin::core::time_utils {
namespace {

// What went wrong, one line per call; empty when every call gave the right answer.
std::string useTheTimeFunctions()
{
   using namespace boost::posix_time;
   testing::WrongCalls calls;
   const ptime time(boost::gregorian::date(2020, 1, 2), time_duration(3, 4, 5) + milliseconds(500));
   calls.expect(kIso8601UtcFormat == "%Y-%m-%dT%H:%M:%S%FZ", "kIso8601UtcFormat");
   calls.expect(formatTime(time, kIso8601UtcFormat) == "2020-01-02T03:04:05.500000Z",
                "formatTime with kIso8601UtcFormat");

   ptime parsed;
   calls.expect(parseIso8601UtcTime("2020-01-02T03:04:05.500000Z", &parsed) && parsed == time,
                "parseIso8601UtcTime");
   parsed = ptime();
   calls.expect(parseTime("2020-01-02T03:04:05.500000Z", kIso8601UtcFormat, &parsed) && parsed == time,
                "parseTime with kIso8601UtcFormat");
   calls.expect(!parseIso8601UtcTime("05 Mar 2019", &parsed), "parseIso8601UtcTime of other text");

   calls.expect(toEpochMilliseconds(time) == 1577934245500.0, "toEpochMilliseconds");
   calls.expect(fromEpochMilliseconds(86400000) == ptime(boost::gregorian::date(1970, 1, 2)),
                "fromEpochMilliseconds");
   return calls.text();
}

testing::HostStaticObject hostStatic(&useTheTimeFunctions);

TEST(TimeStaticUseTest, CallsWorkWhileAStaticObjectIsBuilt)
{
   EXPECT_EQ("", hostStatic.failuresWhileBuilt());
}

TEST(TimeStaticUseTest, CallsWorkWhileAStaticObjectIsDestroyed)
{
   testing::expectInAFreshProcess([] { hostStatic.checkWhenDestroyed(); });
}

} // namespace
} // namespace velorin::core::time_utils
