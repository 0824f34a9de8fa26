/*
 * Runs the nec2c program on a deck and returns what it computed. Each run gets a private folder:
 * the deck is written there, the program is started in a job with that folder as its current one,
 * and its output file is read back once the whole job has ended. The exit code, the time used and
 * the last line of output decide which failure is reported. A control watch can stop a run at any
 * point, and the public methods differ only in where the time limit comes from and whether the
 * output is parsed.
 */
#include "windows/nec2c_simulator.h"

#include "analysis/nec_output.h"
#include "analysis/nec_text.h"
#include "analysis/simulator_messages.h"
#include "windows/error_codes.h"
#include "windows/files.h"
#include "windows/job_process.h"
#include "windows/private_folder.h"
#include "windows/program_arguments.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <windows.h>

namespace antena {

const char* const nec2cMissingLine =
    "nec2c.exe is missing: it belongs beside antena.exe, as the zip holds them (unpack the "
    "whole zip into one folder)";

namespace {

// The simulator as its lines name it, on every host.
constexpr std::string_view programName = "nec2c";

// The files of a run, in its folder: nec2c takes names of at most 75 characters, so it is
// given these short ones, the folder being its current one.
constexpr const wchar_t* deckFile = L"deck.nec";
constexpr const wchar_t* outputFile = L"deck.out";
constexpr const wchar_t* errorFile = L"errors.txt";

// The runs' folders, as PrivateFolder names them.
constexpr std::wstring_view folderStem = L"antena-nec";

// What runs of a killed antena.exe left, once per process and folder, before the first run
// there.
void removeAbandonedOnce(const std::wstring& base) {
    // The lock is held during the sweep itself, so a second thread with the same base cannot make
    // its folder before the sweep is over. The base is noted first, so it is not swept again
    // whatever the result.
    static std::mutex mutex;
    static std::set<std::wstring> swept;
    const std::lock_guard lock(mutex);
    if (swept.insert(base).second) removeAbandonedFolders(base, folderStem);
}

// Owns one handle and closes it at the end of its scope. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, other calls as null, so both count as no handle and neither is closed.
class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

Failure failure(std::string message) {
    return Failure{std::move(message)};
}

Failure windowsFailure(const char* what, DWORD error) {
    return failure(std::string(what) + ": " + windowsErrorText(error));
}

// Handles that become the simulator's standard handles need inherit set, since JobProcess passes
// them on by inheritance; the deck's own handle does not.
HANDLE openFile(const std::wstring& path, DWORD access, DWORD disposition, bool inherit) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, inherit ? TRUE : FALSE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes at most 1 MiB at a time, which keeps the length within a DWORD, and goes on after a short
// write from where it stopped. A write of zero bytes counts as failure, or the loop would never
// end.
bool writeAll(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) return false;
        text.remove_prefix(written);
    }
    return true;
}

// A file of the run read back without trusting what stands at its name: only a plain disk
// file (never a folder, a link or a device), never more than `most` bytes. Otherwise why not,
// in the words the terminal uses, to follow "cannot read ...: ".
Result<std::string> readRunFile(const std::wstring& path, std::size_t most) {
    // Opening the reparse point itself lets a link be seen as a link instead of being followed,
    // and backup semantics lets a folder open so that it gets its own message. The checks below
    // ask the open handle, so they concern the very file that is read.
    Handle file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS,
        nullptr));
    if (!file.valid()) return failure(windowsErrorText(GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        return failure(windowsErrorText(GetLastError()));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return failure("it is a symbolic link, not a file");
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return failure("it is a directory, not a file");
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return failure("it is not a regular file");
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Tested before the reserve, so the reported size cannot cause an allocation larger than the
    // bound.
    if (size > most) return failure(tooLargeReason(most));
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    std::string block(65536, '\0');
    for (;;) {
        // One byte more than allowed tells a file that grew past the bound meanwhile.
        const std::size_t room = std::min(most - text.size() + 1, block.size());
        DWORD got = 0;
        if (!::ReadFile(file.get(), block.data(), static_cast<DWORD>(room), &got, nullptr))
            return failure(windowsErrorText(GetLastError()));
        if (got == 0) return text;
        // With most at 10 and 10 bytes already read, room is 1: no byte means the end of a file
        // that just fits, one byte means it is too large. The text never grows past most, so the
        // subtraction cannot wrap.
        if (got > most - text.size()) return failure(tooLargeReason(most));
        text.append(block.data(), got);
    }
}

// Gives an empty path when the executable's folder is not known; the run then reports the program
// as missing.
std::wstring besideExecutable(const wchar_t* name) {
    const std::vector<std::wstring> folder = executableDirectory();
    if (folder.empty()) return {};
    return folder.front() + L"\\" + name;
}

bool isProgramFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<std::string> runInPrivateFolder(const std::wstring& program, std::string_view deck,
                                       double timeLimit, ControlWatch& watch,
                                       const std::wstring& base) {
    // Destroyed after the folder, which is declared later, so the watch hears that the run has
    // left only once the folder's destructor is done. The console handler waits for exactly that.
    const WatchedRun scope(watch);
    if (!scope.entered()) return failure("interrupted");
    if (program.empty() || !isProgramFile(program)) return Failure{nec2cMissingLine, true};
    // The bare file names work because the program's current directory is the run's folder.
    const std::optional<std::wstring> commandLine =
        programCommandLine(program, {L"-i", deckFile, L"-o", outputFile});
    if (!commandLine) return Failure{nec2cMissingLine, true};

    const std::wstring within = base.empty() ? temporaryFolder() : base;
    removeAbandonedOnce(within);
    // Declared first, removed last: after the job's processes are gone.
    const PrivateFolder folder(folderStem, within);
    if (folder.error() != 0)
        return windowsFailure("cannot make a temporary folder", folder.error());
    const std::wstring here = folder.path() + L"\\";
    {
        // The inner block closes the deck before the simulator is started.
        Handle file(openFile(here + deckFile, GENERIC_WRITE, CREATE_NEW, false));
        if (!file.valid() || !writeAll(file.get(), deck))
            return windowsFailure("cannot write the deck", GetLastError());
    }
    // Standard input is empty and standard output is thrown away; the results come through the
    // file named by -o. Standard error is kept to explain a failure.
    Handle input(openFile(L"NUL", GENERIC_READ, OPEN_EXISTING, true));
    Handle output(openFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING, true));
    Handle errors(openFile(here + errorFile, GENERIC_WRITE, CREATE_NEW, true));
    if (!input.valid() || !output.valid() || !errors.valid())
        return windowsFailure("cannot make the simulator's output file", GetLastError());

    JobProcess process;
    // An event may have come since the run entered. One that comes after this test is not lost:
    // the wake handle stays set, so the wait below returns at once.
    if (watch.caught()) return failure("interrupted");
    if (const DWORD error = process.start({program, *commandLine, folder.path(), input.get(),
                                           output.get(), errors.get(), timeLimit}))
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? Failure{nec2cMissingLine, true}
                   : windowsFailure("cannot run nec2c", error);
    // The limit is of processor time, as on the terminal; one that sleeps is ended by the
    // wall clock.
    const double wallClock = wallClockFactor * timeLimit;
    // Rounded up to whole milliseconds: 2.0005 seconds become 2001.
    const auto limit = static_cast<unsigned long long>(std::ceil(wallClock * 1000));
    const JobProcess::Outcome outcome = process.wait(limit, watch.wakeHandle());
    // Whatever it started goes with it, and its files are closed before they are read.
    process.endAll();
    // A program that had already exited keeps its own exit code, since ending the job only touches
    // processes still running.
    switch (outcome) {
    case JobProcess::Outcome::exited: break;
    case JobProcess::Outcome::woken: return failure("interrupted");
    case JobProcess::Outcome::timeLimit:
        return failure(timeLimitFailure(programName, wallClock, process.processorSeconds()));
    }
    const unsigned long code = process.exitCode();
    // The system gives this code when the job's time runs out, but a program could also return it
    // itself. So the time used must bear it out, with 1 percent of slack: for a limit of 60
    // seconds, at least 59.4. Otherwise it is treated as an ordinary exit status.
    if (code == ERROR_NOT_ENOUGH_QUOTA) {
        const std::optional<double> used = process.processorSeconds();
        if (used && *used >= timeLimit * 0.99)
            return failure(processorTimeFailure(programName, timeLimit));
    }
    if (exceptionExit(code))
        return failure(std::string(programName) + " was ended by exception " + exitCodeText(code));
    // Read before the exit code is judged, because the last line of the output may say why the
    // program failed. A failure to read it is reported only when the code is 0.
    Result<std::string> printed = readRunFile(here + outputFile, longestSimulatorOutput);
    if (code != 0) {
        std::string why = printed ? lastSimulatorLine(*printed) : std::string();
        if (why.empty()) {
            // The errors handle is still open for writing here; the read works because both opens
            // share reading and writing.
            const Result<std::string> said = readRunFile(here + errorFile, longestSimulatorOutput);
            if (said) why = lastSimulatorLine(*said);
        }
        return failure(exitStatusFailure(programName, exitCodeText(code), why));
    }
    if (!printed) return failure("cannot read the simulator's output: " + printed.message());
    return std::move(*printed);
}

} // namespace

Nec2cExeSimulator::Nec2cExeSimulator(std::optional<double> timeLimitSeconds)
    : Nec2cExeSimulator(nec2cBesideExecutable(), timeLimitSeconds, ControlWatch::process()) {}

Nec2cExeSimulator::Nec2cExeSimulator(std::wstring program, std::optional<double> timeLimitSeconds,
                                     ControlWatch& watch, std::wstring temporaryBase)
    : program_(std::move(program)), timeLimit_(timeLimitSeconds), watch_(watch),
      temporaryBase_(std::move(temporaryBase)) {}

// A limit given to the constructor wins; otherwise one is worked out from this deck.
Result<NecOutput> Nec2cExeSimulator::simulate(const NecDeck& deck) {
    Result<std::string> printed =
        run(deckText(deck), timeLimit_.value_or(defaultTimeLimitSeconds(deck)));
    if (!printed) return printed.failure();
    return readNecOutput(*printed, deck);
}

Result<std::string> Nec2cExeSimulator::run(std::string_view deckText) const {
    // Only text is at hand here, so without a set limit the default is that of an empty deck.
    return run(deckText, timeLimit_.value_or(defaultTimeLimitSeconds(NecDeck{})));
}

Result<std::string> Nec2cExeSimulator::run(std::string_view deckText,
                                           double timeLimitSeconds) const {
    return runInPrivateFolder(program_, deckText, timeLimitSeconds, watch_, temporaryBase_);
}

std::wstring nec2cBesideExecutable() {
    return besideExecutable(L"nec2c.exe");
}

// Tests the top four bits: 0xC0000005, an access violation, gives 0xC0000000 and counts.
// 0xFFFFFFFF, from exit(-1), gives 0xF0000000 and does not.
bool exceptionExit(unsigned long code) {
    return (code & 0xF0000000UL) == 0xC0000000UL;
}

std::string exitCodeText(unsigned long code) {
    // The longest result is ten characters, such as 0xC0000005, so it fits with its ending zero.
    // 0xFFFFFFFF is printed as 255 and 0xFFFFFF01 as 1, while 3 stays 3.
    char text[16];
    if (exceptionExit(code))
        std::snprintf(text, sizeof text, "0x%08lX", code);
    else if (code >= 0xFFFFFF01UL) // exit(-1) to exit(-255), as a shell reads them
        std::snprintf(text, sizeof text, "%lu", code & 0xFFUL);
    else
        std::snprintf(text, sizeof text, "%lu", code);
    return text;
}

} // namespace antena
