// ProcessTreeTest.cpp: the descendants of a process in a listing that holds the
// running program, which is never listed itself. The listings are made up, so the
// test runs the same on every platform.
#include <core/system/System.hpp>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace velorin::core::system {
namespace {

ProcessInfo listed(std::uint32_t pid, std::uint32_t ppid)
{
   ProcessInfo info;
   info.pid = pid;
   info.ppid = ppid;
   return info;
}

TEST(ProcessTreeTest, TheRunningProgramIsLeftOutButNotWhatLiesBelowIt)
{
   // Ids above the running program's, so that none of them is it.
   const std::uint32_t self = getCurrentProcessId();
   const std::uint32_t a = self + 1, b = self + 2, c = self + 3, d = self + 4, e = self + 5;
   struct Case
   {
      const char* name;
      std::vector<ProcessInfo> processes;
      std::uint32_t start;
      std::vector<std::uint32_t> expected;
   };
   const Case cases[] = {
      {"from the running program's parent", {listed(a, 0), listed(self, a), listed(b, self)}, a, {b}},
      {"children and grandchildren, from further up",
       {listed(a, 0), listed(c, a), listed(self, c), listed(b, self), listed(d, b), listed(e, c)},
       a,
       {c, b, d, e}},
      {"from the running program itself", {listed(self, a), listed(b, self), listed(d, b)}, self, {b, d}},
      {"a cycle through the running program", {listed(a, self), listed(self, b), listed(b, a)}, a, {b}},
      {"nothing below it", {listed(a, 0), listed(self, a)}, a, {}},
   };
   for (const Case& testCase : cases)
   {
      ProcessTreeMap tree;
      createProcessTree(testCase.processes, &tree);
      std::vector<ProcessInfo> descendants;
      getProcessDescendants(tree.at(testCase.start), &descendants, 0);
      for (auto& entry : tree)
         entry.second->children.clear(); // frees the nodes of a cycle

      std::vector<std::uint32_t> ids;
      for (const ProcessInfo& process : descendants)
         ids.push_back(process.pid);
      EXPECT_EQ(testCase.expected, ids) << testCase.name;
   }
}

} // namespace
} // namespace velorin::core::system
