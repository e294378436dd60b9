// ProcessTest.cpp: the process listing and tree, terminating processes, capturing a
// command's output, and the restart outside a job that refuses the program.
#include <core/system/System.hpp>

#include <platform/LeftoverHooksListener.hpp>
#include <platform/TestHooks.hpp>
#include <platform/Win32Api.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <core/system/Environment.hpp>

#include "CapturingLogDestination.hpp"
#include "ScopedEnvironment.hpp"
#include "ScratchFolder.hpp"
#include "UnderWine.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core::system {
namespace {

using testing::captureLog;

ProcessInfo process(std::uint32_t pid, std::uint32_t ppid)
{
   ProcessInfo info;
   info.pid = pid;
   info.ppid = ppid;
   return info;
}

std::vector<std::uint32_t> idsOf(const std::vector<ProcessInfo>& processes)
{
   std::vector<std::uint32_t> ids;
   for (const ProcessInfo& info : processes)
      ids.push_back(info.pid);
   return ids;
}

// Breaks the cycles a tree's parent links may form, so that its nodes are freed.
void releaseTree(ProcessTreeMap* pTree)
{
   for (auto& entry : *pTree)
      entry.second->children.clear();
}

std::vector<std::uint32_t> descendantIds(const std::vector<ProcessInfo>& processes, std::uint32_t start)
{
   ProcessTreeMap tree;
   createProcessTree(processes, &tree);
   std::vector<ProcessInfo> output;
   getProcessDescendants(tree.at(start), &output, 0);
   releaseTree(&tree);
   return idsOf(output);
}

// A listing, the process whose descendants are asked for, and the ids expected.
struct TreeCase
{
   const char* name;
   std::vector<ProcessInfo> processes;
   std::uint32_t start;
   std::vector<std::uint32_t> expected;
};

TEST(ProcessTreeTest, ChildrenStandInAscendingIdOrderAndTheFirstOccurrenceWins)
{
   ProcessTreeMap tree;
   createProcessTree({process(0, 0), process(30, 10), process(10, 0), process(20, 10), process(20, 99)}, &tree);
   ASSERT_EQ(tree.size(), 4u);
   EXPECT_EQ(tree.at(20)->data->ppid, 10u);
   ASSERT_EQ(tree.at(10)->children.size(), 2u);
   EXPECT_EQ(tree.at(10)->children[0]->data->pid, 20u);
   EXPECT_EQ(tree.at(10)->children[1]->data->pid, 30u);
   // The idle process is its own parent, and so its own child.
   ASSERT_EQ(tree.at(0)->children.size(), 2u);
   EXPECT_EQ(tree.at(0)->children[0]->data->pid, 0u);
   releaseTree(&tree);
}

TEST(ProcessTreeTest, DescendantsComeDepthFirstEachOnceAndNeverLeadBack)
{
   const std::uint32_t self = getCurrentProcessId();
   const TreeCase cases[] = {
      {"child before grandchild", {process(1, 0), process(2, 1), process(3, 2), process(4, 1)}, 1, {2, 3, 4}},
      {"a cycle below the start", {process(1, 0), process(2, 1), process(3, 2), process(2, 3)}, 1, {2, 3}},
      {"a cycle back to the start", {process(1, 3), process(2, 1), process(3, 2)}, 1, {2, 3}},
      // A reused id makes the running program a child of its own grandchild.
      {"a cycle through the running program",
       {process(self, 5), process(5, 6), process(6, self)},
       self,
       {6, 5}},
   };
   for (const TreeCase& c : cases)
      EXPECT_EQ(descendantIds(c.processes, c.start), c.expected) << c.name;
}

TEST(ProcessTreeTest, DescendantsEndAfterTheHundredthLevel)
{
   // Above the running program's id, which ends a walk (Wine's ids are small).
   const std::uint32_t first = getCurrentProcessId() + 1;
   std::vector<ProcessInfo> chain = {process(first, 0)};
   for (std::uint32_t pid = first + 1; pid < first + 150; ++pid)
      chain.push_back(process(pid, pid - 1));
   const std::vector<std::uint32_t> ids = descendantIds(chain, first);
   ASSERT_EQ(ids.size(), 100u);
   EXPECT_EQ(ids.front(), first + 1);
   EXPECT_EQ(ids.back(), first + 100);
}

TEST(ProcessTreeTest, TheRunningProgramIsLeftOutButNotWhatLiesBelowIt)
{
   // Ids above the running program's, so that none of them is it.
   const std::uint32_t self = getCurrentProcessId();
   const std::uint32_t a = self + 1, b = self + 2, c = self + 3, d = self + 4, e = self + 5;
   const TreeCase cases[] = {
      {"from the running program's parent", {process(a, 0), process(self, a), process(b, self)}, a, {b}},
      {"children and grandchildren, from further up",
       {process(a, 0), process(c, a), process(self, c), process(b, self), process(d, b), process(e, c)},
       a,
       {c, b, d, e}},
      {"from the running program itself", {process(self, a), process(b, self), process(d, b)}, self, {b, d}},
      {"a cycle through the running program", {process(a, self), process(self, b), process(b, a)}, a, {b}},
      {"nothing below it", {process(a, 0), process(self, a)}, a, {}},
   };
   for (const TreeCase& testCase : cases)
      EXPECT_EQ(descendantIds(testCase.processes, testCase.start), testCase.expected) << testCase.name;
}

// The file name the helper's processes are listed by.
std::string helperName()
{
   return boost::filesystem::path(CHILD_HELPER).filename().string();
}

// A child ("child_helper tree") whose own child ("child_helper sleep") runs beside it.
// Whatever still runs at the end is killed.
class ProcessTest : public ::testing::Test
{
protected:
   void TearDown() override { platform::failOnLeftoverHooks(); }

   void startChildWithGrandchild()
   {
      const std::string started = (folder_ / "grandchild-started").string();
      child_.emplace(CHILD_HELPER, std::vector<std::string>{"tree", "30", started});
      ASSERT_TRUE(child_->started());

      // The grandchild, once the child has started it: Windows' start of a process
      // fails when the process is ended before the start returns.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!boost::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      while (std::chrono::steady_clock::now() < deadline)
      {
         const std::vector<SubprocInfo> children = getSubprocesses(child_->id());
         if (!children.empty())
         {
            grandchild_ = children.front().pid;
            return;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      FAIL() << "the grandchild did not start";
   }

   // The grandchild was started by the child, so it is no child of this process: it is
   // killed by id, which the tests of the listing have already shown to be its own.
   ~ProcessTest() override
   {
      if (grandchild_ != 0 && !testing::processEndsWithin(grandchild_, std::chrono::milliseconds(0)))
         ignoreError(terminateProcess(grandchild_));
   }

   const testing::ScratchFolder folder_{"process-%%%%-%%%%"};
   std::optional<testing::ChildProcess> child_;
   std::uint32_t grandchild_ = 0;
};

TEST_F(ProcessTest, TheListingHoldsThisProcessUnderItsParent)
{
   std::vector<ProcessInfo> processes = {process(1, 1)};
   ASSERT_FALSE(getProcesses(&processes));
   EXPECT_EQ(processes.front().pid, 1u); // appended to
   const auto self = std::find_if(processes.begin(), processes.end(),
                                  [](const ProcessInfo& p) { return p.pid == testing::currentProcessId(); });
   ASSERT_NE(self, processes.end());
   EXPECT_EQ(self->ppid, testing::parentProcessId());
   EXPECT_EQ(currentProcessIdText(), std::to_string(testing::currentProcessId()));
}

TEST_F(ProcessTest, ListingFailuresAreReportedOrLogged)
{
   SKIP_WITHOUT_STAND_INS("the failures are armed in the listing's calls");
   std::vector<ProcessInfo> processes;
   platform::failNext("CreateToolhelp32Snapshot", ERROR_NOT_ENOUGH_MEMORY);
   EXPECT_EQ(getProcesses(&processes).getCode(), 8);
   platform::failNext("CreateToolhelp32Snapshot", ERROR_NOT_ENOUGH_MEMORY);
   EXPECT_EQ(getChildProcesses(&processes).getCode(), 8);
   EXPECT_EQ(getChildProcesses(nullptr).getCode(), 22);
   platform::failNext("Process32First", ERROR_NO_MORE_FILES);
   EXPECT_FALSE(getProcesses(&processes));
   EXPECT_TRUE(processes.empty());

   const auto log = captureLog();
   platform::failNext("CreateToolhelp32Snapshot", ERROR_NOT_ENOUGH_MEMORY);
   EXPECT_TRUE(getSubprocesses(1).empty());
   platform::failNext("Process32First", ERROR_BAD_LENGTH);
   EXPECT_TRUE(getSubprocesses(1).empty());
   ASSERT_EQ(log->lines().size(), 2u);
   EXPECT_NE(log->lines()[0].find("system error 8"), std::string::npos);
   EXPECT_NE(log->lines()[1].find("system error 24"), std::string::npos);
}

TEST_F(ProcessTest, WithoutChildrenNothingIsListedOrOpened)
{
   std::vector<ProcessInfo> children;
   ASSERT_FALSE(getChildProcesses(&children));
   EXPECT_TRUE(children.empty());

   platform::startRecordingCalls();
   EXPECT_FALSE(terminateChildProcesses());
   const std::vector<std::string> calls = platform::takeRecordedCalls();
   // Only the stand-ins record the calls made.
   EXPECT_EQ(std::count(calls.begin(), calls.end(), "OpenProcess"), 0);
}

TEST_F(ProcessTest, ChildAndGrandchildAreListedInOrderAndTerminatedWhileTheCallerSurvives)
{
   startChildWithGrandchild();
   std::vector<ProcessInfo> descendants;
   ASSERT_FALSE(getChildProcesses(&descendants));
   const std::vector<std::uint32_t> ids = idsOf(descendants);
   EXPECT_EQ(ids, (std::vector<std::uint32_t>{child_->id(), grandchild_}));

   const std::vector<SubprocInfo> direct = getSubprocesses(testing::currentProcessId());
   ASSERT_EQ(direct.size(), 1u);
   EXPECT_EQ(direct[0].pid, child_->id());
   EXPECT_EQ(direct[0].exe, helperName());

   EXPECT_FALSE(terminateChildProcesses());
   child_->wait();
   EXPECT_TRUE(child_->wasKilled());
   EXPECT_TRUE(testing::processEndsWithin(grandchild_, std::chrono::seconds(10)));
}

TEST_F(ProcessTest, FailedTerminationsAreLoggedAndTheRestGoOn)
{
   SKIP_WITHOUT_STAND_INS("the failures are armed in the termination's calls");
   startChildWithGrandchild();
   const auto log = captureLog();
   platform::failNext("OpenProcess", ERROR_ACCESS_DENIED);
   EXPECT_FALSE(terminateChildProcesses());
   ASSERT_EQ(log->lines().size(), 1u);
   EXPECT_NE(log->lines()[0].find("system error 5"), std::string::npos);
   // The child was skipped, the grandchild ended.
   EXPECT_TRUE(testing::processEndsWithin(grandchild_, std::chrono::seconds(10)));
   EXPECT_FALSE(child_->endsWithin(std::chrono::milliseconds(0)));

   platform::failNext("TerminateProcess", ERROR_ACCESS_DENIED);
   platform::failNext("CloseHandle", ERROR_INVALID_HANDLE);
   EXPECT_FALSE(terminateChildProcesses());
   EXPECT_EQ(log->lines().size(), 3u);
}

TEST_F(ProcessTest, TerminatingANamedProcess)
{
   startChildWithGrandchild();
   EXPECT_FALSE(terminateProcess(grandchild_));
   EXPECT_TRUE(testing::processEndsWithin(grandchild_, std::chrono::seconds(10)));

   // Ids that name no process, the idle process, and ids a signal call would take for
   // a process group or every process: each is refused before any signal is sent.
   for (std::uint32_t pid : {testing::unusedProcessId(), 0u, 0xFFFFFFFFu, 0x80000000u})
      EXPECT_EQ(terminateProcess(pid).getCode(), ERROR_INVALID_PARAMETER) << pid;

   // A process that has ended while a handle keeps it is refused (on Linux: ended and
   // not yet reaped); once the handle is closed, it is gone.
   SKIP_UNDER_WINE("TerminateProcess succeeds on a process that has ended");
   child_->kill();
   ASSERT_TRUE(child_->endsWithin(std::chrono::seconds(10)));
   EXPECT_EQ(terminateProcess(child_->id()).getCode(), ERROR_ACCESS_DENIED);
   const std::uint32_t ended = child_->id();
   child_.reset();
   EXPECT_EQ(terminateProcess(ended).getCode(), ERROR_INVALID_PARAMETER);
}

TEST(CaptureCommandTest, StandardOutputIsAppendedWhateverTheExitStatus)
{
   struct Case
   {
      std::string command;
      std::string expected;
   };
   const std::string helper = testing::quotedForShell(CHILD_HELPER);
   const Case cases[] = {
      {"echo hello", "before:hello\n"},
      {helper + " print crlf", "before:a\nb\rc\n"},
      {helper + " print streams", "before:out\n"},
      {helper + " print wide", "before:" + std::string(1999, ' ') + "x"},
   };
   for (const Case& c : cases)
   {
      std::string output = "before:";
      EXPECT_FALSE(captureCommand(c.command, &output)) << c.command;
      EXPECT_EQ(output, c.expected) << c.command;
   }
}

// The C runtime's numbers, as the runtime sets errno: 24 when no pipe can be made, 10
// when the wait for the shell fails. A shell the system reaped by itself has run.
TEST(CaptureCommandTest, PipeFailuresAreTheRuntimesNumbers)
{
   SKIP_WITHOUT_STAND_INS("the failures are armed in _popen and _pclose, and the descriptor limit and the reaping "
                          "are Linux's");
   enum class Condition
   {
      PipeRefused,
      CloseFails,
      NoDescriptorsLeft,
      ChildrenReapedBySystem,
   };
   struct Case
   {
      const char* name;
      Condition condition;
      int expectedCode;
      std::string expectedOutput;
   };
   const Case cases[] = {
      {"no pipe", Condition::PipeRefused, 24, ""},
      {"the close fails", Condition::CloseFails, 10, "x\n"},
      {"descriptors run out", Condition::NoDescriptorsLeft, 24, ""},
      {"children reaped by the system", Condition::ChildrenReapedBySystem, 0, "x\n"},
   };
   for (const Case& c : cases)
   {
      std::optional<testing::DescriptorsTaken> taken;
      std::optional<testing::ChildrenReapedBySystem> reaped;
      switch (c.condition)
      {
         case Condition::PipeRefused: platform::failNext("_popen", 0); break;
         case Condition::CloseFails: platform::failNext("_pclose", 0); break;
         case Condition::NoDescriptorsLeft: taken.emplace(); break;
         case Condition::ChildrenReapedBySystem: reaped.emplace(); break;
      }
      std::string output;
      const Error error = captureCommand("echo x", &output);
      taken.reset();
      reaped.reset();
      EXPECT_EQ(error.getCode(), c.expectedCode) << c.name;
      EXPECT_EQ(output, c.expectedOutput) << c.name;
   }
}

// The job tests run the helper program, which ties itself to a job.
class JobObjectTest : public ::testing::Test
{
protected:
   std::string run(const std::string& arguments)
   {
      std::string output;
      EXPECT_FALSE(captureCommand(testing::commandWithStatus(testing::quotedForShell(JOB_HELPER) + " " + arguments),
                                  &output));
      return output;
   }

   const testing::ScopedEnvironment environment_;
};

TEST_F(JobObjectTest, AProgramThatCanJoinItsJobGoesOn)
{
   platform::setJobRefusesNesting(false);
   unsetenv("_VELORIN_LEVEL");
   EXPECT_EQ(run("7"), "started " JOB_HELPER "\nattached level= arguments=7\nstatus=7\n");
}

TEST_F(JobObjectTest, ChildrenDieWithTheProgram)
{
   platform::setJobRefusesNesting(false);
   unsetenv("_VELORIN_LEVEL");
   // The child holds the output pipe too: the capture ends only once it has gone.
   const auto before = std::chrono::steady_clock::now();
   const std::string output = run("0 child");
   EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
   const std::size_t child = output.find("child ");
   ASSERT_NE(child, std::string::npos) << output;
   const std::string pid = output.substr(child + 6, output.find('\n', child) - child - 6);
   // A killed process lets go of its descriptors a moment before it has ended.
   EXPECT_TRUE(testing::processEndsWithin(static_cast<std::uint32_t>(std::stoul(pid)), std::chrono::seconds(10)))
      << pid;
}

// The restarted copy gets every argument whole, whatever its characters, and is
// started by the name the first copy was started by, also a bare name found along PATH.
TEST_F(JobObjectTest, ARefusingJobRestartsTheProgramOnceOutsideIt)
{
   SKIP_WITHOUT_STAND_INS("the refusing job is one the stand-ins make up");
   // A name that is not beside the program, so that the restart looks along PATH too.
   const testing::ScratchFolder folder("path-%%%%-%%%%");
   boost::filesystem::create_symlink(JOB_HELPER, folder / "velorin-job-helper");
   struct Case
   {
      std::string path;
      std::string command;
      std::string expected;
   };
   const Case cases[] = {
      {getenv("PATH"),
       "'" JOB_HELPER "' 42 'two words' 'a\"quote'",
       "started " JOB_HELPER "\nstarted " JOB_HELPER "\nattached level=1 arguments=42|two words|a\"quote\nstatus=42\n"},
      {getenv("PATH"),
       "'" JOB_HELPER "' 3 caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC '\xF0\x9F\x98\x80 x'",
       "started " JOB_HELPER "\nstarted " JOB_HELPER
       "\nattached level=1 arguments=3|caf\xC3\xA9|\xE6\x97\xA5\xE6\x9C\xAC|\xF0\x9F\x98\x80 x\nstatus=3\n"},
      {boost::filesystem::path(JOB_HELPER).parent_path().string(),
       "job_helper 4",
       "started job_helper\nstarted job_helper\nattached level=1 arguments=4\nstatus=4\n"},
      {folder.string(),
       "velorin-job-helper 9 caf\xC3\xA9",
       "started velorin-job-helper\nstarted velorin-job-helper\nattached level=1 arguments=9|caf\xC3\xA9\nstatus=9\n"},
   };
   for (const Case& c : cases)
   {
      platform::setJobRefusesNesting(true);
      unsetenv("_VELORIN_LEVEL");
      setenv("PATH", c.path);
      std::string output;
      EXPECT_FALSE(captureCommand(c.command + "; echo status=$?", &output)) << c.command;
      EXPECT_EQ(output, c.expected) << c.command;
   }
}

TEST_F(JobObjectTest, TheRestartedCopyNeverRestartsAgain)
{
   SKIP_WITHOUT_STAND_INS("the refusing job is one the stand-ins make up");
   platform::setJobRefusesNesting(true);
   setenv("_VELORIN_LEVEL", "1");
   EXPECT_EQ(run("5"), "started " JOB_HELPER "\nattached level=1 arguments=5\nstatus=5\n");
}

TEST_F(JobObjectTest, ARestartThatCannotStartLetsTheProgramGoOnInTheJob)
{
   SKIP_WITHOUT_STAND_INS("the refusing job is one the stand-ins make up");
   platform::setJobRefusesNesting(true);
   unsetenv("_VELORIN_LEVEL");
   // A program that cannot be found stands for a restart that fails.
   setenv("PATH", "/nonexistent");
   std::string output;
   EXPECT_FALSE(captureCommand(
      "/bin/bash -c \"exec -a velorin-missing-program '" JOB_HELPER "' 3\"; echo status=$?", &output));
   EXPECT_EQ(output, "started velorin-missing-program\nattached level=1 arguments=3\nstatus=3\n");
}

} // namespace
} // namespace velorin::core::system
