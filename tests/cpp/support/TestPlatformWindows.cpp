// TestPlatformWindows.cpp: what the tests need of Windows.
#include "TestPlatform.hpp"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>

#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <aclapi.h>
#include <psapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <gtest/gtest.h>

namespace velorin::core::testing {
namespace {

std::wstring wideFromUtf8(const std::string& text)
{
   // UTF-8 never needs more UTF-16 units than it has bytes, so text.size() units are enough, and
   // the resize trims to the count written. An empty input gives 0 and an empty result.
   std::wstring wide(text.size(), L'\0');
   const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                          static_cast<int>(wide.size()));
   wide.resize(static_cast<std::size_t>(size));
   return wide;
}

std::string utf8FromWide(const std::wstring& text)
{
   // One UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair two units for four
   // bytes, so three bytes a unit always suffice.
   std::string utf8(text.size() * 3, '\0');
   const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, nullptr);
   utf8.resize(static_cast<std::size_t>(size));
   return utf8;
}

// The environment block's UTF-16 units kept as they are, in the bytes of a string.
std::string unitsOf(const std::wstring& text)
{
   // Each wchar_t becomes its two bytes, so names and values compare unit by unit, case and all.
   return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::wstring textOf(const std::string& units)
{
   // This undoes unitsOf: every two bytes become one unit again.
   return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size() / sizeof(wchar_t));
}

// Both copies are set because the C runtime's getenv and the process block read by
// GetEnvironmentStringsW are kept apart. A null value deletes from the process block.
void putVariable(const std::wstring& name, const wchar_t* value)
{
   ::_wputenv_s(name.c_str(), value == nullptr ? L"" : value);
   ::SetEnvironmentVariableW(name.c_str(), value);
}

// An entry's access list: whether it is protected from the folder's inheritable rules,
// and the SIDs, as text, of its allowing entries. Empty when it cannot be read or there
// is none, which would let everyone in.
struct AccessList
{
   // Set when SE_DACL_PROTECTED is on, that is when the entry takes no rules from its folder.
   bool isProtected = false;
   // SIDs of access-allowed entries only; deny entries and other types are left out.
   std::vector<std::wstring> allowed;
};

std::optional<AccessList> accessListOf(const std::wstring& path)
{
   PACL entries = nullptr;
   PSECURITY_DESCRIPTOR descriptor = nullptr;
   if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &entries,
                               nullptr, &descriptor) != ERROR_SUCCESS)
      return std::nullopt;
   std::optional<AccessList> list;
   SECURITY_DESCRIPTOR_CONTROL control = 0;
   DWORD revision = 0;
   if (entries != nullptr)
   {
      // A list is made only when a DACL exists, so a null DACL gives nullopt, like an unreadable
      // one.
      list.emplace();
      list->isProtected =
         ::GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
   }
   for (DWORD i = 0; entries != nullptr && i < entries->AceCount; ++i)
   {
      void* entry = nullptr;
      LPWSTR sid = nullptr;
      // Entries that cannot be read or converted are skipped. ConvertSidToStringSidW allocates the
      // text, which LocalFree releases after the copy.
      if (::GetAce(entries, i, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
          ::ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &sid))
      {
         list->allowed.push_back(sid);
         ::LocalFree(sid);
      }
   }
   ::LocalFree(descriptor);
   // entries pointed into descriptor, and it is no longer used once that is freed.
   return list;
}

std::wstring currentUserSid()
{
   HANDLE token = nullptr;
   if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
      return std::wstring();
   // 256 bytes hold a TOKEN_USER with its SID. Any failure gives an empty string.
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

// A command line that Windows' rules split back into the same arguments: each argument
// quoted, a run of backslashes doubled before a quote, and the quote escaped.
std::wstring commandLineOf(const std::string& program, const std::vector<std::string>& arguments)
{
   std::wstring line;
   std::vector<std::string> all = {program};
   all.insert(all.end(), arguments.begin(), arguments.end());
   for (const std::string& argument : all)
   {
      if (!line.empty())
         line += L' ';
      line += L'"';
      std::size_t backslashes = 0;
      for (const wchar_t c : wideFromUtf8(argument))
      {
         if (c == L'\\')
         {
            ++backslashes;
            continue;
         }
         // At a quote, the backslashes before it are doubled and one more escapes the quote: a\"b
         // becomes a\\\"b. Backslashes before other characters stay single, so C:\dir is kept.
         line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
         backslashes = 0;
         line += c;
      }
      line.append(backslashes * 2, L'\\');
      line += L'"';
   }
   return line;
}

} // namespace

// Windows reports a folder's changes to a read that waits for them, some time after they
// happened under Wine: a file of the watch's own, made after the writes, marks where
// the report of everything before it is complete.
struct FileWrites::Watch
{
   // A handle on the folder itself, opened for overlapped reads of its changes.
   HANDLE folder = INVALID_HANDLE_VALUE;
   // Its hEvent is the manual-reset event made in the constructor, signalled when a read
   // completes.
   OVERLAPPED overlapped = {};
   // 64 KiB in DWORDs keeps the FILE_NOTIFY_INFORMATION records aligned as the API needs.
   DWORD buffer[16384];
   // Kept to build the path of each mark file.
   std::wstring folderName;
   std::wstring name;
   // Numbers each take()'s mark, so every call makes a fresh name: first file-writes-mark-1.
   int marks = 0;

   // The event is reset before each read is issued, so take()'s wait sees only this read's
   // completion. FALSE watches the folder but not its subfolders, and FILE_NOTIFY_CHANGE_FILE_NAME
   // reports files made, removed and renamed.
   bool read()
   {
      ::ResetEvent(overlapped.hEvent);
      return ::ReadDirectoryChangesW(folder, buffer, sizeof(buffer), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                     &overlapped, nullptr) != FALSE;
   }
};

// Inherits its rights from its folder again, as it did when it was made.
void allowAllAccess(const std::string& path)
{
   // An ACL sized for its header holds no entries. With UNPROTECTED set, the folder's inheritable
   // entries flow back in and no explicit ones remain. The calls' results are not checked.
   ACL empty;
   ::InitializeAcl(&empty, sizeof(empty), ACL_REVISION);
   std::wstring wide = wideFromUtf8(path);
   ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, &empty, nullptr);
}

bool canTellThreadsAsleep()
{
   // Windows' thread states are not read here, so the answer is always no.
   return false;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
   // The command line is kept mutable because CreateProcessW may write into its buffer.
   std::wstring commandLine = commandLineOf(program, arguments);
   STARTUPINFOW startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   // With the program named as the application, there is no search of PATH, so program must be a
   // path. Handles are not inherited.
   if (!::CreateProcessW(wideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, &startup, &process))
   {
      ADD_FAILURE() << program << " cannot be started: error " << ::GetLastError();
      return;
   }
   ::CloseHandle(process.hThread);
   // The thread handle is closed at once; the process handle stays for waiting, killing and
   // closeHandle.
   handle_ = reinterpret_cast<std::uintptr_t>(process.hProcess);
   id_ = process.dwProcessId;
}

void ChildProcess::closeHandle()
{
   if (started())
      ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool ChildProcess::endsWithin(std::chrono::milliseconds limit) const
{
   // A process handle is signalled once the process ends. A reaped child answers without waiting.
   return reaped_ ||
          ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

void ChildProcess::kill()
{
   // Exit code 1 is the mark wasKilled looks for.
   if (started() && !reaped_)
      ::TerminateProcess(reinterpret_cast<HANDLE>(handle_), 1);
}

int ChildProcess::wait()
{
   DWORD code = 0;
   // Waits without limit, then reads the exit code. Only when both succeed is the child marked
   // reaped and the code kept.
   if (started() && !reaped_ && ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), INFINITE) == WAIT_OBJECT_0 &&
       ::GetExitCodeProcess(reinterpret_cast<HANDLE>(handle_), &code))
   {
      reaped_ = true;
      status_ = static_cast<int>(code);
   }
   return reaped_ ? status_ : -1;
}

bool ChildProcess::wasKilled() const
{
   // Only the exit code tells, so a child that exits with 1 on its own also counts as killed.
   return reaped_ && status_ == 1;
}

bool ChildrenReapedBySystem::available()
{
   // There is no SIGCHLD on Windows, so the constructor and destructor do nothing.
   return false;
}

ChildrenReapedBySystem::ChildrenReapedBySystem() {}

ChildrenReapedBySystem::~ChildrenReapedBySystem() = default;

// cmd.exe /c strips the first and the last quote of a line that starts with one, and
// expands %errorlevel% before the line runs: the line is quoted whole, and "call"
// expands the code once the command has run.
void closeDescriptor(int fd)
{
   ::_close(fd);
}

// A protected list that lets in the user and SYSTEM alone.
std::string closeToOthers(const std::string& path)
{
   const std::wstring text = L"D:P(A;;FA;;;" + currentUserSid() + L")(A;;FA;;;SY)";
   PSECURITY_DESCRIPTOR descriptor = nullptr;
   // The conversion allocates the descriptor, which LocalFree releases whether setting succeeds or
   // not.
   if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
      return "no access list can be made for the user";
   BOOL present = FALSE;
   BOOL defaulted = FALSE;
   PACL entries = nullptr;
   std::wstring name = wideFromUtf8(path);
   // entries points into descriptor and is used before that is freed. PROTECTED keeps the folder's
   // inheritable entries out, so only the two listed remain.
   const bool set = ::GetSecurityDescriptorDacl(descriptor, &present, &entries, &defaulted) &&
                    ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, entries, nullptr) == ERROR_SUCCESS;
   ::LocalFree(descriptor);
   return set ? std::string() : "the access list of " + path + " cannot be set";
}

std::string commandWithStatus(const std::string& command)
{
   // "dir" becomes "dir & call echo status=%^errorlevel%", quoted whole.
   return "\"" + command + " & call echo status=%^errorlevel%\"";
}

std::uint32_t currentProcessId()
{
   return ::GetCurrentProcessId();
}

long currentThreadId()
{
   return static_cast<long>(::GetCurrentThreadId());
}

// A protected, empty access control list grants nothing to anyone. Wine keeps the
// list and enforces none of it.
std::string denyAllAccess(const std::string& path)
{
   if (runningUnderWine())
      return "Wine differs from Windows here: it keeps a file's access control list without enforcing it";
   // An ACL sized for its header alone has room for no entries, so none can grant anything.
   ACL empty;
   ::InitializeAcl(&empty, sizeof(empty), ACL_REVISION);
   std::wstring wide = wideFromUtf8(path);
   const DWORD error = ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                               nullptr, nullptr, &empty, nullptr);
   if (error != ERROR_SUCCESS)
      return "the rights on " + path + " cannot be taken away: error " + std::to_string(error);
   return std::string();
}

bool DescriptorsTaken::available()
{
   // Windows has no per-process descriptor limit to lower, so this is never available.
   return false;
}

DescriptorsTaken::DescriptorsTaken() {}

DescriptorsTaken::~DescriptorsTaken() = default;

std::string documentsFolder()
{
   wchar_t buffer[MAX_PATH];
   // CSIDL_PERSONAL gives the user's documents folder as it is now. Failure gives an empty string,
   // and backslashes become '/'.
   if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buffer)))
      return std::string();
   std::string text = utf8FromWide(buffer);
   std::replace(text.begin(), text.end(), '\\', '/');
   return text;
}

bool entryPresent(const std::string& path)
{
   // INVALID_FILE_ATTRIBUTES comes for a missing entry and for one that cannot be examined.
   return ::GetFileAttributesW(wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Entries that start with '=' are the current folders of the drives, not variables.
EnvironmentBlock EnvironmentBlock::current()
{
   EnvironmentBlock block;
   wchar_t* strings = ::GetEnvironmentStringsW();
   // The block is a run of null-terminated strings ending with an empty one.
   for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1)
   {
      const std::wstring text = entry;
      // The search starts at 1 so a leading '=' is not taken as the separator: "Path=C:\a" gives
      // Path and C:\a.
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
   // Removals come before settings. A saved Path and a current PATH are different keys here, so
   // the current one is removed and then the saved one set again.
   for (const auto& variable : current().variables_)
      if (variables_.count(variable.first) == 0)
         putVariable(textOf(variable.first), nullptr);
   for (const auto& variable : variables_)
      putVariable(textOf(variable.first), textOf(variable.second).c_str());
}

bool filesHaveModes()
{
   return false;
}

bool FileSizeLimit::available()
{
   // Windows has no per-process file size limit, so this is never available.
   return false;
}

FileSizeLimit::FileSizeLimit(std::uint64_t /*limit*/) {}

FileSizeLimit::~FileSizeLimit() = default;

FileWrites::FileWrites(const std::string& folder, const std::string& name) : watch_(std::make_unique<Watch>())
{
   watch_->folderName = wideFromUtf8(folder);
   watch_->name = wideFromUtf8(name);
   // A manual-reset event that starts unsignalled; read() resets it before each request.
   watch_->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
   // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, and OVERLAPPED lets reads complete in
   // the background. The sharing flags let others make, delete and rename files inside.
   watch_->folder = ::CreateFileW(watch_->folderName.c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
   // The first read is issued at once, so changes from now on are reported.
   if (watch_->folder == INVALID_HANDLE_VALUE || !watch_->read())
      ADD_FAILURE() << "the folder " << folder << " cannot be watched: error " << ::GetLastError();
}

FileWrites::~FileWrites()
{
   if (watch_->folder != INVALID_HANDLE_VALUE)
   {
      ::CancelIo(watch_->folder);
      // CancelIo stops the pending read, and waiting on its result makes sure the system no longer
      // writes into buffer before Watch is freed.
      DWORD ignored = 0;
      ::GetOverlappedResult(watch_->folder, &watch_->overlapped, &ignored, TRUE);
      ::CloseHandle(watch_->folder);
   }
   ::CloseHandle(watch_->overlapped.hEvent);
}

int FileWrites::take()
{
   // A fresh name for each call, so a mark is never mistaken for an earlier one.
   const std::wstring mark = L"file-writes-mark-" + std::to_wstring(++watch_->marks);
   const std::wstring markPath = watch_->folderName + L"\\" + mark;
   ::CloseHandle(::CreateFileW(markPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
   int writes = 0;
   bool marked = false;
   // Each batch is waited for up to ten seconds, and the loop stops as soon as the mark is seen.
   while (!marked && ::WaitForSingleObject(watch_->overlapped.hEvent, 10000) == WAIT_OBJECT_0)
   {
      DWORD size = 0;
      if (!::GetOverlappedResult(watch_->folder, &watch_->overlapped, &size, FALSE))
         break;
      // A size of 0 means the changes overflowed the buffer, and this batch holds no records.
      for (DWORD at = 0; size > 0;)
      {
         const auto* change =
            reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(reinterpret_cast<const char*>(watch_->buffer) + at);
         // FileNameLength counts bytes, and the name has no terminating null, so the length is
         // divided down to units.
         const std::wstring changed(change->FileName, change->FileNameLength / sizeof(wchar_t));
         const bool made = change->Action == FILE_ACTION_ADDED || change->Action == FILE_ACTION_RENAMED_NEW_NAME;
         if (made && changed == watch_->name)
            ++writes;
         if (made && changed == mark)
            marked = true;
         // NextEntryOffset 0 marks the last record of the batch.
         if (change->NextEntryOffset == 0)
            break;
         at += change->NextEntryOffset;
      }
      // The next read is issued before waiting again; if it cannot be, the loop stops.
      if (!watch_->read())
         break;
   }
   ::DeleteFileW(markPath.c_str());
   // Without the mark, the count may leave out changes not yet reported.
   if (!marked)
      ADD_FAILURE() << "the folder's changes were not reported";
   return writes;
}

std::string fullDevice()
{
   // Windows has no device that always reports a full disk, so the answer is empty.
   return std::string();
}

std::string giveToUnprivilegedUser(const std::string& /*path*/, unsigned int /*mode*/)
{
   return "owners and permission bits are Linux's; Windows keeps access lists";
}

std::size_t heapBytesInUse()
{
   PROCESS_MEMORY_COUNTERS_EX counters{};
   ::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters));
   // PrivateUsage counts the whole process's committed private memory, not only its heap.
   return counters.PrivateUsage;
}

bool heldFilesRefuseOthers()
{
   // On Windows a handle's sharing mode can make other opens of the same file fail.
   return true;
}

bool isSymbolicLink(const std::string& path)
{
   const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(path).c_str());
   // Any reparse point counts, junctions and mount points included.
   return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isThreadAsleep(long /*threadId*/)
{
   return false;
}

std::size_t longestVariableValue()
{
   return 32766;
}

std::string makeFifo(const std::string& /*path*/)
{
   return "Windows has no FIFOs in its file system";
}

bool makePipe(int ends[2])
{
   // A 4096-byte pipe in binary mode, so no line ends are translated.
   return ::_pipe(ends, 4096, _O_BINARY) == 0;
}

// After this, "\n" written to standard output stays one byte instead of becoming "\r\n".
void makeStandardOutputBinary()
{
   ::_setmode(::_fileno(stdout), _O_BINARY);
}

// Windows grants the right to make links only to some accounts; Wine says it made the
// link and makes none, which the attributes show.
std::size_t mallocBlockSize(void* block)
{
   // _msize gives the size of a block from this runtime's malloc.
   return ::_msize(block);
}

std::string makeSymbolicLink(const std::string& target, const std::string& link)
{
   const boost::filesystem::path linkPath = boost::filesystem::path(wideFromUtf8(link));
   boost::filesystem::path targetPath = boost::filesystem::path(wideFromUtf8(target));
   // A relative target is resolved against the link's folder only to choose the folder flag; the
   // link keeps the target as written.
   const boost::filesystem::path resolved = targetPath.is_absolute() ? targetPath : linkPath.parent_path() / targetPath;
   // The stored target uses backslashes.
   targetPath.make_preferred();
   const DWORD flags = (boost::filesystem::is_directory(resolved) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                       SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
   if (!::CreateSymbolicLinkW(linkPath.wstring().c_str(), targetPath.wstring().c_str(), flags))
      return "Windows made no symbolic link (error " + std::to_string(::GetLastError()) +
             "): it grants them only to accounts with the right to make them, or in developer mode";
   // The attributes show whether a link was really made. Both removals are tried because either a
   // folder or a file may stand there.
   if (!isSymbolicLink(link))
   {
      ::RemoveDirectoryW(linkPath.wstring().c_str());
      ::DeleteFileW(linkPath.wstring().c_str());
      return "Wine differs from Windows here: CreateSymbolicLinkW reports success and makes no link";
   }
   return std::string();
}

// Wine marks the mount point as a reparse point it cannot read, so the attributes tell.
std::string memoryFolder()
{
   const DWORD attributes = ::GetFileAttributesW(L"Z:\\dev\\shm");
   const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
   // The folder is offered only under Wine.
   return runningUnderWine() && folder ? "Z:/dev/shm" : std::string();
}

bool namesAreBytes()
{
   return false;
}

int nativeBadDescriptorError()
{
   return ERROR_INVALID_HANDLE;
}

// Each drive of a Windows machine may be another volume, but none is known to be one.
// Under Wine, Linux's memory file system is there too, on the drive of Linux's root.
std::string nullDevice()
{
   // NUL is Windows' device that discards writes.
   return "NUL";
}

int openForWriting(const std::string& path)
{
   // Binary mode, and _S_IWRITE keeps the read-only attribute off a file it creates.
   return ::_wopen(wideFromUtf8(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Everyone, the Users group and Authenticated Users stand for people other than the
// user. Wine keeps a file's list as its Unix mode, which holds no protection.
std::string othersWhoMayReach(const std::string& path)
{
   const std::optional<AccessList> list = accessListOf(wideFromUtf8(path));
   // Without a list there is nothing to stop anyone.
   if (!list)
      return "everyone: " + path + " has no access list, or it cannot be read";
   for (const wchar_t* others : {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"})
   {
      if (std::count(list->allowed.begin(), list->allowed.end(), others) != 0)
         return "the accounts of " + utf8FromWide(others);
   }
   // A list that never names the user lets them in only through groups, if at all.
   if (std::count(list->allowed.begin(), list->allowed.end(), currentUserSid()) == 0)
      return "not even the user";
   // Under Wine an unprotected list is accepted, since it keeps no protection.
   if (!list->isProtected && !runningUnderWine())
      return "whomever the folder's rules let in: the list is not protected";
   return std::string();
}

std::string otherWritableVolume()
{
   // Under Wine, the memory folder lies on another volume; elsewhere the answer is empty.
   return memoryFolder();
}

// From the kernel's record of the process, which the tool-help listing under test
// does not read.
Ownership ownershipOf(const std::string& /*path*/)
{
   // Windows has no owner ids or mode bits of this kind, so a default Ownership comes back.
   return Ownership();
}

std::uint32_t parentProcessId()
{
   // The fields follow the layout of the record that class 0 of NtQueryInformationProcess fills
   // in.
   struct BasicInformation
   {
      LONG exitStatus;
      PVOID pebBaseAddress;
      ULONG_PTR affinityMask;
      LONG basePriority;
      ULONG_PTR uniqueProcessId;
      ULONG_PTR inheritedFromUniqueProcessId;
   } information = {};
   using Query = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
   const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
   // A missing function or a nonzero status gives 0.
   if (query == nullptr || query(::GetCurrentProcess(), 0, &information, sizeof(information), nullptr) != 0)
      return 0;
   return static_cast<std::uint32_t>(information.inheritedFromUniqueProcessId);
}

char pathListSeparator()
{
   return ';';
}

boost::filesystem::path pathOf(const std::string& utf8)
{
   return boost::filesystem::path(wideFromUtf8(utf8));
}

bool processEndsWithin(std::uint32_t id, std::chrono::milliseconds limit)
{
   // An id that opens no process, because it is gone or access is refused, counts as ended.
   const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
   if (process == nullptr)
      return true;
   const bool ended = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
   ::CloseHandle(process);
   return ended;
}

std::string quotedForShell(const std::string& text)
{
   // The text is wrapped in double quotes only: a b becomes "a b".
   return "\"" + text + "\"";
}

// Always a pipe: Windows has no pseudo-terminal to give a program.
RedirectedStderr::RedirectedStderr(bool /*terminal*/) : saved_(::_dup(2))
{
   int ends[2] = {-1, -1};
   // A 64 KiB pipe in binary mode, so the bytes read back are those written.
   if (::_pipe(ends, 1 << 16, _O_BINARY) != 0)
   {
      ADD_FAILURE() << "standard error cannot be pointed at a pipe";
      return;
   }
   reader_ = ends[0];
   // Buffered text goes to the old standard error first. After _dup2, descriptor 2 holds the
   // writing end, so its own copy is closed.
   std::cerr.flush();
   ::_dup2(ends[1], 2);
   ::_close(ends[1]);
}

RedirectedStderr::~RedirectedStderr()
{
   std::cerr.flush();
   ::_dup2(saved_, 2);
   ::_close(saved_);
   // reader_ is closed only when the pipe was made.
   if (reader_ >= 0)
      ::_close(reader_);
}

bool RedirectedStderr::systemHasTerminals()
{
   return false;
}

std::string RedirectedStderr::take()
{
   // The flush puts std::cerr's buffer into the pipe. PeekNamedPipe tells how many bytes wait, so
   // _read is never called on an empty pipe and never blocks.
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

bool RedirectedStderr::terminalsAvailable()
{
   return false;
}

bool returnsPromptly(const std::string& /*fifo*/, const std::function<void()>& call)
{
   // Windows has no FIFOs to block on, so the call runs on this thread and counts as prompt.
   call();
   return true;
}

// No one is above permissions on Windows the way root is on Linux.
void runAsUnprivilegedUser(const std::string& /*folder*/, const std::function<void()>& checks)
{
   // The checks run as the current user, in this process.
   checks();
}

std::string runningProgramPath()
{
   wchar_t running[4096];
   // The null module names the program itself. The path is cut at 4096 units, and backslashes
   // become '/'.
   const DWORD size = ::GetModuleFileNameW(nullptr, running, 4096);
   std::string text = utf8FromWide(std::wstring(running, size));
   std::replace(text.begin(), text.end(), '\\', '/');
   return text;
}

bool runningUnderWine()
{
   // Only Wine's ntdll exports its version.
   static const bool underWine = [] {
      const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
      return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
   }();
   return underWine;
}

// The shell's folders of local application data, made when missing.
SettingsFolders settingsFoldersBelow(const std::string& /*root*/)
{
   const auto folder = [](int id) {
      wchar_t buffer[MAX_PATH];
      // CSIDL_FLAG_CREATE makes the folder when it is missing. Failure gives an empty string.
      if (FAILED(::SHGetFolderPathW(nullptr, id | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
         return std::string();
      std::string text = utf8FromWide(buffer);
      std::replace(text.begin(), text.end(), '\\', '/');
      return text;
   };
   // root is not used: the user's and the machine's folders are the shell's own.
   return SettingsFolders{folder(CSIDL_LOCAL_APPDATA), folder(CSIDL_COMMON_APPDATA)};
}

bool settingsFoldersMovable()
{
   return false;
}

// The C runtime keeps a copy of its own: the process's block is read.
std::string shellLine(const std::string& command)
{
   // echo a becomes "echo a".
   return "\"" + command + "\"";
}

std::wstring shortPathOf(const std::wstring& path)
{
   wchar_t shortPath[MAX_PATH];
   const DWORD length = ::GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
   // 0 means failure, and a length of MAX_PATH or more the size needed. A short path equal to the
   // long one means there is no separate short name, so empty comes back.
   if (length == 0 || length >= MAX_PATH || std::wstring(shortPath, length) == path)
      return std::wstring();
   return std::wstring(shortPath, length);
}

StandardStreamsRedirected::StandardStreamsRedirected(int target) : savedOut_(::_dup(1)), savedErr_(::_dup(2))
{
   // Buffered output goes to the old destinations before both descriptors are pointed at target,
   // which stays the caller's.
   std::fflush(stdout);
   std::fflush(stderr);
   ::_dup2(target, 1);
   ::_dup2(target, 2);
}

StandardStreamsRedirected::~StandardStreamsRedirected()
{
   // Output written in scope is flushed to target before the saved descriptors come back and are
   // closed.
   std::fflush(stdout);
   std::fflush(stderr);
   ::_dup2(savedOut_, 1);
   ::_dup2(savedErr_, 2);
   ::_close(savedOut_);
   ::_close(savedErr_);
}

std::optional<std::string> storedVariable(const std::string& name)
{
   std::optional<std::string> value;
   const std::wstring wideName = wideFromUtf8(name);
   wchar_t* block = ::GetEnvironmentStringsW();
   for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1)
   {
      const std::wstring text = entry;
      // The name must be followed by '=' and matches in any case, so path finds Path=C:\x. A later
      // match replaces an earlier one.
      if (text.size() > wideName.size() && text[wideName.size()] == L'=' &&
          ::_wcsnicmp(text.c_str(), wideName.c_str(), wideName.size()) == 0)
         value = utf8FromWide(text.substr(wideName.size() + 1));
   }
   ::FreeEnvironmentStringsW(block);
   return value;
}

// Wine asks the Unix resolver, and so the hosts file too.
bool systemResolvesLocalhost()
{
   WSADATA data;
   // getaddrinfo needs Winsock started, and every successful start is paired with WSACleanup.
   if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
      return false;
   addrinfo* found = nullptr;
   const bool resolves = ::getaddrinfo("localhost", nullptr, nullptr, &found) == 0;
   if (found != nullptr)
      ::freeaddrinfo(found);
   ::WSACleanup();
   return resolves;
}

// A process started without a console gets one of its own for the test.
Terminal::Terminal()
{
   // AllocConsole fails when the process already has a console; allocated_ records whether the
   // destructor must free the one made here.
   allocated_ = ::AllocConsole() != 0;
   // CONOUT$ opens the screen buffer of whichever console the process now has.
   const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
   if (console != INVALID_HANDLE_VALUE)
      fd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(console), _O_WRONLY);
   if (fd_ >= 0)
      return;
   whyNot_ = runningUnderWine() ? "Wine differs from Windows here: it gives a program started without a terminal no "
                                  "console, and AllocConsole makes none"
                                : "the process has no console and can make none";
}

Terminal::~Terminal()
{
   if (fd_ >= 0)
      ::_close(fd_);
   if (allocated_)
      ::FreeConsole();
}

// Reads through other handles meet the lock and fail with 33.
UnreadableFile::UnreadableFile(const std::string& folder)
{
   if (runningUnderWine())
   {
      whyNot_ = "Wine differs from Windows here: ReadFile does not heed the byte-range locks of other handles";
      return;
   }
   const std::string path = folder + "/unreadable.txt";
   // The file is written with a few bytes before being opened again for the lock.
   boost::filesystem::ofstream(pathOf(path), std::ios::binary) << "locked";
   const HANDLE file = ::CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
   OVERLAPPED whole = {};
   // An exclusive lock from offset 0 over the largest length possible, failing at once instead of
   // waiting.
   if (file == INVALID_HANDLE_VALUE ||
       !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
   {
      whyNot_ = "the file cannot be locked: error " + std::to_string(::GetLastError());
      if (file != INVALID_HANDLE_VALUE)
         ::CloseHandle(file);
      return;
   }
   // The handle stays open, and so the lock stays held until the destructor closes it.
   lock_ = reinterpret_cast<std::uintptr_t>(file);
   path_ = path;
}

UnreadableFile::~UnreadableFile()
{
   if (lock_ != 0)
      ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
}

// Windows' ids are multiples of four, handed out from the bottom up.
std::uint32_t unusedProcessId()
{
   return 0x7FFFFFFC;
}

bool variableNamesMatchInAnyCase()
{
   // Windows treats Path and PATH as one variable.
   return true;
}

bool workingDirectoryRemovable()
{
   // Windows refuses to remove a folder that a process is working in.
   return false;
}

std::string workingDrive()
{
   wchar_t folder[MAX_PATH];
   const DWORD size = ::GetCurrentDirectoryW(MAX_PATH, folder);
   // The first two units of "C:\work" give "C:".
   return size >= 2 ? utf8FromWide(std::wstring(folder, 2)) : std::string();
}

} // namespace velorin::core::testing

int setenv(const char* name, const char* value, int /*overwrite*/)
{
   // Overwrite is ignored, so an existing variable is always replaced. Both the runtime's copy and
   // the process block are set, and the result is taken from the process block alone.
   const std::wstring wideName = velorin::core::testing::wideFromUtf8(name);
   const std::wstring wideValue = velorin::core::testing::wideFromUtf8(value);
   ::_wputenv_s(wideName.c_str(), wideValue.c_str());
   return ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str()) ? 0 : -1;
}

int unsetenv(const char* name)
{
   const std::wstring wideName = velorin::core::testing::wideFromUtf8(name);
   ::_wputenv_s(wideName.c_str(), L"");
   // Deleting a variable that does not exist counts as success.
   return ::SetEnvironmentVariableW(wideName.c_str(), nullptr) || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? 0 : -1;
}
