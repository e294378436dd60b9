// FailureHook.hpp: the seam through which the test build makes a stand-in fail, so
// that the library's failure branches run for real, answers a stand-in's question in
// place of the system, and sees what the stand-in clipboard holds. Programs never
// install a hook; the tests' hook library does (platform/TestHooks.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velorin::platform {

// Answers for the named stand-in whether its call fails now, with the last error set.
using FailureHook = bool (*)(const char* function);

void installFailureHook(FailureHook hook);

// Called by the stand-ins on entry: true (with the last error set) when the installed
// hook fails this call; false while none is installed.
bool consumeArmedFailure(const char* function);

// Answers for the named setting ("TokenElevationType", "WindowsVersion",
// "AccountHomeFolder") the value a test put in place of what the system says.
using SettingHook = bool (*)(const char* setting, std::string* value);

void installSettingHook(SettingHook hook);

// True with *value set when a test has set the setting; false while no hook is
// installed, and the stand-in then answers from the system.
bool settingFromTest(const char* setting, std::string* value);

// Told the formats the clipboard holds, in the order they were set, after each change.
using ClipboardHook = void (*)(const std::vector<std::uint32_t>& formats);

void installClipboardHook(ClipboardHook hook);

void reportClipboardFormats(const std::vector<std::uint32_t>& formats);

// The variable by which a test makes the process stand in a job that refuses to take
// it in a job of its own. A variable, so that the restarted copy inherits it; a child
// that breaks away from the job loses it.
constexpr const char* kRefusingJobVariable = "VELORIN_PLATFORM_REFUSING_JOB";

} // namespace velorin::platform
