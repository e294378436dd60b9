// LoggerConcurrencyTest.cpp: many threads logging while others register, remove
// and rename; every line arrives whole and nothing deadlocks.
#include <shared_core/Logger.hpp>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CapturingLogDestination.hpp"
#include "ThreadsStartingTogether.hpp"

namespace velorin::core::log {
namespace {

// Eight threads log 500 INFO lines each while one registrar keeps adding and removing destinations
// and switching the program id. Afterwards every message must be found exactly once after an "]
// INFO " marker, so a lost or torn line fails its count.
TEST(LoggerConcurrencyTest, LinesFromManyThreadsArriveWholeWhileTheRegistryChanges)
{
   constexpr int kThreads = 8;
   constexpr int kLinesPerThread = 500;
   auto destination = testing::captureLog(1, LogLevel::INFO);
   const testing::ScopedProgramId programId("a");

   std::atomic<bool> done{false};
   testing::WorkerThreads registrar;
   registrar.start([&] {
      // i % 4 cycles the ids 100 to 103 and i % 2 picks the program id; for example, i = 5 adds
      // and removes 101 and sets "a". These destinations are at ERROR, so they are not handed the
      // INFO lines.
      for (unsigned int i = 0; !done; ++i)
      {
         addLogDestination(std::make_shared<testing::CapturingLogDestination>(100 + i % 4, LogLevel::ERROR));
         removeLogDestination(100 + i % 4);
         setProgramId(i % 2 ? "a" : "b");
      }
   });

   std::vector<std::thread> loggers;
   for (int t = 0; t < kThreads; ++t)
   {
      loggers.emplace_back([t] {
         for (int i = 0; i < kLinesPerThread; ++i)
            logInfoMessage("thread " + std::to_string(t) + " line " + std::to_string(i));
      });
   }
   for (auto& thread : loggers)
      thread.join();
   // Set only after every logger has joined, so the registry keeps changing for the whole logging
   // phase.
   done = true;
   EXPECT_TRUE(registrar.join()) << "the registrar ended before its work did";

   std::set<std::string> messages;
   for (const auto& line : destination->lines())
   {
      // The bracketed id varies between "a" and "b", so the message is cut after the marker; 7 is
      // the length of "] INFO ".
      const auto info = line.find("] INFO ");
      if (info != std::string::npos)
         messages.insert(line.substr(info + 7));
   }
   for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kLinesPerThread; ++i)
         EXPECT_EQ(1u, messages.count("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n"));
}

// Another thread flips the program id while lines are formatted. Each line must hold one of the
// two ids whole, or empty brackets, so a mix of the two fails every check.
TEST(LoggerConcurrencyTest, ProgramIdIsReadSafelyOutsideTheLock)
{
   const testing::ScopedProgramId programId("first-program");
   std::atomic<bool> done{false};
   testing::WorkerThreads writer;
   writer.start([&] {
      for (int i = 0; !done; ++i)
         setProgramId(i % 2 ? "first-program" : "second-program");
   });
   const Error error("e", 1, ErrorLocation());
   for (int i = 0; i < 2000; ++i)
   {
      const std::string line = formatErrorLogEntry(error);
      EXPECT_TRUE(line.find("[first-program]") != std::string::npos ||
                  line.find("[second-program]") != std::string::npos ||
                  line.find("[]") != std::string::npos)
         << line;
   }
   done = true;
   EXPECT_TRUE(writer.join()) << "the writer ended before its work did";
}

} // namespace
} // namespace velorin::core::log
