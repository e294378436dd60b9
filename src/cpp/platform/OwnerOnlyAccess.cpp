// OwnerOnlyAccess.cpp: folders and files closed to everyone but their owner.
#include <platform/Win32Api.hpp>

#include <memory>
#include <string>

#ifdef _WIN32
#include <vector>

#include <aclapi.h>
#include <sddl.h>
#else
#include <cerrno>

#include <sys/stat.h>
#endif

namespace velorin::platform {

#ifdef _WIN32

namespace {

// Deleter for memory that must be released with LocalFree, such as the SID text and the security
// descriptor below, so a unique_ptr frees it on every return path.
struct LocalFreer
{
   void operator()(void* memory) const { ::LocalFree(memory); }
};

// The current user's SID in SDDL text; empty, with the last error, when it is unknown.
std::wstring currentUserSid()
{
   HANDLE token = nullptr;
   if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
      return std::wstring();
   // The first query only learns the size: with no buffer it fails but sets size. A size still 0
   // means the token could not be read, and known stays false.
   DWORD size = 0;
   ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
   std::vector<BYTE> user(size);
   const BOOL known = size != 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
   // Keeps the second query's error so that closing the token cannot overwrite it before the
   // caller reads it.
   const DWORD error = ::GetLastError();
   ::CloseHandle(token);
   ::SetLastError(error);
   LPWSTR text = nullptr;
   if (!known || !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
      return std::wstring();
   // Frees the system's copy once it has been copied into the returned string.
   const std::unique_ptr<wchar_t, LocalFreer> owned(text);
   return std::wstring(text);
}

// Full access for the user, SYSTEM and the Administrators, and for no one else;
// inherited by what a folder holds when inheritable.
DWORD ownerOnlyDescriptor(bool inheritable, std::unique_ptr<void, LocalFreer>& descriptor)
{
   const std::wstring user = currentUserSid();
   if (user.empty())
      return ::GetLastError();
   // Builds a protected DACL with one allow-full-access entry per trustee. For example,
   // non-inheritable gives D:P(A;;FA;;;<sid>)(A;;FA;;;SY)(A;;FA;;;BA), and OICI adds object and
   // container inheritance to each entry.
   const std::wstring inheritance = inheritable ? L"OICI" : L"";
   std::wstring text = L"D:P";
   for (const std::wstring& trustee : {user, std::wstring(L"SY"), std::wstring(L"BA")})
      text += L"(A;" + inheritance + L";FA;;;" + trustee + L")";
   PSECURITY_DESCRIPTOR made = nullptr;
   if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &made, nullptr))
      return ::GetLastError();
   descriptor.reset(made);
   return ERROR_SUCCESS;
}

} // namespace

DWORD createOwnerOnlyFolder(const std::wstring& path)
{
   std::unique_ptr<void, LocalFreer> descriptor;
   const DWORD error = ownerOnlyDescriptor(true, descriptor);
   if (error != ERROR_SUCCESS)
      return error;
   // The folder gets the descriptor as it is created. The handle-inheritance flag is FALSE.
   SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
   return ::CreateDirectoryW(win32EntryText(path).c_str(), &attributes) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD restrictToOwner(const std::wstring& path)
{
   std::unique_ptr<void, LocalFreer> descriptor;
   const DWORD error = ownerOnlyDescriptor(false, descriptor);
   if (error != ERROR_SUCCESS)
      return error;
   BOOL present = FALSE;
   BOOL defaulted = FALSE;
   PACL list = nullptr;
   // Only the DACL of the freshly built descriptor is applied. PROTECTED keeps the parent's
   // inheritable entries from being merged back in.
   if (!::GetSecurityDescriptorDacl(descriptor.get(), &present, &list, &defaulted))
      return ::GetLastError();
   std::wstring text = win32EntryText(path);
   return ::SetNamedSecurityInfoW(&text[0], SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  list, nullptr);
}

#else

DWORD createOwnerOnlyFolder(const std::wstring& path)
{
   const std::string native = boostPathOfEntry(path).native();
   // Mode 0700 gives read, write and search to the owner only. The umask can only remove bits from
   // it.
   if (::mkdir(native.c_str(), S_IRWXU) == 0)
      return ERROR_SUCCESS;
   // An existing entry gets the folder-create mapping. Any other errno is mapped with the path at
   // hand.
   return errno == EEXIST ? win32ErrorFromNativeForCreateDirectory(errno) : win32ErrorFromNativeForPath(errno, native);
}

DWORD restrictToOwner(const std::wstring& path)
{
   const std::string native = boostPathOfEntry(path).native();
   // Mode 0600 gives read and write to the owner only and clears every execute bit.
   if (::chmod(native.c_str(), S_IRUSR | S_IWUSR) == 0)
      return ERROR_SUCCESS;
   return win32ErrorFromNativeForPath(errno, native);
}

#endif

} // namespace velorin::platform
