#include "windows/job_process.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <windows.h>

namespace antena {

namespace {

// How long the processes of an ended job may take to be gone.
constexpr DWORD goneWithin = 5000;

// The list of attributes that limits what the new process inherits to its three handles.
class InheritedHandles {
  public:
    explicit InheritedHandles(const JobProcess::Start& start)
        : handles_{start.input, start.output, start.error} {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            error_ = GetLastError();
            return;
        }
        list_ = list;
        // One entry per handle: a handle twice in the list is refused.
        std::sort(handles_.begin(), handles_.end());
        handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            error_ = GetLastError();
    }
    ~InheritedHandles() {
        if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    DWORD error() const { return error_; }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    DWORD error_ = 0;
};

// The processes in the job now (as many as a list of `room` holds, the list made larger while
// the job has more).
std::vector<DWORD> processesOf(HANDLE job) {
    for (DWORD room = 64;; room *= 4) {
        std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                          room * sizeof(ULONG_PTR));
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
        const bool all = QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                                   static_cast<DWORD>(buffer.size()), nullptr);
        if (!all && GetLastError() != ERROR_MORE_DATA) return {};
        if (!all && room < 65536) continue;
        std::vector<DWORD> ids;
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
            ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
        return ids;
    }
}

// The processes of the job that have not ended yet.
DWORD activeProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr))
        return 0;
    return accounting.ActiveProcesses;
}

} // namespace

JobProcess::~JobProcess() {
    endAll();
    if (process_ != nullptr) CloseHandle(process_);
    if (job_ != nullptr) CloseHandle(job_);
}

unsigned long JobProcess::start(const Start& start) {
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_ == nullptr) return GetLastError();
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Ended with the job's last handle; a crash ends its process without a dialogue that
    // would wait for somebody to answer it.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (start.processorSeconds > 0) {
        // In units of 100 ns; the job's whole user time, all its processes together.
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_TIME;
        limits.BasicLimitInformation.PerJobUserTimeLimit.QuadPart =
            static_cast<LONGLONG>(std::ceil(std::min(start.processorSeconds, 1e9) * 1e7));
    }
    if (!SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return GetLastError();

    InheritedHandles inherited(start);
    if (inherited.error() != 0) return inherited.error();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = start.input;
    startup.StartupInfo.hStdOutput = start.output;
    startup.StartupInfo.hStdError = start.error;
    startup.lpAttributeList = inherited.list();
    std::wstring commandLine = start.commandLine; // CreateProcessW may write into it
    PROCESS_INFORMATION process{};
    // No console at all: nothing of it reaches the user's console, and none is made for it
    // (a hidden one would cost a console host process per run).
    if (!CreateProcessW(start.application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        start.directory.c_str(), &startup.StartupInfo, &process))
        return GetLastError();
    if (!AssignProcessToJobObject(job_, process.hProcess)) {
        const DWORD error = GetLastError();
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, goneWithin);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return error;
    }
    process_ = process.hProcess;
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return 0;
}

JobProcess::Outcome JobProcess::wait(unsigned long long milliseconds, void* wake) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    HANDLE handles[2] = {process_, wake};
    const DWORD count = wake != nullptr ? 2 : 1;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return Outcome::timeLimit;
        // INFINITE is one more than the longest wait.
        const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
        const DWORD woke = WaitForMultipleObjects(count, handles, FALSE, step);
        if (woke == WAIT_OBJECT_0) return Outcome::exited;
        if (woke == WAIT_OBJECT_0 + 1) return Outcome::woken;
        if (woke == WAIT_FAILED) return Outcome::timeLimit;
    }
}

void JobProcess::endAll() {
    if (job_ == nullptr) return;
    const ULONGLONG deadline = GetTickCount64() + goneWithin;
    // What was being made as the job ended may still have joined it: again until none is
    // active.
    while (activeProcesses(job_) > 0 && GetTickCount64() < deadline) {
        TerminateJobObject(job_, 1);
        std::vector<HANDLE> left;
        for (const DWORD id : processesOf(job_))
            if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id)) left.push_back(h);
        if (left.empty()) Sleep(10); // counted, not yet listed: a moment
        for (std::size_t at = 0; at < left.size(); at += MAXIMUM_WAIT_OBJECTS) {
            const ULONGLONG now = GetTickCount64();
            const DWORD n =
                static_cast<DWORD>(std::min<std::size_t>(MAXIMUM_WAIT_OBJECTS, left.size() - at));
            WaitForMultipleObjects(n, left.data() + at, TRUE,
                                   now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        }
        for (HANDLE h : left) CloseHandle(h);
    }
}

std::optional<double> JobProcess::processorSeconds() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (job_ == nullptr || !QueryInformationJobObject(job_, JobObjectBasicAccountingInformation,
                                                      &accounting, sizeof accounting, nullptr))
        return std::nullopt;
    return static_cast<double>(accounting.TotalUserTime.QuadPart +
                               accounting.TotalKernelTime.QuadPart) /
           1e7;
}

unsigned long JobProcess::exitCode() const {
    DWORD code = 0;
    if (process_ == nullptr || !GetExitCodeProcess(process_, &code)) return 1;
    return code;
}

} // namespace antena
