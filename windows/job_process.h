// A program run with everything it starts in a job object of its own. It is made suspended,
// put into the job, and only then let go, so that nothing it starts runs outside the job; none
// of it may break away. The job ends them all when the object goes, and when antena ends
// however it ends (the system closes the job with the process).
#pragma once

#include <optional>
#include <string>

namespace antena {

class JobProcess {
  public:
    struct Start {
        std::wstring application; // a full path: never looked up
        std::wstring commandLine;
        std::wstring directory;
        // Its standard handles, inheritable; it inherits these and no other.
        void* input;
        void* output;
        void* error;
        // The processor time all of it may use, seconds (none: 0); past it the system ends
        // them all, the program's exit code then ERROR_NOT_ENOUGH_QUOTA.
        double processorSeconds = 0;
    };

    JobProcess() = default;
    ~JobProcess();
    JobProcess(const JobProcess&) = delete;
    JobProcess& operator=(const JobProcess&) = delete;

    // 0, or the Win32 error that kept it from running (then nothing of it runs).
    unsigned long start(const Start& start);

    enum class Outcome { exited, woken, timeLimit };
    // Until the program exits, `wake` is set, or `milliseconds` have passed.
    Outcome wait(unsigned long long milliseconds, void* wake);

    // Ends every process left in the job (the program too, if it still runs) and returns once
    // they are gone, their files closed.
    void endAll();

    // The program's exit code, once it has exited.
    unsigned long exitCode() const;

    // The processor time the job's processes have had, seconds, where the system says.
    std::optional<double> processorSeconds() const;

  private:
    void* job_ = nullptr;
    void* process_ = nullptr;
};

} // namespace antena
