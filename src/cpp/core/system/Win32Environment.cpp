// Win32Environment.cpp: the running process's environment through the Windows calls,
// environments held as lists for child processes, and "PATH".
//
// A list compares names without regard to case, as the process environment does, so
// that a list prepared for a child holds what the child will see.
#include <core/system/Environment.hpp>

#include <algorithm>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>

#include <platform/Win32Api.hpp>
#include <shared_core/Logger.hpp>
#include <shared_core/UserHomePath.hpp>
#include <shared_core/system/Win32StringUtils.hpp>

namespace velorin::core::system {
namespace {

// Every lookup, replacement and removal on a list below goes through this test.
bool environmentNameEquals(const std::pair<std::string, std::string>& entry, const std::string& name)
{
   return boost::algorithm::iequals(entry.first, name);
}

// An empty list gets the folder alone, with no separator. Otherwise a ';' joins the two: current
// "C:\a" and folder "C:\b" give "C:\b;C:\a" when prepending and "C:\a;C:\b" when appending. The
// folder is added even when it is already present.
std::string joinPathList(const std::string& current, const std::string& folder, bool prepend)
{
   if (current.empty())
      return folder;
   return prepend ? folder + ";" + current : current + ";" + folder;
}

} // namespace

// PATH is read from the list whatever the case of its stored name, then written back through the
// list setenv.
void addToPath(EnvironmentList* pEnvironment, const std::string& folder, bool prepend)
{
   setenv(pEnvironment, "PATH", joinPathList(getenv(*pEnvironment, "PATH"), folder, prepend));
}

void addToPath(std::string* pPath, const std::string& folder, bool prepend)
{
   *pPath = joinPathList(*pPath, folder, prepend);
}

void addToSystemPath(const FilePath& folder, bool prepend)
{
   const std::string current = getenv("PATH");
   const std::string text = folder.getAbsolutePath();
   setenv("PATH", prepend ? text + ";" + current : current + ";" + text);
}

// Changes the running process's own PATH, which processes it starts afterwards inherit.
void addToSystemPath(const std::string& folder, bool prepend)
{
   setenv("PATH", joinPathList(getenv("PATH"), folder, prepend));
}

// The running process's variables are appended after whatever the list already holds, and each
// given variable is then set over them. So a given "path" replaces the inherited "Path" entry
// instead of adding a second one.
void buildEnvironment(const EnvironmentList& variables, EnvironmentList* pEnvironment)
{
   environment(pEnvironment);
   for (const auto& variable : variables)
      setenv(pEnvironment, variable.first, variable.second);
}

std::string currentUserName()
{
   return getenv("USERNAME");
}

void environment(EnvironmentList* pEnvironment)
{
   // The block is a run of NUL-terminated "name=value" strings ended by an empty one, and it must
   // be handed back through FreeEnvironmentStringsW.
   LPWCH block = ::GetEnvironmentStringsW();
   if (block == nullptr)
   {
      log::logError(systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION), ERROR_LOCATION);
      return;
   }

   // Each step skips an entry and its terminator. The loop stops at the empty string that closes
   // the block.
   for (const wchar_t* entry = block; *entry != L'\0';)
   {
      const std::wstring text(entry);
      std::pair<std::string, std::string> variable;
      // Entries without '=' are dropped.
      if (parseEnvironmentEntry(string_utils::wideToUtf8(text), &variable))
         pEnvironment->push_back(variable);
      entry += text.size() + 1;
   }

   if (!::FreeEnvironmentStringsW(block))
      log::logError(systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION), ERROR_LOCATION);
}

Error expandEnvironmentVariables(std::string value, std::string* pResult)
{
   if (value.empty())
   {
      pResult->clear();
      return Success();
   }

   // The wide call, so that names and values keep every character; sizes are UTF-16 units.
   const std::wstring wideValue = string_utils::utf8ToWide(value, std::string());
   // A null buffer asks only for the size, which counts the terminating NUL.
   const DWORD size = ::ExpandEnvironmentStringsW(wideValue.c_str(), nullptr, 0);
   if (size == 0)
      return systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION);

   // For example, "%TEMP%" expanding to "C:\T" needs 5 units: four characters and the NUL.
   std::vector<wchar_t> buffer(size, L'\0');
   const DWORD written = ::ExpandEnvironmentStringsW(wideValue.c_str(), buffer.data(), size);
   if (written == 0)
      return systemError(static_cast<int>(::GetLastError()), ERROR_LOCATION);
   if (written > size)
      return systemError(ERROR_MORE_DATA, ERROR_LOCATION); // the environment grew meanwhile

   *pResult = string_utils::wideToUtf8(std::wstring(buffer.data()));
   return Success();
}

// The first match wins. A missing name gives an empty string, the same as a name set to empty.
std::string getenv(const EnvironmentList& environment, const std::string& name)
{
   const auto found = std::find_if(environment.begin(), environment.end(),
                                   [&](const auto& entry) { return environmentNameEquals(entry, name); });
   return found == environment.end() ? std::string() : found->second;
}

std::string getenv(const std::string& name)
{
   return detail::getenvWide(name);
}

bool parseEnvironmentEntry(std::string entry, std::pair<std::string, std::string>* pVariable)
{
   // Only the first '=' splits, so "=C:=C:\dir" gives an empty name and the value "C:=C:\dir".
   const std::size_t equals = entry.find('=');
   if (equals == std::string::npos)
      return false;
   *pVariable = std::make_pair(entry.substr(0, equals), entry.substr(equals + 1));
   return true;
}

// A match is overwritten in place, name included: setting "PATH" over a stored "Path" keeps its
// position but stores the new spelling. With no match the pair is appended.
void setenv(EnvironmentList* pEnvironment, const std::string& name, const std::string& value)
{
   const auto found = std::find_if(pEnvironment->begin(), pEnvironment->end(),
                                   [&](const auto& entry) { return environmentNameEquals(entry, name); });
   if (found == pEnvironment->end())
      pEnvironment->emplace_back(name, value);
   else
      *found = std::make_pair(name, value);
}

void setenv(const std::string& name, const std::string& value)
{
   const std::wstring wideName = string_utils::utf8ToWide(name, std::string());
   const std::wstring wideValue = string_utils::utf8ToWide(value, std::string());
   ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

// If the list has no USERPROFILE, HOME is still set, to an empty value.
void setHomeFromUserProfile(EnvironmentList* pEnvironment)
{
   setenv(pEnvironment, "HOME", getenv(*pEnvironment, "USERPROFILE"));
}

// Every matching entry is removed, duplicates included.
void unsetenv(EnvironmentList* pEnvironment, const std::string& name)
{
   pEnvironment->erase(std::remove_if(pEnvironment->begin(), pEnvironment->end(),
                                      [&](const auto& entry) { return environmentNameEquals(entry, name); }),
                       pEnvironment->end());
}

// A null value deletes the variable from the running process.
void unsetenv(const std::string& name)
{
   const std::wstring wideName = string_utils::utf8ToWide(name, std::string());
   ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

} // namespace velorin::core::system
