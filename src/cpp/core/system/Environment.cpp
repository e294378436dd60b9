// Environment.cpp: the running process's environment through the Windows calls.
#include <core/system/Environment.hpp>

#include <vector>

#include <platform/Win32Api.hpp>
#include <shared_core/Logger.hpp>
#include <shared_core/UserHomePath.hpp>
#include <shared_core/system/Win32StringUtils.hpp>

namespace velorin::core::system {

// Appends to the list, after what it already holds, one pair per entry of the process's
// environment block that parseEnvironmentEntry accepts; entries are read as UTF-16 and converted
// to UTF-8.
void environment(EnvironmentList* pEnvironment)
{
   LPWCH block = ::GetEnvironmentStringsW();
   // With no block, the failure is logged and the list is left as it was.
   if (block == nullptr)
   {
      log::logError(systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION), ERROR_LOCATION);
      return;
   }

   // The block is a run of NUL-terminated entries ended by an empty one, so the loop stops at the
   // second NUL in a row.
   for (const wchar_t* entry = block; *entry != L'\0';)
   {
      const std::wstring text(entry);
      std::pair<std::string, std::string> variable;
      if (parseEnvironmentEntry(string_utils::wideToUtf8(text), &variable))
         pEnvironment->push_back(variable);
      // Steps past the entry's text and its own NUL to the start of the next entry.
      entry += text.size() + 1;
   }

   // The block is released only after every entry has been copied out; a failure to release it is
   // logged, not returned.
   if (!::FreeEnvironmentStringsW(block))
      log::logError(systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION), ERROR_LOCATION);
}

Error expandEnvironmentVariables(std::string value, std::string* pResult)
{
   // An empty value gives an empty result without calling the system.
   if (value.empty())
   {
      pResult->clear();
      return Success();
   }

   // The wide call, so that names and values keep every character; sizes are UTF-16 units.
   const std::wstring wideValue = string_utils::utf8ToWide(value, std::string());
   // With no buffer, the call returns the size needed in characters, the closing NUL included.
   const DWORD size = ::ExpandEnvironmentStringsW(wideValue.c_str(), nullptr, 0);
   if (size == 0)
      return systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION);

   std::vector<wchar_t> buffer(size, L'\0');
   const DWORD written = ::ExpandEnvironmentStringsW(wideValue.c_str(), buffer.data(), size);
   if (written == 0)
      return systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION);
   // A count above the buffer's size is the size a second call would now need.
   if (written > size)
      return systemError(ERROR_MORE_DATA, ERROR_LOCATION); // the environment grew meanwhile

   *pResult = string_utils::wideToUtf8(std::wstring(buffer.data()));
   return Success();
}

std::string getenv(const std::string& name)
{
   return detail::getenvWide(name);
}

void setenv(const std::string& name, const std::string& value)
{
   // The change reaches only this process's environment and the processes it starts later.
   const std::wstring wideName = string_utils::utf8ToWide(name, std::string());
   const std::wstring wideValue = string_utils::utf8ToWide(value, std::string());
   ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

void unsetenv(const std::string& name)
{
   // A null value removes the variable from the process's environment.
   const std::wstring wideName = string_utils::utf8ToWide(name, std::string());
   ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

} // namespace velorin::core::system
