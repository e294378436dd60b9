// TestHooks.cpp: failures armed by tests, consumed by the stand-in functions, the
// record of the calls made, and the settings the stand-ins ask for.
#include <platform/TestHooks.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include <platform/Win32Api.hpp>

#include "FailureHook.hpp"

namespace velorin::platform {
namespace {

// A failure armed for one function, kept per name in s_armed, so arming the same function again
// replaces the earlier one.
struct Armed
{
   // Counted down by consumeArmed, one per call of the function that it lets succeed.
   unsigned int succeedingCalls;
   std::uint32_t errorCode;
};

// Guards s_armed, s_throwers and s_recorded, and is held for the writes to the two flags below.
std::mutex s_mutex;
std::map<std::string, Armed> s_armed;
std::map<std::string, std::function<void()>> s_throwers;
std::vector<std::string> s_recorded;
// Lets the hook skip the mutex on every call made while nothing is armed or recorded.
std::atomic<bool> s_anyArmed{false};
// Read without the mutex on the hook's fast path, so it must be atomic like s_anyArmed.
std::atomic<bool> s_recording{false};

// Guards the settings map and s_clipboardFormats, apart from s_mutex.
std::mutex s_settingsMutex;
std::vector<std::uint32_t> s_clipboardFormats;

// Never destroyed: a host's static objects may ask the stand-ins after main has returned.
std::map<std::string, std::string>& settings()
{
   static auto& settings = *new std::map<std::string, std::string>;
   return settings;
}

// Called with s_mutex held, to refresh s_anyArmed after an entry is erased.
bool anyArmed()
{
   return !s_armed.empty() || !s_throwers.empty();
}

// Under the mutex: records the call, and fails it, consuming the failure, when one is
// armed; an armed thrower is handed out to run once the mutex is released.
bool consumeArmed(const char* function, std::function<void()>* pThrower)
{
   std::lock_guard<std::mutex> lock(s_mutex);
   if (s_recording)
      s_recorded.emplace_back(function);
   // An armed thrower takes precedence: a failure armed for the same function stays armed for a
   // later call.
   const auto thrower = s_throwers.find(function);
   if (thrower != s_throwers.end())
   {
      *pThrower = std::move(thrower->second);
      s_throwers.erase(thrower);
      s_anyArmed = anyArmed();
      return false;
   }
   auto it = s_armed.find(function);
   if (it == s_armed.end())
      return false;
   // With failNextAfter("X", 2, e), the first two calls take this branch (2 to 1, 1 to 0) and
   // succeed; the third sets e and fails.
   if (it->second.succeedingCalls > 0)
   {
      --it->second.succeedingCalls;
      return false;
   }
   SetLastError(it->second.errorCode);
   s_armed.erase(it);
   // Recomputed so the hook returns to its fast path once nothing is armed.
   s_anyArmed = anyArmed();
   return true;
}

// The hook the stand-ins ask.
bool failIfArmed(const char* function)
{
   // Nothing armed and nothing recorded: the call proceeds without taking the mutex.
   if (!s_anyArmed.load(std::memory_order_acquire) && !s_recording.load(std::memory_order_acquire))
      return false;

   std::function<void()> thrower;
   const bool failed = consumeArmed(function, &thrower);
   // Runs after consumeArmed has released the mutex, so a thrower that calls a hooked function or
   // arms another does not deadlock on the non-recursive mutex.
   if (thrower)
      thrower();
   return failed;
}

bool settingOfTest(const char* setting, std::string* value)
{
   std::lock_guard<std::mutex> lock(s_settingsMutex);
   const auto it = settings().find(setting);
   if (it == settings().end())
      return false;
   *value = it->second;
   return true;
}

void keepClipboardFormats(const std::vector<std::uint32_t>& formats)
{
   std::lock_guard<std::mutex> lock(s_settingsMutex);
   s_clipboardFormats = formats;
}

// Sets the stand-ins' setting, or removes it for the empty value.
bool setSetting(const std::string& setting, const std::string& value)
{
   // On Windows nothing is stored and the setter reports false.
   if (!standInsPresent())
      return false;
   std::lock_guard<std::mutex> lock(s_settingsMutex);
   if (value.empty())
      settings().erase(setting);
   else
      settings()[setting] = value;
   return true;
}

} // namespace

// Leaves any recording running; only armed failures and throwers go.
void clearFailures()
{
   std::lock_guard<std::mutex> lock(s_mutex);
   s_armed.clear();
   s_throwers.clear();
   s_anyArmed = false;
}

void failNext(const std::string& function, std::uint32_t errorCode)
{
   failNextAfter(function, 0, errorCode);
}

void failNextAfter(const std::string& function, unsigned int succeedingCalls, std::uint32_t errorCode)
{
   std::lock_guard<std::mutex> lock(s_mutex);
   // Raises the flag so the next hooked call leaves the fast path.
   s_armed[function] = Armed{succeedingCalls, errorCode};
   s_anyArmed = true;
}

std::vector<std::uint32_t> clipboardFormats()
{
   std::lock_guard<std::mutex> lock(s_settingsMutex);
   return s_clipboardFormats;
}

// The shared main calls it before RUN_ALL_TESTS, so every test's platform calls pass through these
// hooks.
void installTestHooks()
{
   installFailureHook(&failIfArmed);
   installSettingHook(&settingOfTest);
   installClipboardHook(&keepClipboardFormats);
}

bool setAccountHomeFolder(const std::string& folder)
{
   return setSetting("AccountHomeFolder", folder);
}

bool setJobRefusesNesting(bool refuses)
{
   // Children inherit the variable; a null value removes it, so false clears it.
   const std::string name = kRefusingJobVariable;
   return standInsPresent() &&
          SetEnvironmentVariableW(std::wstring(name.begin(), name.end()).c_str(), refuses ? L"1" : nullptr);
}

bool setReportedWindowsVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t servicePackMajor)
{
   return setSetting("WindowsVersion", std::to_string(major) + "." + std::to_string(minor) + "." +
                                          std::to_string(servicePackMajor));
}

bool setTokenElevationType(int elevationType)
{
   // 0 becomes the empty value, which removes the setting.
   return setSetting("TokenElevationType", elevationType == 0 ? std::string() : std::to_string(elevationType));
}

bool standInsPresent()
{
#ifdef _WIN32
   return false;
#else
   return true;
#endif
}

void startRecordingCalls()
{
   std::lock_guard<std::mutex> lock(s_mutex);
   // Records from an earlier recording are dropped.
   s_recorded.clear();
   s_recording = true;
}

std::vector<std::string> takeLeftoverHooks()
{
   std::lock_guard<std::mutex> lock(s_mutex);
   std::vector<std::string> leftovers;
   // std::map iterates in name order, so CreateFileW is reported before ReadFile whatever order
   // they were armed in.
   for (const auto& [function, armed] : s_armed)
   {
      std::string description = "a failure of " + function + " with error " + std::to_string(armed.errorCode);
      if (armed.succeedingCalls > 0)
         description += " after " + std::to_string(armed.succeedingCalls) + " more succeeding calls";
      leftovers.push_back(description + " is still armed");
   }
   for (const auto& entry : s_throwers)
      leftovers.push_back("an exception from " + entry.first + " is still armed");
   if (s_recording)
      leftovers.push_back("platform calls are still being recorded (" + std::to_string(s_recorded.size()) +
                          " so far)");
   // Everything is cleared, so a leftover never fails a later test's calls.
   s_armed.clear();
   s_throwers.clear();
   s_anyArmed = false;
   s_recording = false;
   s_recorded.clear();
   return leftovers;
}

std::vector<std::string> takeRecordedCalls()
{
   std::lock_guard<std::mutex> lock(s_mutex);
   // Taking the records also stops recording; the swap leaves s_recorded empty.
   s_recording = false;
   std::vector<std::string> recorded;
   recorded.swap(s_recorded);
   return recorded;
}

void throwFromNext(const std::string& function, std::function<void()> thrower)
{
   std::lock_guard<std::mutex> lock(s_mutex);
   // Replaces any thrower already armed for that function.
   s_throwers[function] = std::move(thrower);
   s_anyArmed = true;
}

} // namespace velorin::platform
