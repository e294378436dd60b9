// TerminalHelper.cpp: a program that tells whether its standard error and standard
// output are terminals, for the tests of the terminal tests. It writes
// "stderr=<0|1> stdout=<0|1>" to the file its argument names, so that both streams
// may be redirected anywhere, and ends with 0 when it could.
#include <cstdio>

#include <core/system/System.hpp>

int main(int argc, char** argv)
{
   if (argc != 2)
      return 2;
   std::FILE* answer = std::fopen(argv[1], "w");
   if (answer == nullptr)
      return 1;
   std::fprintf(answer, "stderr=%d stdout=%d\n", velorin::core::system::isStderrTerminal() ? 1 : 0,
                velorin::core::system::isStdoutTerminal() ? 1 : 0);
   return std::fclose(answer) == 0 ? 0 : 1;
}
