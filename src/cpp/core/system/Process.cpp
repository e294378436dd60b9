// Process.cpp: the processes of the machine, the running program's descendants,
// ending processes, capturing a command's output, and the job object that takes the
// program's children down with it.
//
// A listing is a snapshot of a machine whose processes come and go, and Windows reuses
// their ids: the walks below stay bounded whatever the parent links make of it.
#include <core/system/System.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/make_shared.hpp>

#include <core/system/Environment.hpp>
#include <core/system/Win32System.hpp>
#include <platform/Win32Api.hpp>
#include <shared_core/Logger.hpp>
#include <shared_core/SafeConvert.hpp>

#include "LastError.hpp"

namespace velorin::core::system {
namespace {

// The guard that a restarted program finds set, so that it never restarts again.
constexpr const char* kRestartGuard = "_VELORIN_LEVEL";

Error initJobObject(bool* pDetachFromJob)
{
   *pDetachFromJob = false;
   HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
   if (job == nullptr)
      return lastError(ERROR_LOCATION);

   // The handle stays open for the life of the process: closing it at exit is what
   // ends the processes in the job.
   JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
   limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
   ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

   if (::AssignProcessToJobObject(job, ::GetCurrentProcess()))
      return Success();

   const DWORD error = ::GetLastError();
   if (error == ERROR_ACCESS_DENIED && getenv(kRestartGuard).empty())
   {
      setenv(kRestartGuard, "1");
      *pDetachFromJob = true;
   }
   return systemError(static_cast<int>(error), ERROR_LOCATION);
}

// A process descends once; the visited ids end cycles that reused ids make. The
// running process is walked through but not listed.
void collectDescendants(const boost::shared_ptr<ProcessTreeNode>& node,
                        std::uint32_t self,
                        std::vector<ProcessInfo>* pOutput,
                        int depth,
                        std::unordered_set<std::uint32_t>* pVisited)
{
   constexpr int kMaxDepth = 100;
   for (const boost::shared_ptr<ProcessTreeNode>& child : node->children)
   {
      if (depth >= kMaxDepth || !pVisited->insert(child->data->pid).second)
         continue;
      if (child->data->pid != self)
         pOutput->push_back(*child->data);
      collectDescendants(child, self, pOutput, depth + 1, pVisited);
   }
}

} // namespace

void attachToJobObject()
{
   bool detach = false;
   ignoreError(initJobObject(&detach)); // a process the job cannot take runs on outside it
   if (!detach)
      return;

   // The wide calls carry every character of the arguments; CreateProcessW may write
   // into the command line it is given, so it gets a copy of its own.
   STARTUPINFOW startup = {};
   startup.cb = sizeof(startup);
   PROCESS_INFORMATION process = {};
   std::wstring commandLine = ::GetCommandLineW();
   const DWORD flags = ::GetPriorityClass(::GetCurrentProcess()) | CREATE_BREAKAWAY_FROM_JOB;
   if (!::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup,
                         &process))
      return;

   ::AllowSetForegroundWindow(process.dwProcessId);
   ::WaitForSingleObject(process.hProcess, INFINITE);
   DWORD exitCode = 0;
   if (!::GetExitCodeProcess(process.hProcess, &exitCode))
      exitCode = ::GetLastError();
   ::CloseHandle(process.hProcess);
   ::CloseHandle(process.hThread);
   ::ExitProcess(exitCode);
}

Error captureCommand(const std::string& command, std::string* pOutput)
{
   std::FILE* pipe = ::_popen(command.c_str(), "r");
   if (pipe == nullptr)
      return systemError(errno, ERROR_LOCATION); // the C runtime's own number, as it stands

   char buffer[1024];
   while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
      pOutput->append(buffer);

   Error error;
   if (std::ferror(pipe))
      error = systemError(ERROR_ACCESS_DENIED, ERROR_LOCATION);
   if (::_pclose(pipe) == -1)
   {
      const int closeError = errno;
      if (error)
         log::logError(error, ERROR_LOCATION);
      error = systemError(closeError, ERROR_LOCATION);
   }
   return error;
}

void createProcessTree(const std::vector<ProcessInfo>& processes, ProcessTreeMap* pTree)
{
   for (const ProcessInfo& process : processes)
   {
      if (pTree->count(process.pid) != 0)
         continue;
      auto node = boost::make_shared<ProcessTreeNode>();
      node->data = boost::make_shared<ProcessInfo>(process);
      pTree->emplace(process.pid, node);
   }
   for (const auto& entry : *pTree)
   {
      const auto parent = pTree->find(entry.second->data->ppid);
      if (parent != pTree->end())
         parent->second->children.push_back(entry.second);
   }
}

std::string currentProcessIdText()
{
   return safe_convert::numberToString(getCurrentProcessId(), true);
}

Error getChildProcesses(std::vector<ProcessInfo>* pOutput)
{
   if (pOutput == nullptr)
      return systemError(22, ERROR_LOCATION);

   std::vector<ProcessInfo> processes;
   const Error error = getProcesses(&processes);
   if (error)
      return error;

   ProcessTreeMap tree;
   createProcessTree(processes, &tree);
   const auto self = tree.find(getCurrentProcessId());
   if (self != tree.end())
      getProcessDescendants(self->second, pOutput, 0);

   // Parent links can form cycles (the idle process is its own parent), and nodes in a
   // cycle would keep each other alive after the map is gone.
   for (auto& entry : tree)
      entry.second->children.clear();
   return Success();
}

std::uint32_t getCurrentProcessId()
{
   return ::GetCurrentProcessId();
}

void getProcessDescendants(const boost::shared_ptr<ProcessTreeNode>& node,
                           std::vector<ProcessInfo>* pOutput,
                           int depth)
{
   std::unordered_set<std::uint32_t> visited = {node->data->pid};
   collectDescendants(node, getCurrentProcessId(), pOutput, depth, &visited);
}

Error getProcesses(std::vector<ProcessInfo>* pInfo)
{
   HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
   if (snapshot == INVALID_HANDLE_VALUE)
      return lastError(ERROR_LOCATION);
   CloseHandleOnExitScope closeSnapshot(&snapshot, ERROR_LOCATION);

   PROCESSENTRY32 entry = {};
   entry.dwSize = sizeof(entry);
   for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
   {
      ProcessInfo info;
      info.pid = entry.th32ProcessID;
      info.ppid = entry.th32ParentProcessID;
      pInfo->push_back(info);
   }
   return Success();
}

std::vector<SubprocInfo> getSubprocesses(unsigned long pid)
{
   std::vector<SubprocInfo> children;
   HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
   CloseHandleOnExitScope closeSnapshot(&snapshot, ERROR_LOCATION);
   if (snapshot == INVALID_HANDLE_VALUE)
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return children;
   }

   PROCESSENTRY32 entry = {};
   entry.dwSize = sizeof(entry);
   if (!::Process32First(snapshot, &entry))
   {
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      return children;
   }
   do
   {
      if (entry.th32ParentProcessID == pid)
         children.push_back(SubprocInfo{entry.th32ProcessID, entry.szExeFile});
   } while (::Process32Next(snapshot, &entry));
   return children;
}

Error terminateChildProcesses()
{
   std::vector<ProcessInfo> descendants;
   const Error error = getChildProcesses(&descendants);
   if (error)
      return error;

   for (const ProcessInfo& process : descendants)
   {
      HANDLE handle = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, process.pid);
      if (handle == nullptr)
      {
         log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
         continue;
      }
      if (!::TerminateProcess(handle, 1))
         log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
      if (!::CloseHandle(handle))
         log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
   }
   return Success();
}

Error terminateProcess(std::uint32_t pid)
{
   HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
   if (process == nullptr)
      return lastError(ERROR_LOCATION);

   Error error;
   if (!::TerminateProcess(process, 1))
      error = lastError(ERROR_LOCATION);
   if (!::CloseHandle(process))
      log::logError(lastError(ERROR_LOCATION), ERROR_LOCATION);
   return error;
}

} // namespace velorin::core::system
