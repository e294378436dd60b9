// LastError.hpp: the calling thread's last Windows error as an Error.
//
// The system services report a failed Windows call with the number the call left,
// read at once, before anything else can change it.
#pragma once

#include <platform/Win32Api.hpp>
#include <shared_core/Error.hpp>

namespace velorin::core::system {

inline Error lastError(const ErrorLocation& location)
{
   return systemError(static_cast<int>(::GetLastError()), location);
}

} // namespace velorin::core::system
