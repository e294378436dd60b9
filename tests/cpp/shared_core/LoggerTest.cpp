// LoggerTest.cpp: the log registry, line format and front-ends. Every test undoes the
// registrations and program id it makes; what only an untouched registry shows is
// checked in a process of its own.
#include <shared_core/Logger.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <shared_core/StderrLogDestination.hpp>

#include "CapturingLogDestination.hpp"
#include "FreshProcess.hpp"

namespace velorin::core::log {
namespace {

using testing::CapturingLogDestination;
using testing::captureLog;
using testing::registerForTest;
using testing::ScopedProgramId;
using testing::withoutTimestamp;

// Applies withoutTimestamp to every line, so expectations compare only the "[id] LEVEL message"
// part that follows the time.
std::vector<std::string> withoutTimestamps(const std::vector<std::string>& lines)
{
   std::vector<std::string> result;
   for (const auto& line : lines)
      result.push_back(withoutTimestamp(line));
   return result;
}

// The registry cannot be emptied again: what only an untouched one shows is checked
// in a fresh process.
using testing::expectInAFreshProcess;

// Nothing has been registered in the child process, so the maximum level is OFF and both
// front-ends leave stderr untouched.
TEST(LoggerTest, NothingIsWrittenBeforeADestinationIsRegistered)
{
   expectInAFreshProcess([] {
      EXPECT_EQ(LogLevel::OFF, logger().getMaximumLevel());
      ::testing::internal::CaptureStderr();
      logErrorMessage("dropped");
      logError(unknownError("dropped", ERROR_LOCATION));
      EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
   });
}

TEST(LoggerTest, MaximumLevelIsTheHighestEverRegistered)
{
   expectInAFreshProcess([] {
      auto warnings = captureLog(2, LogLevel::WARNING);
      EXPECT_EQ(LogLevel::WARNING, logger().getMaximumLevel());
      {
         // The ERROR destination is registered and removed within this block. Neither step moves
         // the maximum, which stays WARNING because ERROR is the lower level.
         auto errors = captureLog(3, LogLevel::ERROR);
      }
      EXPECT_EQ(LogLevel::WARNING, logger().getMaximumLevel());
   });
}

TEST(LoggerTest, LineHasTimeProgramIdLevelAndMessage)
{
   auto destination = captureLog();
   const ScopedProgramId programId("demo");
   logWarningMessage("disk low");
   ASSERT_EQ(1u, destination->lines().size());
   const std::string line = destination->lines()[0];
   // regex_match needs the whole line to match: a two-digit day, an English month abbreviation, a
   // four-digit year, the time to the second and one space, then "[demo] WARNING disk low" and its
   // newline.
   const std::regex format(R"(\d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d )"
                           R"(\[demo\] WARNING disk low\n)");
   EXPECT_TRUE(std::regex_match(line, format)) << line;
}

// The time stamp is the UTC second the line was written in, also once the second has
// moved on since the thread's previous line.
TEST(LoggerTest, TimeIsTheUtcSecondOfEachLine)
{
   // Formats the current UTC second in the same layout the line starts with, so the line's prefix
   // of equal length can be compared as text.
   const auto utcNow = [] {
      const std::time_t now = std::time(nullptr);
      char text[32];
      std::strftime(text, sizeof(text), "%d %b %Y %H:%M:%S", std::gmtime(&now));
      return std::string(text);
   };
   auto destination = captureLog();
   for (int round = 0; round < 2; ++round)
   {
      if (round > 0)
      {
         const auto nextSecond = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) +
                                 std::chrono::seconds(1);
         // From the second round on, the test sleeps until 10 ms past the next whole second, so
         // this line falls in a later second than the thread's previous one.
         std::this_thread::sleep_until(nextSecond + std::chrono::milliseconds(10));
      }
      const std::string before = utcNow();
      logWarningMessage("tick");
      const std::string after = utcNow();
      const std::string stamp = destination->lines().back().substr(0, before.size());
      // The call may cross a second boundary, so the stamp may equal the reading taken before it
      // or the one taken after it.
      EXPECT_TRUE(stamp == before || stamp == after) << stamp << " is neither " << before << " nor " << after;
   }
}

// A host's global, built before the registry and so destroyed after it, that logs from
// its destructor once armed.
struct LogsWhenTheProcessEnds
{
   ~LogsWhenTheProcessEnds()
   {
      if (!armed)
         return;
      logWarningMessage("logged by a global's destructor");
      logError(unknownError("an error at exit", ErrorLocation()));
   }

   // False during the normal run, so the destructor logs only in the child process that the exit
   // test arms.
   bool armed = false;
};
LogsWhenTheProcessEnds s_logsWhenTheProcessEnds;

TEST(LoggerTest, AGlobalDestroyedAfterTheRegistryStillLogs)
{
   // With the "threadsafe" style, gtest runs the statement in a newly started copy of the test
   // binary, where static initialisation runs afresh.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // std::exit runs the static destructors, and this global's runs after the registry's. Both
   // lines must still reach stderr, the warning before the error.
   EXPECT_EXIT(
      {
         addLogDestination(std::make_shared<StderrLogDestination>(LogLevel::INFO));
         setProgramId("exit");
         s_logsWhenTheProcessEnds.armed = true;
         std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      // "\s" for the line break: the simple regular expressions gtest has on Windows
      // let "." match anything but a newline.
      R"(\[exit\] WARNING logged by a global's destructor\s.*\[exit\] ERROR UnknownError error 1 \(an error at exit\))");
}

// A thread-local object made before the thread's first line is destroyed after what the
// registry keeps per thread; a line it logs then is still written whole.
TEST(LoggerTest, ALineLoggedAsTheThreadEndsIsWritten)
{
   struct LogsWhenDestroyed
   {
      ~LogsWhenDestroyed() { logWarningMessage("at thread end"); }
   };
   auto destination = captureLog();
   std::thread([] {
      // Taking the address makes the object be constructed here, before the first line is logged;
      // thread_local objects are destroyed in reverse order of construction.
      thread_local LogsWhenDestroyed logsLast;
      (void)&logsLast;
      logWarningMessage("first");
   }).join();
   // No program id is set here, so both lines carry empty brackets, and the destructor's line
   // comes second.
   EXPECT_EQ((std::vector<std::string>{"[] WARNING first\n", "[] WARNING at thread end\n"}),
             withoutTimestamps(destination->lines()));
}

TEST(LoggerTest, LocationIsAddedWithoutSemicolons)
{
   auto destination = captureLog();
   logInfoMessage("a;b", ErrorLocation("void f(int;)", "x.cpp", 12));
   logInfoMessage("no location", ErrorLocation("f()", "x.cpp", 0));
   // The semicolon inside the function name becomes a space while the one in the message stays; a
   // line number of 0 appends no location.
   const std::vector<std::string> expected = {
      "[] INFO a;b; LOGGED FROM: void f(int ) x.cpp:12\n",
      "[] INFO no location\n"};
   EXPECT_EQ(expected, withoutTimestamps(destination->lines()));
}

// Each front-end's line carries its own level word. logError uses Error::asString as the message,
// and only an explicit site, never the error's own location, is added after "LOGGED FROM".
TEST(LoggerTest, EveryFrontEndLogsAtItsLevel)
{
   auto destination = captureLog();
   const Error error("e", 1, "m", ErrorLocation("f()", "x", 1));
   const ErrorLocation site("site()", "y", 2);
   logErrorMessage("error");
   // An empty section name reaches the default destinations, just as naming no section does.
   logWarningMessage("warning", "", site);
   logInfoMessage("info", site);
   logDebugMessage("debug");
   logError(error);
   logError(error, site);
   logErrorAsWarning(error);
   logErrorAsInfo(error);
   logErrorAsDebug(error);
   const std::string text = error.asString();
   const std::vector<std::string> expected = {
      "[] ERROR error\n",
      "[] WARNING warning; LOGGED FROM: site() y:2\n",
      "[] INFO info; LOGGED FROM: site() y:2\n",
      "[] DEBUG debug\n",
      "[] ERROR " + text + "\n",
      "[] ERROR " + text + "; LOGGED FROM: site() y:2\n",
      "[] WARNING " + text + "\n",
      "[] INFO " + text + "\n",
      "[] DEBUG " + text + "\n"};
   EXPECT_EQ(expected, withoutTimestamps(destination->lines()));
}

TEST(LoggerTest, DestinationsApplyTheirOwnLevel)
{
   auto errors = captureLog(1, LogLevel::ERROR);
   auto warnings = captureLog(2, LogLevel::WARNING);
   logWarningMessage("w");
   // Each destination filters by its own level: the WARNING one takes only "w", and the ERROR one
   // takes neither line.
   logInfoMessage("i"); // above the maximum level: dropped by the registry
   EXPECT_TRUE(errors->lines().empty());
   EXPECT_EQ(1u, warnings->lines().size());
}

// The maximum stays DEBUG after the DEBUG destination is removed and after a lower ERROR one is
// added. It also stays DEBUG for later tests in the same process.
TEST(LoggerTest, MaximumLevelNeverFalls)
{
   {
      auto debug = captureLog(4, LogLevel::DEBUG); // removed again at the end of the scope
   }
   EXPECT_EQ(LogLevel::DEBUG, logger().getMaximumLevel());
   auto errors = captureLog(5, LogLevel::ERROR);
   EXPECT_EQ(LogLevel::DEBUG, logger().getMaximumLevel());
}

// Records the order in which destinations are handed a line.
class OrderLogDestination : public ILogDestination
{
public:
   // order_ is borrowed, so the vector must outlive the destination. The DEBUG level makes it
   // receive lines of every level.
   OrderLogDestination(unsigned int id, std::vector<unsigned int>* order)
      : ILogDestination(LogLevel::DEBUG), id_(id), order_(order)
   {
   }
   unsigned int getId() const override { return id_; }
   void writeLog(LogLevel, const std::string&) override { order_->push_back(id_); }

private:
   unsigned int id_;
   std::vector<unsigned int>* order_;
};

TEST(LoggerTest, DestinationsReceiveLinesInAscendingIdOrder)
{
   std::vector<unsigned int> order;
   auto seven = registerForTest(std::make_shared<OrderLogDestination>(7, &order));
   auto three = registerForTest(std::make_shared<OrderLogDestination>(3, &order));
   logInfoMessage("x");
   // Registered as 7 then 3, yet handed the line as 3 then 7: delivery follows ascending id, not
   // registration order.
   EXPECT_EQ((std::vector<unsigned int>{3, 7}), order);
}

// Id 3 is taken in the default section, so `second` is refused. The first "audit" registration is
// accepted because ids are kept per section, and only its repeat is refused, with the section
// named. Both refusals are logged at DEBUG to the default destinations, which include `first`.
TEST(LoggerTest, DuplicateIdKeepsTheFirstAndLogsAtDebug)
{
   auto first = captureLog(3);
   auto second = std::make_shared<CapturingLogDestination>(3, LogLevel::DEBUG);
   addLogDestination(second);
   addLogDestination(std::make_shared<CapturingLogDestination>(3, LogLevel::DEBUG), "audit");
   addLogDestination(std::make_shared<CapturingLogDestination>(3, LogLevel::DEBUG), "audit");
   const std::vector<std::string> expected = {
      "[] DEBUG Attempted to register a log destination that has already been registered with id 3\n",
      "[] DEBUG Attempted to register a log destination that has already been registered with id 3"
      " to section audit\n"};
   EXPECT_EQ(expected, withoutTimestamps(first->lines()));
   EXPECT_TRUE(second->lines().empty());
}

// A null destination is skipped, with no registration and no log line, whether or not a section is
// given.
TEST(LoggerTest, AnEmptyDestinationIsIgnored)
{
   auto destination = captureLog();
   addLogDestination(std::shared_ptr<ILogDestination>());
   addLogDestination(std::shared_ptr<ILogDestination>(), "audit");
   logInfoMessage("after");
   EXPECT_EQ((std::vector<std::string>{"[] INFO after\n"}), withoutTimestamps(destination->lines()));
}

// A line that names a section goes only to that section's destinations; the default destination
// gets only the line that names no section.
TEST(LoggerTest, SectionsReceiveOnlyTheirOwnLines)
{
   auto defaults = captureLog(1);
   auto audit = registerForTest(std::make_shared<CapturingLogDestination>(2, LogLevel::DEBUG), "audit");
   logInfoMessage("to audit", "audit");
   logInfoMessage("to nowhere", "Audit"); // section names are case-sensitive
   logInfoMessage("to defaults");
   EXPECT_EQ((std::vector<std::string>{"[] INFO to audit\n"}), withoutTimestamps(audit->lines()));
   EXPECT_EQ((std::vector<std::string>{"[] INFO to defaults\n"}), withoutTimestamps(defaults->lines()));
}

// Id 3 is registered in the default section, in "a" and in "b". Removal without a section drops
// all three, so a3 and b3 get nothing while a4 in "a" keeps receiving.
TEST(LoggerTest, RemovingWithoutSectionRemovesEverywhere)
{
   auto defaults = captureLog(1);
   auto a3 = std::make_shared<CapturingLogDestination>(3, LogLevel::DEBUG);
   auto a4 = registerForTest(std::make_shared<CapturingLogDestination>(4, LogLevel::DEBUG), "a");
   auto b3 = std::make_shared<CapturingLogDestination>(3, LogLevel::DEBUG);
   addLogDestination(std::make_shared<CapturingLogDestination>(3, LogLevel::DEBUG));
   addLogDestination(a3, "a");
   addLogDestination(b3, "b");

   removeLogDestination(3);
   logInfoMessage("to a", "a");
   logInfoMessage("to b", "b");
   // "to b" found no destination. This removal names "b" and so logs the not-registered message,
   // which reaches the default destination with id 1.
   removeLogDestination(3, "b"); // section b was erased with its last destination

   EXPECT_TRUE(a3->lines().empty());
   EXPECT_EQ(1u, a4->lines().size());
   EXPECT_TRUE(b3->lines().empty());
   EXPECT_EQ((std::vector<std::string>{"[] DEBUG Attempted to unregister a log destination that has not been "
                                       "registered to the specified section (b) with id 3\n"}),
             withoutTimestamps(defaults->lines()));
}

// An unknown id with no section logs the shorter message, which names no section.
TEST(LoggerTest, RemovingAnUnknownIdLogsAtDebug)
{
   auto destination = captureLog(1);
   removeLogDestination(9);
   EXPECT_EQ((std::vector<std::string>{
                "[] DEBUG Attempted to unregister a log destination that has not been registered with id 9\n"}),
             withoutTimestamps(destination->lines()));
}

TEST(LoggerTest, ChangingTheProgramIdWarnsWithTheOldId)
{
   auto destination = captureLog();
   const ScopedProgramId programId("x");
   // Setting the current id again logs nothing. The change to "y" logs a warning still stamped
   // with the old id, and later lines carry the new one.
   setProgramId("x");
   setProgramId("y");
   logInfoMessage("after");
   const std::vector<std::string> expected = {"[x] WARNING Changing the program id from x to y\n",
                                              "[y] INFO after\n"};
   EXPECT_EQ(expected, withoutTimestamps(destination->lines()));
}

// The formatted entry equals the line an ERROR log writes, and writeErrorLogEntry puts the same
// text on a stream. Time stamps are stripped because the two calls may fall in different seconds.
TEST(LoggerTest, FormatErrorLogEntryMatchesAnErrorLine)
{
   const ScopedProgramId programId("p");
   const Error error("e", 1, "m", ErrorLocation("f()", "x", 1));
   const std::string line = formatErrorLogEntry(error);
   EXPECT_EQ("[p] ERROR " + error.asString() + "\n", withoutTimestamp(line));
   std::ostringstream stream;
   writeErrorLogEntry(error, stream);
   EXPECT_EQ(withoutTimestamp(line), withoutTimestamp(stream.str()));
}

// Logs from inside writeLog, as a destination whose file operation fails would.
class ReentrantLogDestination : public CapturingLogDestination
{
public:
   ReentrantLogDestination() : CapturingLogDestination(1, LogLevel::DEBUG) {}
   // Logs before forwarding, so each line it is handed starts a nested log call on the same thread
   // while the outer line is still being delivered.
   void writeLog(LogLevel level, const std::string& message) override
   {
      logErrorMessage("nested");
      CapturingLogDestination::writeLog(level, message);
   }
};

// Only "outer" arrives: the nested line is not written, and the outer call still returns.
TEST(LoggerTest, LinesLoggedFromInsideADestinationAreDropped)
{
   auto destination = registerForTest(std::make_shared<ReentrantLogDestination>());
   logInfoMessage("outer");
   EXPECT_EQ((std::vector<std::string>{"[] INFO outer\n"}), withoutTimestamps(destination->lines()));
}

class ThrowingLogDestination : public ILogDestination
{
public:
   ThrowingLogDestination() : ILogDestination(LogLevel::DEBUG) {}
   unsigned int getId() const override { return 1; }
   void writeLog(LogLevel, const std::string&) override { throw std::runtime_error("full"); }
};

// Each throwing destination has id 1 and comes before an id-2 capturing one in the same section.
// The exception escapes neither front-end, and the later destination still gets its line, in the
// default section and in "audit" alike.
TEST(LoggerTest, AFailingDestinationTakesTheLineFromNoOther)
{
   auto throwing = registerForTest(std::make_shared<ThrowingLogDestination>());
   auto later = captureLog(2);
   auto audit = registerForTest(std::make_shared<ThrowingLogDestination>(), "audit");
   auto laterInSection = registerForTest(std::make_shared<CapturingLogDestination>(2, LogLevel::DEBUG), "audit");
   EXPECT_NO_THROW(logInfoMessage("x"));
   EXPECT_NO_THROW(logInfoMessage("y", "audit"));
   EXPECT_EQ((std::vector<std::string>{"[] INFO x\n"}), withoutTimestamps(later->lines()));
   EXPECT_EQ((std::vector<std::string>{"[] INFO y\n"}), withoutTimestamps(laterInSection->lines()));
}

TEST(LoggerTest, LevelWords)
{
   const std::pair<int, const char*> cases[] = {
      {0, "OFF"}, {1, "ERROR"}, {2, "WARNING"}, {3, "INFO"}, {4, "DEBUG"}, {7, "INFO"}, {-1, "OFF"}};
   for (const auto& c : cases)
   {
      std::ostringstream stream;
      stream << static_cast<LogLevel>(c.first);
      EXPECT_EQ(c.second, stream.str()) << c.first;
   }
}

// The stderr destination has id 0 at any level. A WARNING line, within INFO, is written, and a
// DEBUG line is not.
TEST(LoggerTest, StderrDestinationWritesUpToItsLevel)
{
   auto destination = std::make_shared<StderrLogDestination>(LogLevel::INFO);
   EXPECT_EQ(0u, destination->getId());
   EXPECT_EQ(0u, StderrLogDestination(LogLevel::DEBUG).getId());
   ::testing::internal::CaptureStderr();
   destination->writeLog(LogLevel::WARNING, "warning line\n");
   destination->writeLog(LogLevel::DEBUG, "debug line\n");
   EXPECT_EQ("warning line\n", ::testing::internal::GetCapturedStderr());
}

} // namespace
} // namespace velorin::core::log
