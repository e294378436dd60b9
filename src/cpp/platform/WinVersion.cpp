// WinVersion.cpp: the version test against a reported Windows version.
#include <platform/win32/WinVersion.hpp>

#include <array>
#include <cstdio>
#include <string>

#include "FailureHook.hpp"

namespace {

struct Version
{
   DWORD major = 10;
   DWORD minor = 0;
   DWORD servicePackMajor = 0;
};

// Windows 10, unless a test reports another version ("major.minor.service-pack").
Version reportedVersion()
{
   // Starts as 10.0 with service pack 0; a test setting overrides only the parts it supplies,
   // since sscanf stops at the first mismatch, so "6.1" gives 6.1.0.
   Version version;
   std::string text;
   if (velorin::platform::settingFromTest("WindowsVersion", &text))
      std::sscanf(text.c_str(), "%u.%u.%u", &version.major, &version.minor, &version.servicePackMajor);
   return version;
}

// The type bits from the most to the least significant part of a version.
constexpr std::array<DWORD, 5> kOrder = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR,
                                         VER_SERVICEPACKMINOR, VER_BUILDNUMBER};

int bitIndex(DWORD typeBit)
{
   int index = 0;
   // Counts right shifts until only the top set bit is left, so a single-bit value 0x4 gives 2.
   while ((typeBit >> index) != 1)
      ++index;
   return index;
}

BYTE conditionOf(ULONGLONG mask, DWORD typeBit)
{
   // Each version part owns a 3-bit condition field at three times its bit index; index 2 reads
   // mask bits 6 to 8.
   return static_cast<BYTE>((mask >> (3 * bitIndex(typeBit))) & 0x7);
}

} // namespace

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW versionInformation, DWORD typeMask, DWORDLONG conditionMask)
{
   // An armed test failure answers FALSE before any argument check.
   if (velorin::platform::consumeArmedFailure("VerifyVersionInfoW"))
      return FALSE;
   if (versionInformation == nullptr || versionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW) ||
       typeMask == 0)
   {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
   }

   const Version version = reportedVersion();
   const auto reported = [&](DWORD typeBit) -> DWORD {
      switch (typeBit)
      {
         case VER_MAJORVERSION: return version.major;
         case VER_MINORVERSION: return version.minor;
         case VER_SERVICEPACKMAJOR: return version.servicePackMajor;
         // The build number is fixed, and the service pack minor reads as 0.
         case VER_BUILDNUMBER: return 19045;
         default: return 0;
      }
   };
   const auto requested = [&](DWORD typeBit) -> DWORD {
      switch (typeBit)
      {
         case VER_MAJORVERSION: return versionInformation->dwMajorVersion;
         case VER_MINORVERSION: return versionInformation->dwMinorVersion;
         case VER_SERVICEPACKMAJOR: return versionInformation->wServicePackMajor;
         case VER_SERVICEPACKMINOR: return versionInformation->wServicePackMinor;
         default: return versionInformation->dwBuildNumber;
      }
   };

   // The condition is the first nonzero one among the selected parts, most significant first, and
   // the first part that differs decides the order. For example, a reported 10.0 against a
   // requested 6.1 gives order 1, so VER_GREATER_EQUAL is met.
   BYTE condition = 0;
   int order = 0; // <0, 0, >0: the reported version against the requested one
   for (DWORD typeBit : kOrder)
   {
      if ((typeMask & typeBit) == 0)
         continue;
      if (condition == 0)
         condition = conditionOf(conditionMask, typeBit);
      if (order == 0 && reported(typeBit) != requested(typeBit))
         order = reported(typeBit) < requested(typeBit) ? -1 : 1;
   }

   bool met = false;
   switch (condition)
   {
      case VER_EQUAL: met = order == 0; break;
      case VER_GREATER: met = order > 0; break;
      case VER_GREATER_EQUAL: met = order >= 0; break;
      case VER_LESS: met = order < 0; break;
      case VER_LESS_EQUAL: met = order <= 0; break;
      // A zero condition, meaning no selected part had one set, is rejected like any unknown
      // value.
      default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
   }
   if (!met)
      SetLastError(ERROR_OLD_WIN_VERSION);
   return met ? TRUE : FALSE;
}

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition)
{
   for (DWORD typeBit : kOrder)
      if ((typeMask & typeBit) != 0)
         conditionMask |= static_cast<ULONGLONG>(condition & 0x7) << (3 * bitIndex(typeBit));
   return conditionMask;
}
