// FailureHook.cpp: the stand-ins' questions to a test build.
#include "FailureHook.hpp"

#include <atomic>

namespace velorin::platform {
namespace {

std::atomic<FailureHook> s_hook{nullptr};
std::atomic<SettingHook> s_settingHook{nullptr};
std::atomic<ClipboardHook> s_clipboardHook{nullptr};

} // namespace

// Loads the hook once, so the null check and the call use the same function even if another thread
// installs a new one in between.
bool consumeArmedFailure(const char* function)
{
   const FailureHook hook = s_hook.load(std::memory_order_acquire);
   return hook != nullptr && hook(function);
}

void installClipboardHook(ClipboardHook hook)
{
   s_clipboardHook.store(hook, std::memory_order_release);
}

void installFailureHook(FailureHook hook)
{
   s_hook.store(hook, std::memory_order_release);
}

void installSettingHook(SettingHook hook)
{
   s_settingHook.store(hook, std::memory_order_release);
}

void reportClipboardFormats(const std::vector<std::uint32_t>& formats)
{
   const ClipboardHook hook = s_clipboardHook.load(std::memory_order_acquire);
   if (hook != nullptr)
      hook(formats);
}

bool settingFromTest(const char* setting, std::string* value)
{
   const SettingHook hook = s_settingHook.load(std::memory_order_acquire);
   return hook != nullptr && hook(setting, value);
}

} // namespace velorin::platform
