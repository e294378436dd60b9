// ChildHelper.cpp: a program that Windows and Linux both start as a child, for the
// tests of processes.
//
//   child_helper sleep <seconds>   sleeps, then exits with 0
//   child_helper tree <seconds> <file>  starts "child_helper sleep <seconds>" as its
//                                  own child, makes the file once it has, then sleeps
//                                  as long
//   child_helper exit <code>       exits with the code
//   child_helper print crlf        writes "a\r\nb\rc\r\n", byte for byte
//   child_helper print wide        writes 1999 spaces and an "x", with no line end
//   child_helper print streams     writes "out\n", "err\n" to standard error, and
//                                  exits with 3
//   child_helper env <name>        writes the variable's value and "\n", or "unset\n"
//   child_helper clipboard <folder>  opens the clipboard, makes <folder>/held, and
//                                  closes it once <folder>/release is there; exits
//                                  with 1 when it cannot open it
//   child_helper terminals <file>  writes "stderr=<0|1> stdout=<0|1>" to the file, as
//                                  the library's terminal tests answer, so that both
//                                  streams may be redirected anywhere
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <boost/filesystem.hpp>

#include <core/system/System.hpp>
#include <platform/Win32Api.hpp>

#include "TestPlatform.hpp"

namespace {

int holdClipboard(const std::string& folder)
{
   if (!::OpenClipboard(nullptr))
      return 1;
   std::fclose(std::fopen((folder + "/held").c_str(), "w"));
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
   while (!boost::filesystem::exists(folder + "/release") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   ::CloseClipboard();
   return 0;
}

int tellTerminals(const char* file)
{
   std::FILE* answer = std::fopen(file, "w");
   if (answer == nullptr)
      return 1;
   std::fprintf(answer, "stderr=%d stdout=%d\n", velorin::core::system::isStderrTerminal() ? 1 : 0,
                velorin::core::system::isStdoutTerminal() ? 1 : 0);
   return std::fclose(answer) == 0 ? 0 : 1;
}

int print(const std::string& what)
{
   velorin::core::testing::makeStandardOutputBinary();
   if (what == "crlf")
      std::fputs("a\r\nb\rc\r\n", stdout);
   else if (what == "wide")
      std::fputs((std::string(1999, ' ') + "x").c_str(), stdout);
   else if (what == "streams")
   {
      std::fputs("out\n", stdout);
      std::fputs("err\n", stderr);
      return 3;
   }
   else
      return 100;
   return 0;
}

} // namespace

int main(int argc, char** argv)
{
   if (argc < 3)
      return 100;
   const std::string mode = argv[1];
   if (mode == "print")
      return print(argv[2]);
   if (mode == "clipboard")
      return holdClipboard(argv[2]);
   if (mode == "terminals")
      return tellTerminals(argv[2]);
   if (mode == "env")
   {
      const char* value = std::getenv(argv[2]);
      std::printf("%s\n", value == nullptr ? "unset" : value);
      return 0;
   }
   const int number = std::atoi(argv[2]);
   if (mode == "exit")
      return number;
   if (mode == "tree" && argc == 4)
   {
      velorin::core::testing::ChildProcess child(argv[0], {"sleep", argv[2]});
      std::fclose(std::fopen(argv[3], "w"));
      std::this_thread::sleep_for(std::chrono::seconds(number));
      return 0;
   }
   if (mode == "sleep")
   {
      std::this_thread::sleep_for(std::chrono::seconds(number));
      return 0;
   }
   return 100;
}
