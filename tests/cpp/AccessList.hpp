// AccessList.hpp: a file's access list on Windows, for tests of whom the library lets
// in: the accounts it allows, and whether the folder's rules can widen it.
#pragma once

#ifdef _WIN32

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace velorin::core::testing {

struct AccessList
{
   bool read = false;        // GetNamedSecurityInfoW answered
   bool present = false;     // no list at all would let everyone in
   bool isProtected = false; // the folder's inheritable rules do not reach it
   std::vector<std::wstring> allowed; // the SIDs of the allowing entries, as text

   bool allows(const std::wstring& sid) const { return std::count(allowed.begin(), allowed.end(), sid) != 0; }
};

inline AccessList accessListOf(const std::wstring& path)
{
   AccessList list;
   PACL entries = nullptr;
   PSECURITY_DESCRIPTOR descriptor = nullptr;
   if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &entries,
                               nullptr, &descriptor) != ERROR_SUCCESS)
      return list;
   list.read = true;
   list.present = entries != nullptr;
   SECURITY_DESCRIPTOR_CONTROL control = 0;
   DWORD revision = 0;
   list.isProtected = ::GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
   for (DWORD i = 0; entries != nullptr && i < entries->AceCount; ++i)
   {
      void* entry = nullptr;
      LPWSTR sid = nullptr;
      if (::GetAce(entries, i, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
          ::ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &sid))
      {
         list.allowed.push_back(sid);
         ::LocalFree(sid);
      }
   }
   ::LocalFree(descriptor);
   return list;
}

// Everyone, the Users group and Authenticated Users: the accounts that stand for people
// other than the user.
inline std::vector<std::wstring> othersSids()
{
   return {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"};
}

inline std::wstring currentUserSid()
{
   HANDLE token = nullptr;
   if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
      return std::wstring();
   std::vector<BYTE> user(256);
   DWORD size = 0;
   const BOOL known = ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
   ::CloseHandle(token);
   LPWSTR sid = nullptr;
   if (!known || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
      return std::wstring();
   const std::wstring text(sid);
   ::LocalFree(sid);
   return text;
}

// Gives the file a list of its own that lets in the user and SYSTEM only.
inline bool setUserOnlyAccessList(const std::wstring& path)
{
   const std::wstring text = L"D:P(A;;FA;;;" + currentUserSid() + L")(A;;FA;;;SY)";
   PSECURITY_DESCRIPTOR descriptor = nullptr;
   if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
      return false;
   BOOL present = FALSE;
   BOOL defaulted = FALSE;
   PACL entries = nullptr;
   std::wstring name = path;
   const bool set = ::GetSecurityDescriptorDacl(descriptor, &present, &entries, &defaulted) &&
                    ::SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, entries, nullptr) == ERROR_SUCCESS;
   ::LocalFree(descriptor);
   return set;
}

} // namespace velorin::core::testing

#endif
