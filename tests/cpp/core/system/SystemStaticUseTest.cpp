// SystemStaticUseTest.cpp: a host's static object may read and set the environment,
// hide a file and run a command while it is built, before main, and while it is
// destroyed, after main has returned.
//
// The object below is built before the library's own objects (this file is linked
// first) and destroyed after them, so whatever process-wide state those calls keep,
// the platform layer's included, must last from its first use to the end of the
// process. Under AddressSanitizer a destroyed one is a use after free.
#include <core/system/Environment.hpp>
#include <core/system/System.hpp>

#include <fstream>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <shared_core/FilePath.hpp>

#include "FreshProcess.hpp"
#include "HostStaticObject.hpp"

namespace velorin::core::system {
namespace {

// What went wrong, one line per call; empty when every call gave the right answer.
std::string useTheSystemFunctions()
{
   testing::WrongCalls calls;

   const std::string path = "C:\\static-use\\bin;C:\\static-use\\lib";
   const std::string previousPath = getenv("PATH");
   setenv("PATH", path);
   calls.expect(getenv("PATH") == path, "getenv of the PATH set");
   EnvironmentList variables;
   environment(&variables);
   calls.expect(getenv(variables, "PATH") == path, "environment");
   setenv("PATH", previousPath);

   const boost::filesystem::path file =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("static-use-%%%%-%%%%.txt");
   std::ofstream(file.string()) << "x";
   calls.expect(!makeFileHidden(FilePath(file.string())), "makeFileHidden");
   calls.expect(hasHiddenAttribute(FilePath(file.string())), "hasHiddenAttribute");
   boost::system::error_code ignored;
   boost::filesystem::remove(file, ignored);

   std::string output;
   calls.expect(!captureCommand("echo static", &output) && output == "static\n", "captureCommand");
   return calls.text();
}

testing::HostStaticObject hostStatic(&useTheSystemFunctions);

TEST(SystemStaticUseTest, CallsWorkWhileAStaticObjectIsBuilt)
{
   EXPECT_EQ("", hostStatic.failuresWhileBuilt());
}

TEST(SystemStaticUseTest, CallsWorkWhileAStaticObjectIsDestroyed)
{
   testing::expectInAFreshProcess([] { hostStatic.checkWhenDestroyed(); });
}

} // namespace
} // namespace velorin::core::system
