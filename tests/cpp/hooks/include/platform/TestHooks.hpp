// TestHooks.hpp: lets tests make a platform call fail, so that the library's
// failure branches run for real, see which platform calls were made, and set what the
// stand-ins answer in place of the system. Only the tests link it; the installed
// library carries none of it.
//
//   velorin::platform::failNext("MultiByteToWideChar", ERROR_INVALID_PARAMETER);
//   // the next MultiByteToWideChar call, on any thread, fails with that last error
//
// All of it acts on the platform layer's Linux stand-ins. On Windows the layer is the
// system itself: nothing fails or is recorded there, and the setters return false.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Skips a test that needs the stand-ins (an armed failure, a recorded call, a setting
// of the stand-ins), saying what it needs of them.
#define SKIP_WITHOUT_STAND_INS(need)                                                     \
   if (!::velorin::platform::standInsPresent())                                         \
   GTEST_SKIP() << "needs the Linux stand-ins, where Windows answers for itself: " << (need)

namespace velorin::platform {

// Whether the platform layer's stand-ins answer in place of the system (off Windows).
bool standInsPresent();

// Lends the stand-ins the hooks below; the shared test main does it before any test.
void installTestHooks();

// The next call of the named function fails and sets the given last error.
void failNext(const std::string& function, std::uint32_t errorCode);

// As failNext, for the call that follows the given number of calls that succeed.
void failNextAfter(const std::string& function, unsigned int succeedingCalls, std::uint32_t errorCode);

// The next call of the named function runs the thrower, whose exception leaves the
// call: a way to raise an exception at a known point inside a library call.
void throwFromNext(const std::string& function, std::function<void()> thrower);

// Forgets every failure that has been armed and not yet consumed.
void clearFailures();

// Records the names of the platform calls made from now on, on every thread, until
// the records are taken; taking them also stops the recording.
void startRecordingCalls();
std::vector<std::string> takeRecordedCalls();

// The elevation type every token reports from now on; 0 reads it from the account
// again.
bool setTokenElevationType(int elevationType);

// The Windows version reported from now on (10.0 with no service pack by default).
bool setReportedWindowsVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t servicePackMajor);

// The folder taken as the account's home, in place of the password database's; empty
// text restores the database's.
bool setAccountHomeFolder(const std::string& folder);

// Whether the process stands in a job that refuses to take it in a job of its own.
// Its children inherit it through a variable, which a test's ScopedEnvironment puts
// back; a child that breaks away from the job loses it.
bool setJobRefusesNesting(bool refuses);

// The formats the stand-in clipboard holds, in the order they were set.
std::vector<std::uint32_t> clipboardFormats();

// What is still armed or recording, one description each, and clears it all, so that
// nothing a test leaves behind fails a later test's calls.
std::vector<std::string> takeLeftoverHooks();

} // namespace velorin::platform
