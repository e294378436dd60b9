// ThreadsStartingTogether.hpp: one piece of work run on several threads released at
// the same moment, so that first uses and shared state meet under contention, and the
// threads of a test that checks they ran their work to its end.
//
//   EXPECT_EQ(0, countFailedRounds(8, 200, [](int thread, int round) { return ...; }));
//
// Under Wine a stack overflow on a thread ends that thread alone and the process goes
// on: a test that ran its work on threads checks that each of them finished it.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <thread>

namespace velorin::core::testing {

// Threads that count the work they ran to its end.
class WorkerThreads
{
public:
   WorkerThreads() = default;
   WorkerThreads(const WorkerThreads&) = delete;
   WorkerThreads& operator=(const WorkerThreads&) = delete;
   ~WorkerThreads() { join(); }

   void start(std::function<void()> work)
   {
      threads_.emplace_back([this, work = std::move(work)] {
         work();
         ++finished_;
      });
   }

   // Waits for every thread started; whether each finished its work.
   bool join()
   {
      for (std::thread& thread : threads_)
         if (thread.joinable())
            thread.join();
      return finished_ == static_cast<int>(threads_.size());
   }

private:
   std::atomic<int> finished_{0};
   std::list<std::thread> threads_;
};

// Runs round(thread, index) for each index below rounds on each of threadCount threads,
// all started together; gives how many rounds answered false or never ran.
inline int countFailedRounds(int threadCount, int rounds, const std::function<bool(int thread, int round)>& round)
{
   std::atomic<bool> go{false};
   std::atomic<int> succeeded{0};
   WorkerThreads threads;
   for (int t = 0; t < threadCount; ++t)
   {
      threads.start([&, t] {
         while (!go)
            std::this_thread::yield();
         for (int i = 0; i < rounds; ++i)
         {
            if (round(t, i))
               ++succeeded;
         }
      });
   }
   go = true;
   threads.join();
   return threadCount * rounds - succeeded;
}

} // namespace velorin::core::testing
