// ReadWriteMutexTest.cpp: readers together, writers alone, writer preference and
// writer-may-read. "Waits" is shown by a thread that has not moved after a pause
// and moves once the lock it waits for is released; that a writer is pending, by
// the kernel reporting its thread asleep inside the write lock.
#include <shared_core/ReadWriteMutex.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TestPlatform.hpp"

namespace velorin::core {
namespace {

constexpr auto kPause = std::chrono::milliseconds(100);

void waitFor(const std::atomic<bool>& flag)
{
   while (!flag)
      std::this_thread::yield();
}

// Returns once the thread that announced its id, and then asked for the write side
// while a reader holds it, waits for it. Load on the machine only delays the return.
void waitUntilPending(const std::atomic<long>& writerThread)
{
   if (!testing::canTellThreadsAsleep())
   {
      // No view of a thread's state: a pause has to do.
      std::this_thread::sleep_for(kPause);
      return;
   }
   while (writerThread == 0)
      std::this_thread::yield();
   while (!testing::isThreadAsleep(writerThread))
      std::this_thread::yield();
}

TEST(ReadWriteMutexTest, ReadersShareAndAWriterWaitsForAllOfThem)
{
   ReadWriteMutex mutex;
   std::atomic<bool> firstIn{false}, secondIn{false}, release{false}, writerIn{false};
   auto reader = [&](std::atomic<bool>& in) {
      ReadLock lock(mutex);
      in = true;
      waitFor(release);
   };
   std::thread first(reader, std::ref(firstIn));
   std::thread second(reader, std::ref(secondIn));
   waitFor(firstIn);
   waitFor(secondIn); // both hold the read side at once

   std::thread writer([&] {
      WriteLock lock(mutex);
      writerIn = true;
   });
   std::this_thread::sleep_for(kPause);
   EXPECT_FALSE(writerIn);
   release = true;
   first.join();
   second.join();
   writer.join();
   EXPECT_TRUE(writerIn);
}

TEST(ReadWriteMutexTest, NewReadersWaitBehindAPendingWriter)
{
   ReadWriteMutex mutex;
   std::atomic<bool> readerIn{false}, releaseReader{false}, writerIn{false}, releaseWriter{false};
   std::atomic<bool> lateReaderIn{false};

   std::thread reader([&] {
      ReadLock lock(mutex);
      readerIn = true;
      waitFor(releaseReader);
   });
   waitFor(readerIn);
   std::atomic<long> writerThread{0};
   std::thread writer([&] {
      writerThread = testing::currentThreadId();
      WriteLock lock(mutex);
      writerIn = true;
      waitFor(releaseWriter);
   });
   waitUntilPending(writerThread);
   std::thread lateReader([&] {
      ReadLock lock(mutex);
      lateReaderIn = true;
   });
   std::this_thread::sleep_for(kPause);
   EXPECT_FALSE(lateReaderIn);
   EXPECT_FALSE(writerIn);

   releaseReader = true;
   waitFor(writerIn);
   std::this_thread::sleep_for(kPause);
   EXPECT_FALSE(lateReaderIn); // still shut out while the writer holds the lock

   releaseWriter = true;
   reader.join();
   writer.join();
   lateReader.join();
   EXPECT_TRUE(lateReaderIn);
}

TEST(ReadWriteMutexTest, TheWritingThreadMayRead)
{
   ReadWriteMutex mutex;
   {
      WriteLock write(mutex);
      ReadLock read(mutex);
   }
   std::atomic<bool> readerIn{false};
   std::thread reader([&] {
      ReadLock lock(mutex);
      readerIn = true;
   });
   reader.join();
   EXPECT_TRUE(readerIn);
}

TEST(ReadWriteMutexTest, UnbalancedReleasesChangeNothing)
{
   ReadWriteMutex mutex;
   mutex.readUnlock();
   mutex.writeUnlock();
   {
      ReadLock read(mutex);
   }
   std::atomic<bool> writerIn{false};
   std::thread writer([&] {
      WriteLock lock(mutex);
      writerIn = true;
   });
   writer.join();
   EXPECT_TRUE(writerIn);
}

TEST(ReadWriteMutexTest, ASecondWriterWaitsForTheFirst)
{
   ReadWriteMutex mutex;
   std::atomic<bool> firstIn{false}, releaseFirst{false}, secondIn{false};
   std::thread first([&] {
      WriteLock lock(mutex);
      firstIn = true;
      waitFor(releaseFirst);
   });
   waitFor(firstIn);
   std::thread second([&] {
      WriteLock lock(mutex);
      secondIn = true;
   });
   std::this_thread::sleep_for(kPause);
   EXPECT_FALSE(secondIn);
   releaseFirst = true;
   first.join();
   second.join();
   EXPECT_TRUE(secondIn);
}

// When the first writer leaves, the readers that waited behind it and the second
// writer race for the lock. Whichever order the scheduler picks, the second writer
// holds the write side only once no reader holds the read side: readers that got in
// first are waited for. Several rounds, so that both orders come.
TEST(ReadWriteMutexTest, ASecondWriterAlsoWaitsForReadersThatGotInBeforeIt)
{
   constexpr int kRounds = 10;
   constexpr int kReaders = 3;
   int roundsWithReadersFirst = 0;
   for (int round = 0; round < kRounds; ++round)
   {
      ReadWriteMutex mutex;
      std::atomic<bool> firstIn{false}, releaseFirst{false};
      std::atomic<int> readersInside{0}, readersEverIn{0}, insideWhenSecondEntered{-1}, inBeforeSecond{-1};
      std::thread first([&] {
         WriteLock lock(mutex);
         firstIn = true;
         waitFor(releaseFirst);
      });
      waitFor(firstIn);

      std::atomic<long> secondThread{0};
      std::thread second([&] {
         secondThread = testing::currentThreadId();
         WriteLock lock(mutex);
         insideWhenSecondEntered = readersInside.load();
         inBeforeSecond = readersEverIn.load();
      });
      waitUntilPending(secondThread);

      std::vector<std::thread> readers;
      std::vector<std::atomic<long>> readerThreads(kReaders);
      for (int i = 0; i < kReaders; ++i)
      {
         readerThreads[i] = 0;
         readers.emplace_back([&, i] {
            readerThreads[i] = testing::currentThreadId();
            ReadLock lock(mutex);
            ++readersInside;
            ++readersEverIn;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --readersInside;
         });
      }
      for (const std::atomic<long>& readerThread : readerThreads)
         waitUntilPending(readerThread);

      releaseFirst = true;
      first.join();
      second.join();
      for (std::thread& reader : readers)
         reader.join();
      EXPECT_EQ(0, insideWhenSecondEntered) << "round " << round;
      if (inBeforeSecond > 0)
         ++roundsWithReadersFirst;
   }
   // The order is the scheduler's to choose: this only tells which ones the rounds met.
   RecordProperty("roundsWithReadersFirst", roundsWithReadersFirst);
}

} // namespace
} // namespace velorin::core
