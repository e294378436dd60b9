// JsonViewConcurrencyTest.cpp: threads iterating their own documents at once, and
// members made on one thread that are read and dropped on another, keep their values
// and free cleanly.
#include <shared_core/json/Json.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ThreadsStartingTogether.hpp"

namespace velorin::core::json {
namespace {

// Builds the text {"0":0,"1":1,...} with count members, each name being its own value in decimal
// (count 3 gives {"0":0,"1":1,"2":2}), and returns its object; the test expects parse to return
// false for this text.
Object numbered(int count)
{
   std::string text = "{";
   for (int i = 0; i < count; ++i)
      text += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
   Value value;
   EXPECT_FALSE(value.parse(text + "}"));
   return value.getObject();
}

TEST(JsonViewConcurrencyTest, ThreadsIterateTheirOwnDocumentsAndDropEachOthersMembers)
{
   constexpr int kThreads = 8;
   constexpr int kMembers = 1000;
   // The sum 0 + 1 + ... + 999, which is 499500.
   constexpr std::int64_t kSum = std::int64_t{kMembers} * (kMembers - 1) / 2;
   // Each thread keeps every member of its document; another thread reads and drops them.
   std::vector<std::vector<Object::Member>> kept(kThreads);
   std::atomic<int> wrongSums{0};
   testing::WorkerThreads making;
   for (int t = 0; t < kThreads; ++t)
   {
      making.start([&, t] {
         const Object object = numbered(kMembers);
         Array array;
         for (int i = 0; i < kMembers; ++i)
            array.push_back(Value(i));
         for (int round = 0; round < 10; ++round)
         {
            std::int64_t sum = 0;
            for (const Value& element : array)
               sum += element.getInt64();
            // Each member adds its value minus the number its name spells, which is zero, so the
            // total stays the array's kSum only if every name and value came through intact.
            for (const Object::Member& member : object)
               sum += member.getValue().getInt64() - std::stoi(member.getName());
            if (sum != kSum)
               ++wrongSums;
         }
         // Copies of the members outlive the object, which goes out of scope when the lambda ends.
         for (const Object::Member& member : object)
            kept[t].push_back(member);
      });
   }
   // Every thread must finish filling kept before any thread reads it.
   EXPECT_TRUE(making.join()) << "a thread ended before its work did";
   testing::WorkerThreads reading;
   for (int t = 0; t < kThreads; ++t)
   {
      reading.start([&, t] {
         std::int64_t sum = 0;
         // Each thread reads its neighbour's members, which were made on another thread; value
         // plus name gives twice kSum.
         for (const Object::Member& member : kept[(t + 1) % kThreads])
            sum += member.getValue().getInt64() + std::stoi(member.getName());
         if (sum != 2 * kSum)
            ++wrongSums;
      });
   }
   EXPECT_TRUE(reading.join()) << "a thread ended before its work did";
   testing::WorkerThreads dropping;
   for (int t = 0; t < kThreads; ++t)
      dropping.start([&, t] { kept[(t + 1) % kThreads].clear(); });
   EXPECT_TRUE(dropping.join()) << "a thread ended before its work did";
   EXPECT_EQ(0, wrongSums);
}

} // namespace
} // namespace velorin::core::json
