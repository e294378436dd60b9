// ErrorAllocationTest.cpp: returning, copying and reading a success value allocates
// nothing. The binary counts allocations through its own global operator new, which
// would count every other test's too, so these tests have a binary of their own.
#include <shared_core/Error.hpp>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace {

std::atomic<long> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
   allocations.fetch_add(1, std::memory_order_relaxed);
   if (void* memory = std::malloc(size == 0 ? 1 : size))
      return memory;
   throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
   std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
   std::free(memory);
}

namespace velorin::core {
namespace {

Error succeed()
{
   return Success();
}

// The allocations that use makes.
template <typename Use>
long allocationsOf(Use use)
{
   const long before = allocations.load();
   use();
   return allocations.load() - before;
}

// Every reader of a value, its text forms aside: those build new strings.
void readEverything(const Error& error)
{
   EXPECT_EQ(0, error.getCode());
   EXPECT_TRUE(error.getName().empty());
   EXPECT_TRUE(error.getMessage().empty());
   EXPECT_TRUE(error.getProperties().empty());
   EXPECT_TRUE(error.getProperty("path").empty());
   EXPECT_FALSE(error.getCause().isError());
   EXPECT_FALSE(error.getLocation().hasLocation());
   EXPECT_FALSE(error.isError());
   EXPECT_FALSE(error.isExpected());
   EXPECT_TRUE(error == Success());
}

// Without this the count could miss the library's allocations and prove nothing.
TEST(ErrorAllocationTest, CountSeesTheLibrarysAllocations)
{
   const ErrorLocation location("f()", "x", 7);
   EXPECT_GT(allocationsOf([&] { EXPECT_TRUE(systemError(2, location).isError()); }), 0);
}

TEST(ErrorAllocationTest, SuccessValuesAllocateNothing)
{
   // What a success reads may be made once in a process; each value then makes nothing.
   readEverything(Success());

   EXPECT_EQ(0, allocationsOf([] {
                Error error = succeed();
                Error copy = error;
                copy = succeed();
                readEverything(error);
                readEverything(copy);
                readEverything(Error());
             }));
}

} // namespace
} // namespace velorin::core
