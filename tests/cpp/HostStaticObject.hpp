// HostStaticObject.hpp: a host's static object that calls the library while it is
// built, before main, and while it is destroyed, after main has returned.
//
// Defined at namespace scope in the file a test program links first, it is built
// before the library's own objects and destroyed after them:
//
//   HostStaticObject hostStatic(&useTheFunctions);  // what went wrong, or ""
//   TEST(...) { EXPECT_EQ("", hostStatic.failuresWhileBuilt()); }
//   TEST(...) { expectInAFreshProcess([] { hostStatic.checkWhenDestroyed(); }); }
//
// CallsAfterMain makes the calls only while it is destroyed.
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

// A host's static object that calls the library only while it is destroyed, so that
// whatever the library builds on first use is built after it and destroyed before it.
class CallsAfterMain
{
public:
   using Calls = std::string (*)();

   explicit CallsAfterMain(Calls calls) : calls_(calls) {}

   // After main no test can fail, so the exit code tells: the wrong calls go to
   // standard error and the process ends with 3.
   ~CallsAfterMain()
   {
      if (!checkWhenDestroyed_)
         return;
      const std::string failures = calls_();
      if (!failures.empty())
      {
         std::fputs(("Wrong after main:\n" + failures).c_str(), stderr);
         std::_Exit(3);
      }
   }

   CallsAfterMain(const CallsAfterMain&) = delete;
   CallsAfterMain& operator=(const CallsAfterMain&) = delete;

   // In the process of its own that the check runs in.
   void checkWhenDestroyed() { checkWhenDestroyed_ = true; }

private:
   Calls calls_;
   bool checkWhenDestroyed_ = false;
};

// One that also calls the library while it is built, before main.
class HostStaticObject : public CallsAfterMain
{
public:
   explicit HostStaticObject(Calls calls) : CallsAfterMain(calls), failuresWhileBuilt_(calls()) {}

   const std::string& failuresWhileBuilt() const { return failuresWhileBuilt_; }

private:
   std::string failuresWhileBuilt_;
};

} // namespace velorin::core::testing
