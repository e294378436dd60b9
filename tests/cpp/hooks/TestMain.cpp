// TestMain.cpp: the main of every test binary.
#include <gtest/gtest.h>

#include <platform/LeftoverHooksListener.hpp>
#include <platform/TestHooks.hpp>

int main(int argc, char** argv)
{
   ::testing::InitGoogleTest(&argc, argv);
   // Hooks go in before any test runs.
   velorin::platform::installTestHooks();
   ::testing::UnitTest::GetInstance()->listeners().Append(new velorin::platform::LeftoverHooksListener);
   return RUN_ALL_TESTS();
}
