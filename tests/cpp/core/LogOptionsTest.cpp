// LogOptionsTest.cpp: where "logging.conf" is found, and the level, type and file
// options each logger gets from it and from the program's own choice.
#include <core/LogOptions.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <shared_core/PathScope.hpp>

#include <FreshProcess.hpp>
#include <ScratchSettingsFolders.hpp>

namespace velorin::core::log {
namespace {

using testing::ScratchSettingsFolders;

// Each test gets a fresh ScratchSettingsFolders, through which it writes the per-user and
// per-machine logging.conf files that read() looks for; GoogleTest builds a new fixture for every
// test, so no file carries over between tests.
class LogOptionsTest : public ::testing::Test
{
protected:
   // A file program "tool" at INFO, logging to the folder "given".
   LogOptions fileOptions() const
   {
      // The folder "given" is the program's own choice; comparing a logger's directory against it
      // tells the program's values apart from ones a configuration file supplies.
      return LogOptions("tool", LogLevel::INFO, LoggerType::FILE, FileLogOptions(FilePath(folders_.path("given"))));
   }

   const ScratchSettingsFolders folders_;
};

// Returns the file options a logger resolves to; a logger of another type gets a placeholder whose
// directory is "not a file logger", so a directory check fails plainly instead of the test
// dereferencing null.
FileLogOptions fileOptionsOf(const LogOptions& options, const std::string& logger)
{
   const LoggerOptions loggerOptions = options.getLoggerOptions(logger);
   // The pointer form of boost::get returns null, rather than throwing, when the variant holds
   // another alternative.
   const FileLogOptions* file = boost::get<FileLogOptions>(&loggerOptions);
   return file != nullptr ? *file : FileLogOptions(FilePath("not a file logger"));
}

TEST_F(LogOptionsTest, WithoutAFileEveryAnswerIsTheProgramsOwn)
{
   LogOptions options = fileOptions();
   // No logging.conf exists in either folder, and a missing file is no error: read() returns an
   // Error that converts to false.
   EXPECT_FALSE(options.read());
   EXPECT_EQ(LogLevel::INFO, options.getLogLevel());
   EXPECT_EQ(LoggerType::FILE, options.getLoggerType());
   const FileLogOptions file = fileOptionsOf(options, "");
   EXPECT_EQ(FilePath(folders_.path("given")).getAbsolutePath(), file.getDirectory().getAbsolutePath());
   // Values the program never gave come from FileLogOptions' own defaults: mode "666", 2.0 MB,
   // rotation on, no process id.
   EXPECT_EQ("666", file.getFileMode());
   EXPECT_EQ(2.0, file.getMaxSizeMb());
   EXPECT_TRUE(file.getDoRotation());
   EXPECT_FALSE(file.getIncludePid());
   EXPECT_TRUE(options.getLoggers().empty());
   EXPECT_EQ(LogLevel::INFO, options.getLowestLogLevel());

   // OFF has no keyword: its loggers are configured as "warn", yet the program's lowest
   // level stays OFF until a file says otherwise.
   LogOptions off("tool", LogLevel::OFF, LoggerType::STDERR, StderrLogOptions());
   EXPECT_FALSE(off.read());
   EXPECT_EQ(LogLevel::WARNING, off.getLogLevel());
   EXPECT_EQ(LogLevel::OFF, off.getLowestLogLevel());
   // which() is the variant's alternative index; the loop of the next test checks that it equals
   // the LoggerType's integer value, so 0 here stands for STDERR.
   EXPECT_EQ(0, off.getLoggerOptions().which());

   // Built from the program's name alone, the options default to WARNING and syslog, the SYSLOG
   // alternative being index 1.
   LogOptions identityOnly("tool");
   EXPECT_EQ(LogLevel::WARNING, identityOnly.getLogLevel());
   EXPECT_EQ(LoggerType::SYSLOG, identityOnly.getLoggerType());
   EXPECT_EQ(1, identityOnly.getLoggerOptions().which());
}

// The table traces the lookup for one logger: its own section, then the "@tool" program section,
// then "[*]", then the program's choice; "[@other]" is another program's and "[*net]" is no
// pattern, so neither applies. Keywords are matched as written: "files", "DEBUG" and "Stderr"
// match nothing and give WARNING and SYSLOG, not the program's INFO and FILE.
TEST_F(LogOptionsTest, LevelsAndTypesComeFromTheMostSpecificSection)
{
   const struct
   {
      const char* file;
      const char* logger;
      LogLevel level;
      LoggerType type;
   } cases[] = {
      {"[*]\nlog-level=debug\n[@tool]\nlog-level=error\n", "", LogLevel::ERROR, LoggerType::FILE},
      {"[*]\nlog-level=debug\n[@tool]\nlog-level=error\n[net]\nlogger-type=stderr\n", "net", LogLevel::ERROR,
       LoggerType::STDERR},
      {"[*]\nlog-level=debug\n[@other]\nlog-level=error\n", "", LogLevel::DEBUG, LoggerType::FILE},
      {"[*]\nlog-level=error\n[*net]\nlog-level=debug\n[net]\nrotate=1\n", "net", LogLevel::ERROR, LoggerType::FILE},
      {"[@tool]\nlog-level=error\n[net]\nlog-level=debug\nlogger-type=syslog\n", "net", LogLevel::DEBUG,
       LoggerType::SYSLOG},
      {"[*]\nlog-level=warning\nlogger-type=files\n", "", LogLevel::WARNING, LoggerType::SYSLOG},
      {"[*]\nlog-level=DEBUG\nlogger-type=Stderr\n", "", LogLevel::WARNING, LoggerType::SYSLOG},
      {"[*]\nlog-level=warn\nlogger-type=stderr\n", "", LogLevel::WARNING, LoggerType::STDERR},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.file);
      // Each case overwrites the per-user file and builds new options, so no section of an earlier
      // case is left over.
      folders_.write(folders_.userLoggingConf(), c.file);
      LogOptions options = fileOptions();
      ASSERT_FALSE(options.read());
      EXPECT_EQ(c.level, options.getLogLevel(c.logger));
      EXPECT_EQ(c.type, options.getLoggerType(c.logger));
      EXPECT_EQ(static_cast<int>(c.type), options.getLoggerOptions(c.logger).which());
   }
}

// Each file option is looked up on its own, so one logger can take its directory from "[net]", its
// size from "[*]" and its mode from "[@tool]".
TEST_F(LogOptionsTest, FileOptionsFallBackValueByValue)
{
   folders_.write(folders_.userLoggingConf(), "[*]\nrotate=yes\nmax-size-mb=5.5\n"
                                       "[@tool]\nrotate=0\nlog-file-mode=644\n"
                                       "[net]\nlog-dir=" + folders_.path("net") + "\nlog-file-include-pid=1\n"
                                       "[audit]\nlogger-type=stderr\n");
   LogOptions options = fileOptions();
   ASSERT_FALSE(options.read());
   // Only named logger sections are listed, in file order; "[*]" and "[@tool]" are not, while
   // "audit" is, though it is no file logger.
   EXPECT_EQ((std::vector<std::string>{"net", "audit"}), options.getLoggers());

   // "yes" does not convert, which ends the lookup: the default stays, not "@tool"'s 0.
   const FileLogOptions net = fileOptionsOf(options, "net");
   EXPECT_EQ(folders_.path("net"), net.getDirectory().getAbsolutePath());
   EXPECT_TRUE(net.getDoRotation());
   EXPECT_EQ(5.5, net.getMaxSizeMb());
   EXPECT_TRUE(net.getIncludePid());
   EXPECT_EQ("644", net.getFileMode());

   // The program's own logger shares "[@tool]"'s mode but not "[net]"'s values, so its directory
   // and pid setting stay the constructor's.
   const FileLogOptions programs = fileOptionsOf(options, "");
   EXPECT_EQ(folders_.path("given"), programs.getDirectory().getAbsolutePath());
   EXPECT_FALSE(programs.getIncludePid());
}

TEST_F(LogOptionsTest, OnlyTheFirstFileThatExistsIsRead)
{
   // Only the per-machine file exists at this point, so it is the one read.
   folders_.write(folders_.machineLoggingConf(), "[*]\nlog-level=debug\n");
   LogOptions options = fileOptions();
   ASSERT_FALSE(options.read());
   EXPECT_EQ(LogLevel::DEBUG, options.getLogLevel());

   // A per-user file hides the per-machine one, even when it does not parse.
   folders_.write(folders_.userLoggingConf(), "[*]\nlog-level=error\n");
   // read() may be called again on the same object; a file that reads without error replaces the
   // levels the earlier read gave.
   ASSERT_FALSE(options.read());
   EXPECT_EQ(LogLevel::ERROR, options.getLogLevel());
   EXPECT_EQ(LogLevel::ERROR, options.getLowestLogLevel());

   const struct
   {
      const char* text;
      const char* description;
   } broken[] = {
      {"[*]\nlog-level=debug\nlog-level=info\n", "Could not parse config profile: duplicate key name"},
      {"[*]\nlog-level=debug\n[net]\ncolour=red\n", "Unknown param colour specified"},
      {"[*\nlog-level=debug\n", "Could not parse config profile: unmatched '['"},
   };
   for (const auto& c : broken)
   {
      SCOPED_TRACE(c.text);
      folders_.write(folders_.userLoggingConf(), c.text);
      const Error error = options.read();
      EXPECT_EQ(134, error.getCode());
      // The description is the parser's cause followed by " in file " and the file's absolute
      // path.
      EXPECT_EQ(std::string(c.description) + " in file " + FilePath(folders_.userLoggingConf()).getAbsolutePath(),
                error.getProperty("description"));
      // The sections read before stay, and so does the lowest level.
      EXPECT_EQ(LogLevel::ERROR, options.getLogLevel());
      EXPECT_EQ(LogLevel::ERROR, options.getLowestLogLevel());
   }

   // A missing per-user folder is no candidate: the per-machine file is read.
   boost::filesystem::remove_all(testing::pathOf(folders_.userLoggingConf()).parent_path());
   // With the per-user folder gone, the per-machine file's DEBUG replaces the ERROR the object
   // held from the per-user file.
   ASSERT_FALSE(options.read());
   EXPECT_EQ(LogLevel::DEBUG, options.getLogLevel());
}

TEST_F(LogOptionsTest, AFileInTheWorkingDirectoryIsNeverRead)
{
   // Neither settings folder of the applications exists yet.
   folders_.write(folders_.path("work/logging.conf"), "[*]\nlog-level=debug\n");
   // Puts the working directory back when the test ends, so later tests do not run inside "work".
   const RestoreCurrentPathScope restore(FilePath(boost::filesystem::current_path().string()), ERROR_LOCATION);
   // makeCurrentPath returns an Error, empty on success.
   ASSERT_FALSE(FilePath::makeCurrentPath(folders_.path("work")));
   LogOptions options = fileOptions();
   EXPECT_FALSE(options.read());
   EXPECT_EQ(LogLevel::INFO, options.getLogLevel());
}

// The lowest level is the most verbose over the program's logger and every named one; a logger
// without a level inherits it, so in the third case "net" takes "[@tool]"'s ERROR and "audit"'s
// INFO is lowest, and "[*]" without a level leaves the program's INFO.
TEST_F(LogOptionsTest, LowestLevelIsTheMostVerboseOfAllLoggers)
{
   const struct
   {
      const char* file;
      LogLevel lowest;
   } cases[] = {
      {"[*]\nlog-level=warn\n[net]\nlog-level=info\n[audit]\nlog-level=debug\n", LogLevel::DEBUG},
      {"[*]\nlog-level=error\n[net]\nlog-level=error\n", LogLevel::ERROR},
      {"[@tool]\nlog-level=error\n[net]\nrotate=0\n[audit]\nlog-level=info\n", LogLevel::INFO},
      {"[*]\nrotate=0\n", LogLevel::INFO},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(c.file);
      folders_.write(folders_.userLoggingConf(), c.file);
      LogOptions options = fileOptions();
      ASSERT_FALSE(options.read());
      EXPECT_EQ(c.lowest, options.getLowestLogLevel());
   }

   // The last case's per-user file is still there, so this read finds a file and the lowest level
   // becomes the WARNING that OFF is configured as, where the first test, reading no file, kept
   // OFF.
   LogOptions off("tool", LogLevel::OFF, LoggerType::STDERR, StderrLogOptions());
   ASSERT_FALSE(off.read());
   EXPECT_EQ(LogLevel::WARNING, off.getLowestLogLevel());
}

// The default log folder is fixed on its first use in a process.
TEST(LogOptionsDefaultFolderTest, ProgramsWithoutAFolderLogUnderTheUserSettingsFolder)
{
   // A fresh process, so that no earlier test has already fixed the default log folder.
   testing::expectInAFreshProcess([] {
      const ScratchSettingsFolders folders;
      // "net" becomes a file logger with no log-dir, so its directory can only be the default one.
      folders.write(folders.userLoggingConf(), "[net]\nlogger-type=file\n");
      LogOptions options("tool", LogLevel::INFO, LoggerType::STDERR, StderrLogOptions());
      EXPECT_FALSE(options.read());
      // Not made here: the first file destination makes it.
      EXPECT_EQ(folders.userFolder() + "/Velorin-Desktop/logs",
                fileOptionsOf(options, "net").getDirectory().getAbsolutePath());
      EXPECT_FALSE(boost::filesystem::exists(testing::pathOf(folders.userFolder() + "/Velorin-Desktop/logs")));
   });
}

// Without a per-user settings folder there is no default log folder, rather than a
// "logs" folder of the working directory.
TEST(LogOptionsDefaultFolderTest, WithoutAUserSettingsFolderThereIsNoDefaultLogFolder)
{
   // Skipped where the per-user settings folder cannot be removed.
   if (!ScratchSettingsFolders::movable())
      GTEST_SKIP() << "Windows' own per-user settings folder cannot be taken away";
   testing::expectInAFreshProcess([] {
      const ScratchSettingsFolders folders;
      // The user folder is removed before any LogOptions in this process fixes the default folder.
      boost::filesystem::remove_all(folders.userFolder());
      folders.write(folders.machineLoggingConf(), "[net]\nlogger-type=file\n");
      LogOptions options("tool", LogLevel::INFO, LoggerType::STDERR, StderrLogOptions());
      EXPECT_FALSE(options.read());
      // No default folder is given as an empty FilePath, not as a relative path.
      EXPECT_TRUE(fileOptionsOf(options, "net").getDirectory().isEmpty());
   });
}

} // namespace
} // namespace velorin::core::log
