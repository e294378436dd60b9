// System.cpp: the parts of the system services that need no Windows call: the
// shortened identifier and the logging callbacks.
#include <core/system/System.hpp>

#include <core/Checksum.hpp>
#include <shared_core/Logger.hpp>

namespace velorin::core::system {

std::string generateShortenedUuid()
{
   const std::string uuid = newUuidText(false);
   return uuid.empty() ? uuid : checksum::crc32Hex(uuid);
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

struct SignalBlocker::Impl
{
};

SignalBlocker::SignalBlocker() : pImpl_(new Impl())
{
}

SignalBlocker::~SignalBlocker() = default;

} // namespace velorin::core::system
