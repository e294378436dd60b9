// HostStaticObject.hpp: a host's static object that calls the library while it is
// built, before main, and while it is destroyed, after main has returned.
//
// Defined at namespace scope in the file a test program links first, it is built
// before the library's own objects and destroyed after them:
//
//   HostStaticObject hostStatic(&useTheFunctions);  // what went wrong, or ""
//   TEST(...) { EXPECT_EQ("", hostStatic.failuresWhileBuilt()); }
//   TEST(...) { expectInAFreshProcess([] { hostStatic.checkWhenDestroyed(); }); }
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velorin::core::testing {

// The calls that gave a wrong answer, one line each.
class WrongCalls
{
public:
   void expect(bool right, const char* call)
   {
      if (!right)
         text_ += std::string(call) + "\n";
   }

   const std::string& text() const { return text_; }

private:
   std::string text_;
};

// After main no test can fail, so the exit code tells: the wrong calls go to standard
// error and the process ends with 3.
inline void exitIfWrongAfterMain(const std::string& failures)
{
   if (failures.empty())
      return;
   std::fputs(("Wrong after main:\n" + failures).c_str(), stderr);
   std::_Exit(3);
}

class HostStaticObject
{
public:
   using Calls = std::string (*)();

   explicit HostStaticObject(Calls calls) : calls_(calls), failuresWhileBuilt_(calls()) {}

   ~HostStaticObject()
   {
      if (checkWhenDestroyed_)
         exitIfWrongAfterMain(calls_());
   }

   HostStaticObject(const HostStaticObject&) = delete;
   HostStaticObject& operator=(const HostStaticObject&) = delete;

   const std::string& failuresWhileBuilt() const { return failuresWhileBuilt_; }

   // In the process of its own that the check runs in.
   void checkWhenDestroyed() { checkWhenDestroyed_ = true; }

private:
   Calls calls_;
   std::string failuresWhileBuilt_;
   bool checkWhenDestroyed_ = false;
};

} // namespace velorin::core::testing
