// TestPlatformWindows.cpp: what the tests need of Windows.
#include "TestPlatform.hpp"

#include <algorithm>
#include <cwchar>
#include <iostream>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace velorin::core::testing {
namespace {

std::wstring wideFromUtf8(const std::string& text)
{
   std::wstring wide(text.size(), L'\0');
   const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                          static_cast<int>(wide.size()));
   wide.resize(static_cast<std::size_t>(size));
   return wide;
}

// The environment block's UTF-16 units kept as they are, in the bytes of a string.
std::string unitsOf(const std::wstring& text)
{
   return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::wstring textOf(const std::string& units)
{
   return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size() / sizeof(wchar_t));
}

void putVariable(const std::wstring& name, const wchar_t* value)
{
   ::_wputenv_s(name.c_str(), value == nullptr ? L"" : value);
   ::SetEnvironmentVariableW(name.c_str(), value);
}

} // namespace

bool runningUnderWine()
{
   // Only Wine's ntdll exports its version.
   static const bool underWine = [] {
      const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
      return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
   }();
   return underWine;
}

// Entries that start with '=' are the current folders of the drives, not variables.
EnvironmentBlock EnvironmentBlock::current()
{
   EnvironmentBlock block;
   wchar_t* strings = ::GetEnvironmentStringsW();
   for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1)
   {
      const std::wstring text = entry;
      const auto equals = text.find(L'=', 1);
      if (text[0] != L'=' && equals != std::wstring::npos)
         block.variables_.emplace(unitsOf(text.substr(0, equals)), unitsOf(text.substr(equals + 1)));
   }
   ::FreeEnvironmentStringsW(strings);
   return block;
}

// An empty value removes the variable from the C runtime's copy, so the process
// environment is set afterwards, where a variable may be empty.
void EnvironmentBlock::restore() const
{
   for (const auto& variable : current().variables_)
      if (variables_.count(variable.first) == 0)
         putVariable(textOf(variable.first), nullptr);
   for (const auto& variable : variables_)
      putVariable(textOf(variable.first), textOf(variable.second).c_str());
}

bool RedirectedStderr::terminalsAvailable()
{
   return false;
}

// Always a pipe: Windows has no pseudo-terminal to give a program.
RedirectedStderr::RedirectedStderr(bool /*terminal*/) : saved_(::_dup(2))
{
   int ends[2] = {-1, -1};
   if (::_pipe(ends, 1 << 16, _O_BINARY) != 0)
   {
      ADD_FAILURE() << "standard error cannot be pointed at a pipe";
      return;
   }
   reader_ = ends[0];
   std::cerr.flush();
   ::_dup2(ends[1], 2);
   ::_close(ends[1]);
}

RedirectedStderr::~RedirectedStderr()
{
   std::cerr.flush();
   ::_dup2(saved_, 2);
   ::_close(saved_);
   if (reader_ >= 0)
      ::_close(reader_);
}

std::string RedirectedStderr::take()
{
   std::cerr.flush();
   std::string text;
   if (reader_ < 0)
      return text;
   char buffer[4096];
   const HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(reader_));
   DWORD available = 0;
   while (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0)
   {
      const int count = ::_read(reader_, buffer, std::min<unsigned>(available, sizeof(buffer)));
      if (count <= 0)
         break;
      text.append(buffer, static_cast<std::size_t>(count));
   }
   return text;
}

bool FileSizeLimit::available()
{
   return false;
}

FileSizeLimit::FileSizeLimit(std::uint64_t /*limit*/) {}

FileSizeLimit::~FileSizeLimit() = default;

bool DescriptorsTaken::available()
{
   return false;
}

DescriptorsTaken::DescriptorsTaken() {}

DescriptorsTaken::~DescriptorsTaken() = default;

long currentThreadId()
{
   return static_cast<long>(::GetCurrentThreadId());
}

bool canTellThreadsAsleep()
{
   return false;
}

bool isThreadAsleep(long /*threadId*/)
{
   return false;
}

bool entryPresent(const std::string& path)
{
   return ::GetFileAttributesW(wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isSymbolicLink(const std::string& path)
{
   const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(path).c_str());
   return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// No one is above permissions on Windows the way root is on Linux.
void runAsUnprivilegedUser(const std::string& /*folder*/, const std::function<void()>& checks)
{
   checks();
}

bool makeFifo(const std::string& /*path*/)
{
   return false;
}

bool returnsPromptly(const std::string& /*fifo*/, const std::function<void()>& call)
{
   call();
   return true;
}

bool moveSettingsFolders(const std::string& /*root*/)
{
   return false;
}

} // namespace velorin::core::testing

int setenv(const char* name, const char* value, int /*overwrite*/)
{
   const std::wstring wideName = velorin::core::testing::wideFromUtf8(name);
   const std::wstring wideValue = velorin::core::testing::wideFromUtf8(value);
   ::_wputenv_s(wideName.c_str(), wideValue.c_str());
   return ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str()) ? 0 : -1;
}

int unsetenv(const char* name)
{
   const std::wstring wideName = velorin::core::testing::wideFromUtf8(name);
   ::_wputenv_s(wideName.c_str(), L"");
   return ::SetEnvironmentVariableW(wideName.c_str(), nullptr) || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? 0 : -1;
}
