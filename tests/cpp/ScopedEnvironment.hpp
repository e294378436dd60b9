// ScopedEnvironment.hpp: saves the process's environment variables and puts them back
// when the scope ends, so that a test may set and unset variables freely without the
// tests after it, in the same process, seeing what it changed.
//
// Through TestPlatform.hpp, setenv and unsetenv also have a Windows form there, so that
// tests set variables as on Linux: UTF-8 names and values, in the process environment
// that the library reads (and in the C runtime's copy of it).
#pragma once

#include <cstdlib>

#include "support/TestPlatform.hpp"

namespace velorin::core::testing {

class ScopedEnvironment
{
public:
   ScopedEnvironment() : saved_(EnvironmentBlock::current()) {}
   ~ScopedEnvironment() { saved_.restore(); }

   ScopedEnvironment(const ScopedEnvironment&) = delete;
   ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
   EnvironmentBlock saved_;
};

} // namespace velorin::core::testing
