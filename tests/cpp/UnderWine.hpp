// UnderWine.hpp: skips a test under Wine, whose answers differ from Windows' in a few
// places (message texts, calls it does not implement). A test skips there only for
// such a difference, and names it:
//
//    SKIP_UNDER_WINE("FormatMessage gives its own texts for the Boost categories");
#pragma once

#include <gtest/gtest.h>

#include "support/TestPlatform.hpp"

#define SKIP_UNDER_WINE(difference)                        \
   if (::velorin::core::testing::runningUnderWine())       \
   GTEST_SKIP() << "Wine differs from Windows here: " << (difference)
