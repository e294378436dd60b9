// UnprivilegedUser.hpp: runs a test's checks as user nobody (65534), whom permissions
// stop and who may give no file away, in a child process of a test that runs as root.
//
//    if (::geteuid() != 0)
//       GTEST_SKIP() << "only root can become another user";
//    testing::asNobody([&] { EXPECT_EQ("new", read(path)); });
#pragma once

#ifndef _WIN32

#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velorin::core::testing {

constexpr uid_t kNobody = 65534;

// The child's failures are printed by the child; its exit status fails the caller.
template <typename Checks>
void asNobody(Checks checks)
{
   std::fflush(stdout);
   const pid_t child = ::fork();
   ASSERT_NE(-1, child);
   if (child == 0)
   {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      {
         std::perror("cannot become nobody");
         std::_Exit(2);
      }
      checks();
      std::fflush(stdout);
      std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
   }
   int status = 0;
   ASSERT_EQ(child, ::waitpid(child, &status, 0));
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the checks failed as user 65534 (their failures are printed above), status " << status;
}

} // namespace velorin::core::testing

#endif
