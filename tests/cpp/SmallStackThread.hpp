// SmallStackThread.hpp: runs work on a thread with a 1 MB stack, the size a Windows
// program built with MSVC gives its threads, for checks where depth matters.
//
// A stack overflow on a worker thread may end that thread alone (under Wine the
// process then exits 0), so whether the work ran to its end is what this returns.
#pragma once

#include <cstddef>
#include <functional>

#include <boost/thread/thread.hpp>

namespace velorin::core::testing {

constexpr std::size_t kSmallStackSize = 1024 * 1024;

// True when work returned on a thread of kSmallStackSize.
inline bool runsToItsEndOnASmallStack(const std::function<void()>& work)
{
   bool finished = false;
   boost::thread::attributes attributes;
   attributes.set_stack_size(kSmallStackSize);
   boost::thread thread(attributes, [&] {
      work();
      finished = true;
   });
   thread.join();
   return finished;
}

} // namespace velorin::core::testing
