// ProgramOptionsTest.cpp: options read from real command lines and configuration
// files in both orders, the messages of what is missing or wrong, and where those
// messages go: the terminal when standard error is one, the log otherwise.
#include <core/ProgramOptions.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/program_options/value_semantic.hpp>

#include <CapturingLogDestination.hpp>
#include <ScratchFolder.hpp>
#include <support/TestPlatform.hpp>

namespace po = boost::program_options;

namespace velorin::core::program_options {
namespace {

using testing::RedirectedStderr;

// A command line built from texts; "@name" stands for the file of that name in the
// test's folder.
class CommandLine
{
public:
   // argv[0] is "program". The pointers are taken only after every text is stored, because pushing
   // onto texts_ can reallocate it and move short strings, which would leave earlier c_str()
   // pointers dangling.
   CommandLine(const std::vector<std::string>& arguments, const std::string& folder)
   {
      texts_.push_back("program");
      for (const std::string& argument : arguments)
         texts_.push_back(expand(argument, folder));
      for (const std::string& text : texts_)
         pointers_.push_back(text.c_str());
   }

   // Only the first '@' is replaced: expand("@other.conf", "/tmp/f") gives "/tmp/f/other.conf",
   // and "ERROR Unable to open config file: @default.conf" becomes the same text with
   // "/tmp/f/default.conf"; a text with no '@' comes back unchanged.
   static std::string expand(const std::string& text, const std::string& folder)
   {
      const auto at = text.find('@');
      return at == std::string::npos ? text : text.substr(0, at) + folder + "/" + text.substr(at + 1);
   }

   // The count includes "program"; argv() points into texts_, so the CommandLine must outlive the
   // read() that uses it.
   int argc() const { return static_cast<int>(pointers_.size()); }
   const char* const* argv() const { return pointers_.data(); }

private:
   std::vector<std::string> texts_;
   std::vector<const char*> pointers_;
};

// What one call of program_options::read produced: its status, the help flag it left, the messages
// it logged and what it printed on standard output.
struct Outcome
{
   bool exit;
   int exitCode;
   bool help;
   std::vector<std::string> errors; // as logged, after the level
   std::string helpText;
};

class ProgramOptionsTest : public ::testing::Test
{
protected:
   std::string folder() const { return folder_.string(); }
   // As "@name" expands, so that a file reads alike wherever its name is shown.
   std::string path(const std::string& name) const { return CommandLine::expand("@" + name, folder()); }

   void write(const std::string& name, const std::string& bytes) const
   {
      // Binary, so the bytes land as given, with no newline translation on Windows.
      std::ofstream(path(name), std::ios::binary) << bytes;
   }

   // The default configuration file with the given text, or none for null.
   void setDefaultFile(const char* text) const
   {
      ::remove(path("default.conf").c_str());
      if (text != nullptr)
         write("default.conf", text);
   }

   // Expected messages with "@name" standing for files of the test's folder.
   std::vector<std::string> inFolder(const std::vector<std::string>& messages) const
   {
      std::vector<std::string> expanded;
      for (const std::string& message : messages)
         expanded.push_back(CommandLine::expand(message, folder()));
      return expanded;
   }

   // Reads with standard error on a pipe, so that errors go to the log.
   Outcome read(const OptionsDescription& options,
                const std::vector<std::string>& arguments,
                bool configFileHasPrecedence,
                std::vector<std::string>* unrecognized = nullptr,
                bool allowUnregisteredConfigOptions = false)
   {
      const CommandLine commandLine(arguments, folder());
      const auto log = testing::captureLog();
      // Standard error is a pipe, not a terminal, so the reader reports through the log; the check
      // further down requires that nothing reached the pipe.
      RedirectedStderr stderrPipe(false);
      Outcome outcome{};
      outcome.help = true; // to be cleared by the reader unless it prints the help
      ::testing::internal::CaptureStdout();
      const ProgramStatus status = program_options::read(options,
                                                         commandLine.argc(),
                                                         commandLine.argv(),
                                                         unrecognized,
                                                         &outcome.help,
                                                         allowUnregisteredConfigOptions,
                                                         configFileHasPrecedence);
      outcome.helpText = ::testing::internal::GetCapturedStdout();
      outcome.exit = status.exit();
      outcome.exitCode = status.exitCode();
      // Every captured log line is cut down to "LEVEL message" so tables can list expected
      // messages plainly.
      for (const std::string& line : log->lines())
         outcome.errors.push_back(messageOf(line));
      EXPECT_EQ("", stderrPipe.take());
      return outcome;
   }

   // "ERROR message" from a logged line, without its time stamp, program and location.
   static std::string messageOf(const std::string& line)
   {
      std::string text = testing::withoutTimestamp(line);
      // Everything up to the first ']' and the space after it is dropped, taking the program's tag
      // with it; "[prog] ERROR x; LOGGED FROM: f.cpp:1\n" ends as "ERROR x".
      text = text.substr(text.find(']') + 2);
      const auto location = text.find("; LOGGED FROM");
      if (location != std::string::npos)
         text.erase(location);
      if (!text.empty() && text.back() == '\n')
         text.pop_back();
      return text;
   }

   // A new folder per fixture, so one test's configuration files are never seen by another.
   testing::ScratchFolder folder_{"program-options-test-%%%%-%%%%"};
};

// With the command line read first, --config-file picks the file and "none" means no file at all;
// with the file read first, the default file is always read, "none" is just a file name, and the
// file's value of port beats the command line's.
TEST_F(ProgramOptionsTest, TheOrderOfReadingDecidesWhichFileIsReadAndWhichValueWins)
{
   // other.conf is read only when the command line, read first, names it.
   write("other.conf", "port=3\n");
   const struct
   {
      const char* name;
      bool configFileHasPrecedence;
      const char* defaultFile; // null: there is none
      std::vector<std::string> arguments;
      bool exit;
      std::vector<std::string> errors;
      int port;
   } cases[] = {
      {"command line first, no file", false, nullptr, {}, true, {"ERROR Unable to open config file: @default.conf"}, 0},
      {"command line first, none", false, nullptr, {"--config-file", "none"}, false, {}, 0},
      {"command line first, none in one", false, nullptr, {"--config-file=none"}, false, {}, 0},
      {"command line first, none ignores the file", false, "port=1\n", {"--config-file", "none"}, false, {}, 0},
      {"command line first, the file's value", false, "port=1\n", {}, false, {}, 1},
      {"command line first, the command line's value", false, "port=1\n", {"--port", "2"}, false, {}, 2},
      {"command line first, another file", false, "port=1\n", {"--config-file", "@other.conf"}, false, {}, 3},
      {"command line first, another file missing",
       false,
       "port=1\n",
       {"--config-file", "@missing.conf"},
       true,
       {"ERROR Unable to open config file: @missing.conf"},
       0},
      {"file first, none is a name",
       true,
       nullptr,
       {"--config-file", "none"},
       true,
       {"ERROR Unable to open config file: @default.conf"},
       0},
      {"file first, none still reads the file", true, "port=1\n", {"--config-file", "none"}, false, {}, 1},
      {"file first, the file's value", true, "port=1\n", {"--port", "2"}, false, {}, 1},
      {"file first, another file is not read", true, "port=1\n", {"--config-file", "@other.conf"}, false, {}, 1},
      {"file first, the command line's value", true, "\n", {"--port", "2"}, false, {}, 2},
   };
   for (const auto& test : cases)
   {
      setDefaultFile(test.defaultFile);
      int port = -1;
      OptionsDescription options("program", path("default.conf"));
      // Both descriptions store into the same port variable with default 0, so the value left
      // shows which source won.
      options.commandLine.add_options()("port", po::value<int>(&port)->default_value(0), "port");
      options.configFile.add_options()("port", po::value<int>(&port)->default_value(0), "port");

      const Outcome outcome = read(options, test.arguments, test.configFileHasPrecedence);
      EXPECT_EQ(test.exit, outcome.exit) << test.name;
      EXPECT_EQ(test.exit ? 1 : 0, outcome.exitCode) << test.name;
      EXPECT_EQ(inFolder(test.errors), outcome.errors) << test.name;
      // The port is checked only when reading succeeded; after an exit its value is not part of
      // the contract.
      if (!test.exit)
      {
         EXPECT_EQ(test.port, port) << test.name;
      }
   }
}

// name and port have no default and so are required, name on the command line and port in the
// file; verbose has one and is never missing. --help ends reading with exit code 0 before that
// check, but not before a default file that cannot be opened, and --test-config exits after the
// check, 0 only when it passes. A missing file option is named with the file given on the command
// line, even when the file read first was the default one.
TEST_F(ProgramOptionsTest, AnOptionWithoutAValueIsNamedAndHelpComesFirst)
{
   const struct
   {
      const char* name;
      bool configFileHasPrecedence;
      const char* defaultFile; // null: there is none
      std::vector<std::string> arguments;
      bool exit;
      int exitCode;
      bool help;
      std::vector<std::string> errors;
   } cases[] = {
      {"a command-line option", false, "port=5\n", {}, true, 1, false, {"ERROR Required option name not specified"}},
      {"a config-file option",
       false,
       "\n",
       {"--name", "x"},
       true,
       1,
       false,
       {"ERROR Required option port not specified in config file @default.conf"}},
      {"a config-file option in another file",
       false,
       nullptr,
       {"--name", "x", "--config-file", "@other.conf"},
       true,
       1,
       false,
       {"ERROR Required option port not specified in config file @other.conf"}},
      {"the file read first, named from the command line",
       true,
       "\n",
       {"--name", "x", "--config-file", "@elsewhere.conf"},
       true,
       1,
       false,
       {"ERROR Required option port not specified in config file @elsewhere.conf"}},
      {"no file, no config-file options checked", false, nullptr, {"--name", "x", "--config-file", "none"}, false, 0, false, {}},
      {"all given", false, "port=5\n", {"--name", "x"}, false, 0, false, {}},
      {"test-config when valid", false, "port=5\n", {"--name", "x", "--test-config"}, true, 0, false, {}},
      {"test-config when not valid",
       false,
       "\n",
       {"--name", "x", "--test-config"},
       true,
       1,
       false,
       {"ERROR Required option port not specified in config file @default.conf"}},
      {"help before the check", false, "\n", {"--help"}, true, 0, true, {}},
      {"help after a file that cannot be opened",
       false,
       nullptr,
       {"--help"},
       true,
       1,
       false,
       {"ERROR Unable to open config file: @default.conf"}},
   };
   // other.conf is empty, so port is missing from it.
   write("other.conf", "\n");
   for (const auto& test : cases)
   {
      setDefaultFile(test.defaultFile);
      OptionsDescription options("program", path("default.conf"));
      options.commandLine.add_options()("name", po::value<std::string>(), "the name")(
         "verbose", po::value<bool>()->default_value(false), "more output");
      options.configFile.add_options()("port", po::value<int>(), "the port");

      const Outcome outcome = read(options, test.arguments, test.configFileHasPrecedence);
      EXPECT_EQ(test.exit, outcome.exit) << test.name;
      EXPECT_EQ(test.exitCode, outcome.exitCode) << test.name;
      EXPECT_EQ(test.help, outcome.help) << test.name;
      EXPECT_EQ(inFolder(test.errors), outcome.errors) << test.name;
      if (test.help)
      {
         // The program's options, then the general ones, with the default file shown.
         // Each part is matched on its own: the regular expressions of Windows' GoogleTest
         // match no newline with ".".
         using ::testing::ContainsRegex;
         EXPECT_THAT(outcome.helpText, ContainsRegex("command-line options:\n  --name arg +the name\n"));
         EXPECT_THAT(outcome.helpText,
                     ContainsRegex("general:\n  --help +print help message\n"
                                   "  --test-config +test to ensure the config file is valid\n"
                                   "  --config-file arg \\(=.*default.conf\\)\\s+configuration file\n"))
            << outcome.helpText;
         // The program's command-line options come before the general ones.
         EXPECT_LT(outcome.helpText.find("command-line options:"), outcome.helpText.find("general:"));
         // Options of the configuration file are not part of the help.
         EXPECT_EQ(std::string::npos, outcome.helpText.find("config-file options")) << test.name;
      }
      else
      {
         EXPECT_EQ("", outcome.helpText) << test.name;
      }
   }
}

// An option declared with a short name alone is stored, looked up and named by it.
TEST_F(ProgramOptionsTest, AShortOnlyOptionIsFoundAndNamedByItsShortName)
{
   const struct
   {
      const char* name;
      std::vector<std::string> arguments;
      bool exit;
      std::vector<std::string> errors;
      int verbosity;
      int level;
   } cases[] = {
      {"short-only given", {"-v", "3", "--level", "2"}, false, {}, 3, 2},
      {"short-only given in one", {"-v3", "--level", "2"}, false, {}, 3, 2},
      {"short-only missing", {"--level", "2"}, true, {"ERROR Required option -v not specified"}, -1, 2},
      {"long name given by its short name", {"-v", "3", "-l", "4"}, false, {}, 3, 4},
      {"long name missing", {"-v", "3"}, true, {"ERROR Required option level not specified"}, 3, -1},
   };
   for (const auto& test : cases)
   {
      SCOPED_TRACE(test.name);
      int verbosity = -1;
      int level = -1;
      // An empty default path means no file is read when none is named, so these cases need no
      // "--config-file none".
      OptionsDescription options("program", std::string());
      // ",v" declares the short name alone; neither option has a default, so both are required,
      // and a missing -v is named "-v".
      options.commandLine.add_options()(",v", po::value<int>(&verbosity), "verbosity")(
         "level,l", po::value<int>(&level), "level");

      const Outcome outcome = read(options, test.arguments, false);
      EXPECT_EQ(test.exit, outcome.exit);
      EXPECT_EQ(test.exit ? 1 : 0, outcome.exitCode);
      EXPECT_EQ(test.errors, outcome.errors);
      EXPECT_EQ(test.verbosity, verbosity);
      EXPECT_EQ(test.level, level);
   }
}

// Command-line errors are logged as Boost words them; an unknown command-line option read after
// the file gets " in config file" and the file's path; faults inside the file are logged as "Error
// reading <path>: " and Boost's text, whichever comes first. Allowing unregistered options lets an
// unknown name in the file pass but not a line that does not parse.
TEST_F(ProgramOptionsTest, UnknownAndMalformedOptionsAreReportedWithTheirSource)
{
   const struct
   {
      const char* name;
      bool configFileHasPrecedence;
      const char* defaultFile; // null: there is none
      bool allowUnregisteredConfigOptions;
      std::vector<std::string> arguments;
      bool exit;
      std::vector<std::string> errors;
   } cases[] = {
      {"an unknown option", false, nullptr, false, {"--bogus", "--config-file", "none"}, true,
       {"ERROR unrecognised option '--bogus'"}},
      {"an unknown option, the file read first", true, "\n", false, {"--bogus"}, true,
       {"ERROR unrecognised option '--bogus' in config file @default.conf"}},
      {"a positional argument", false, nullptr, false, {"positional", "--config-file", "none"}, true,
       {"ERROR too many positional options have been specified on the command line"}},
      {"a value that does not convert", false, nullptr, false, {"--port", "abc", "--config-file", "none"}, true,
       {"ERROR the argument ('abc') for option '--port' is invalid"}},
      {"a missing value", false, nullptr, false, {"--config-file", "none", "--port"}, true,
       {"ERROR the required argument for option '--port' is missing"}},
      {"an unknown option in the file", false, "bogus=1\n", false, {}, true,
       {"ERROR Error reading @default.conf: unrecognised option 'bogus'"}},
      {"an unknown option in the file, allowed", false, "bogus=1\n", true, {}, false, {}},
      {"a line that does not parse", false, "just words\n", true, {}, true,
       {"ERROR Error reading @default.conf: the options configuration file contains an invalid line 'just words'"}},
      {"a value in the file that does not convert", true, "port=abc\n", false, {}, true,
       {"ERROR Error reading @default.conf: the argument ('abc') for option 'port' is invalid"}},
      {"a value given twice in the file", false, "port=1\nport=2\n", false, {}, true,
       {"ERROR Error reading @default.conf: option 'port' cannot be specified more than once"}},
      // Texts that hold the placeholders of Boost's messages appear in them as they are.
      {"a value holding its placeholder", false, nullptr, false, {"--config-file=none", "--port=%value%"}, true,
       {"ERROR the argument ('%value%') for option '--port' is invalid"}},
      {"an option holding placeholders", false, nullptr, false, {"--config-file=none", "--%option%%prefix%"}, true,
       {"ERROR unrecognised option '--%option%%prefix%'"}},
      {"a name in the file holding its placeholder", false, "x%canonical_option%=1\n", false, {}, true,
       {"ERROR Error reading @default.conf: unrecognised option 'x%canonical_option%'"}},
      {"a line in the file holding its placeholder", false, "%invalid_line%\n", false, {}, true,
       {"ERROR Error reading @default.conf: the options configuration file contains an invalid line "
        "'%invalid_line%'"}},
   };
   for (const auto& test : cases)
   {
      setDefaultFile(test.defaultFile);
      OptionsDescription options("program", path("default.conf"));
      options.commandLine.add_options()("port", po::value<int>()->default_value(0), "port");
      // port has a default in both descriptions, so only unknown and malformed input can make
      // these cases fail.
      options.configFile.add_options()("port", po::value<int>()->default_value(0), "port");

      const Outcome outcome =
         read(options, test.arguments, test.configFileHasPrecedence, nullptr, test.allowUnregisteredConfigOptions);
      EXPECT_EQ(test.exit, outcome.exit) << test.name;
      EXPECT_EQ(test.exit ? 1 : 0, outcome.exitCode) << test.name;
      EXPECT_EQ(inFolder(test.errors), outcome.errors) << test.name;
   }
}

// Every argument no name matches goes to the unrecognized list, positional ones included, though
// those also fill the "file" option: "value" after the unknown "--other" counts as positional. The
// list's earlier content is replaced, not appended to, and "--port 2" is consumed.
TEST_F(ProgramOptionsTest, AnUnrecognizedListTakesUnknownOptionsAndPositionalArguments)
{
   int port = -1;
   std::vector<std::string> files;
   OptionsDescription options("program", "");
   options.commandLine.add_options()("port", po::value<int>(&port), "port")(
      "file", po::value<std::vector<std::string>>(&files), "files");
   // -1 lets "file" take every positional argument.
   options.positionalOptions.add("file", -1);
   std::vector<std::string> unrecognized{"left over"};
   const Outcome outcome =
      read(options, {"first", "--bogus=1", "--port", "2", "-x", "second", "--other", "value"}, false, &unrecognized);
   EXPECT_FALSE(outcome.exit);
   EXPECT_EQ(std::vector<std::string>{}, outcome.errors);
   EXPECT_EQ(2, port);
   EXPECT_EQ((std::vector<std::string>{"first", "second", "value"}), files);
   EXPECT_EQ((std::vector<std::string>{"first", "--bogus=1", "-x", "second", "--other", "value"}), unrecognized);
}

TEST_F(ProgramOptionsTest, ErrorsGoToATerminalOrElseToTheLog)
{
   // Throws a std::runtime_error for "std" and an int for anything else, so read() meets both a
   // standard exception and one of no standard type.
   const auto throwing = [](const std::string& value) {
      if (value == "std")
         throw std::runtime_error("boom");
      throw 42;
   };
   const struct
   {
      const char* name;
      std::vector<std::string> arguments;
      bool terminal;
      std::string onTerminal;
      std::vector<std::string> logged;
      bool located; // logged with the reader's location
   } cases[] = {
      {"on a terminal", {"--bogus"}, true, "unrecognised option '--bogus'\n", {}, false},
      {"without a terminal", {"--bogus"}, false, "", {"ERROR unrecognised option '--bogus'"}, true},
      {"a standard exception on a terminal", {"--throw", "std"}, true, "", {"ERROR Unexpected exception: boom"}, false},
      {"a standard exception", {"--throw", "std"}, false, "", {"ERROR Unexpected exception: boom"}, false},
      {"anything else on a terminal", {"--throw", "int"}, true, "", {"ERROR Unknown exception"}, false},
   };
   // Terminal cases run only where a pseudo-terminal can be given to standard error.
   const bool terminals = RedirectedStderr::terminalsAvailable();
   for (const auto& test : cases)
   {
      if (test.terminal && !terminals)
         continue;
      OptionsDescription options("program", "");
      options.commandLine.add_options()("throw", po::value<std::string>()->notifier(throwing), "throws");
      const CommandLine commandLine(test.arguments, folder());
      const auto log = testing::captureLog();
      RedirectedStderr redirected(test.terminal);
      const ProgramStatus status =
         program_options::read(options, commandLine.argc(), commandLine.argv(), nullptr, nullptr, false, false);
      EXPECT_TRUE(status.exit()) << test.name;
      EXPECT_EQ(1, status.exitCode()) << test.name;
      EXPECT_EQ(test.onTerminal, redirected.take()) << test.name;
      std::vector<std::string> logged;
      for (const std::string& line : log->lines())
      {
         logged.push_back(messageOf(line));
         // A located line holds both the "; LOGGED FROM: " marker and the reader's source file
         // name.
         EXPECT_EQ(test.located, line.find("; LOGGED FROM: ") != std::string::npos) << test.name;
         EXPECT_EQ(test.located, line.find("ProgramOptions.cpp:") != std::string::npos) << test.name;
      }
      EXPECT_EQ(test.logged, logged) << test.name;
   }
   // Windows has no pseudo-terminal to give a program: the terminal's cases are Linux's.
   if (!terminals && RedirectedStderr::systemHasTerminals())
      GTEST_SKIP() << "no pseudo-terminal (/dev/pts) to point standard error at: only the cases without one ran";
}

// On a terminal a warning is written to standard error with the "WARNINGS: " prefix and nothing is
// logged; otherwise it becomes one WARNING log line carrying its location.
TEST_F(ProgramOptionsTest, WarningsGoToATerminalOrElseToTheLog)
{
   const bool terminals = RedirectedStderr::terminalsAvailable();
   // The log case runs first, and the terminal case only where one is available.
   for (const bool terminal : {false, true})
   {
      if (terminal && !terminals)
         continue;
      const auto log = testing::captureLog();
      RedirectedStderr redirected(terminal);
      reportWarnings("the cache is cold", ERROR_LOCATION);
      const std::string written = redirected.take();
      const std::vector<std::string> lines = log->lines();
      if (terminal)
      {
         EXPECT_EQ("WARNINGS: the cache is cold\n", written);
         EXPECT_TRUE(lines.empty());
      }
      else
      {
         EXPECT_EQ("", written);
         ASSERT_EQ(1u, lines.size());
         EXPECT_EQ("WARNING the cache is cold", messageOf(lines[0]));
         EXPECT_NE(std::string::npos, lines[0].find("; LOGGED FROM: ")) << lines[0];
      }
   }
   // Windows has no pseudo-terminal to give a program: the terminal's case is Linux's.
   if (!terminals && RedirectedStderr::systemHasTerminals())
      GTEST_SKIP() << "no pseudo-terminal (/dev/pts) to point standard error at: only the log was checked";
}

TEST_F(ProgramOptionsTest, NothingIsReadWithoutArgumentsOrAFile)
{
   OptionsDescription options("program", "");
   options.commandLine.add_options()("level", po::value<int>()->default_value(3), "level");
   // An empty default path and no arguments give no error in either order of reading.
   EXPECT_TRUE(read(options, {}, false).errors.empty());
   EXPECT_FALSE(read(options, {}, true).exit);
   // Even argc 0 with a null argv, with no program name at all, reads without ending the program.
   const ProgramStatus status = program_options::read(options, 0, nullptr, nullptr, nullptr, false, false);
   EXPECT_FALSE(status.exit());
}

} // namespace
} // namespace velorin::core::program_options
