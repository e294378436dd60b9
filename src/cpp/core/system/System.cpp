// System.cpp: the parts of the system services that need no Windows call: lists of
// variables, "PATH" texts and the logging callbacks.
#include <core/system/Environment.hpp>
#include <core/system/System.hpp>

#include <algorithm>

#include <boost/algorithm/string/predicate.hpp>

#include <core/Checksum.hpp>
#include <shared_core/Logger.hpp>

namespace velorin::core::system {
namespace {

bool environmentNameEquals(const std::pair<std::string, std::string>& entry, const std::string& name)
{
   return boost::algorithm::iequals(entry.first, name);
}

std::string joinPathList(const std::string& current, const std::string& folder, bool prepend)
{
   if (current.empty())
      return folder;
   return prepend ? folder + ";" + current : current + ";" + folder;
}

} // namespace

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

void addToSystemPath(const std::string& folder, bool prepend)
{
   setenv("PATH", joinPathList(getenv("PATH"), folder, prepend));
}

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

std::string generateShortenedUuid()
{
   const std::string uuid = newUuidText(false);
   return uuid.empty() ? uuid : checksum::crc32Hex(uuid);
}

std::string getenv(const EnvironmentList& environment, const std::string& name)
{
   const auto found = std::find_if(environment.begin(), environment.end(),
                                   [&](const auto& entry) { return environmentNameEquals(entry, name); });
   return found == environment.end() ? std::string() : found->second;
}

void initializeLogConfigReload()
{
}

Error initializeSystemLog(const std::string& /*programIdentity*/, log::LogLevel /*logLevel*/,
                          bool /*enableConfigReload*/)
{
   return Success();
}

bool logErrorCallback(const Error& error, const ErrorLocation& location)
{
   if (!error.isExpected())
      log::logError(error, location);
   return true;
}

bool logErrorMessageCallback(const std::string& message, const ErrorLocation& location)
{
   log::logErrorMessage(message, location);
   return true;
}

bool parseEnvironmentEntry(std::string entry, std::pair<std::string, std::string>* pVariable)
{
   const std::size_t equals = entry.find('=');
   if (equals == std::string::npos)
      return false;
   *pVariable = std::make_pair(entry.substr(0, equals), entry.substr(equals + 1));
   return true;
}

void setenv(EnvironmentList* pEnvironment, const std::string& name, const std::string& value)
{
   const auto found = std::find_if(pEnvironment->begin(), pEnvironment->end(),
                                   [&](const auto& entry) { return environmentNameEquals(entry, name); });
   if (found == pEnvironment->end())
      pEnvironment->emplace_back(name, value);
   else
      *found = std::make_pair(name, value);
}

void setHomeFromUserProfile(EnvironmentList* pEnvironment)
{
   setenv(pEnvironment, "HOME", getenv(*pEnvironment, "USERPROFILE"));
}

struct SignalBlocker::Impl
{
};

SignalBlocker::SignalBlocker() : pImpl_(new Impl())
{
}

SignalBlocker::~SignalBlocker() = default;

void unsetenv(EnvironmentList* pEnvironment, const std::string& name)
{
   pEnvironment->erase(std::remove_if(pEnvironment->begin(), pEnvironment->end(),
                                      [&](const auto& entry) { return environmentNameEquals(entry, name); }),
                       pEnvironment->end());
}

} // namespace velorin::core::system
