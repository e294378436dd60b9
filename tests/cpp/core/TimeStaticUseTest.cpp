// TimeStaticUseTest.cpp: a host's static object may format and parse ISO 8601 times,
// and convert epoch counts, while it is built, before main, and while it is
// destroyed, after main has returned.
//
// The object below is built before the library's own objects (this file is linked
// first) and destroyed after them, so the format and the epoch must be there from the
// first use to the end of the process.
#include <core/TimeUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "FreshProcess.hpp"

namespace velorin::core::time_utils {
namespace {

// What went wrong, one line per call; empty when every call gave the right answer.
std::string useTheTimeFunctions()
{
   std::string failures;
   const auto expect = [&failures](bool right, const char* call) {
      if (!right)
         failures += std::string(call) + "\n";
   };

   const boost::posix_time::ptime time(boost::gregorian::date(2020, 1, 2),
                                       boost::posix_time::time_duration(3, 4, 5) + boost::posix_time::milliseconds(500));
   expect(kIso8601UtcFormat == "%Y-%m-%dT%H:%M:%S%FZ", "kIso8601UtcFormat");
   expect(formatTime(time, kIso8601UtcFormat) == "2020-01-02T03:04:05.500000Z", "formatTime with kIso8601UtcFormat");

   boost::posix_time::ptime parsed;
   expect(parseIso8601UtcTime("2020-01-02T03:04:05.500000Z", &parsed) && parsed == time, "parseIso8601UtcTime");
   parsed = boost::posix_time::ptime();
   expect(parseTime("2020-01-02T03:04:05.500000Z", kIso8601UtcFormat, &parsed) && parsed == time,
          "parseTime with kIso8601UtcFormat");
   expect(!parseIso8601UtcTime("05 Mar 2019", &parsed), "parseIso8601UtcTime of other text");

   expect(toEpochMilliseconds(time) == 1577934245500.0, "toEpochMilliseconds");
   expect(fromEpochMilliseconds(86400000) == boost::posix_time::ptime(boost::gregorian::date(1970, 1, 2)),
          "fromEpochMilliseconds");
   return failures;
}

std::string failuresWhileBuilt;

struct HostStatic
{
   HostStatic() { failuresWhileBuilt = useTheTimeFunctions(); }

   // After main no test can fail, so the exit code tells.
   ~HostStatic()
   {
      const std::string failures = useTheTimeFunctions();
      if (!failures.empty())
      {
         std::fputs(("Wrong after main:\n" + failures).c_str(), stderr);
         std::_Exit(3);
      }
   }
};

HostStatic hostStatic;

TEST(TimeStaticUseTest, CallsWorkWhileAStaticObjectIsBuilt)
{
   EXPECT_EQ("", failuresWhileBuilt);
}

TEST(TimeStaticUseTest, CallsWorkWhileAStaticObjectIsDestroyed)
{
   core::testing::expectInAFreshProcess([] {});
}

} // namespace
} // namespace velorin::core::time_utils
