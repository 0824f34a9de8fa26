/* What nec2c needs of POSIX and MinGW-w64 lacks, on Win32: files opened as POSIX opens
   them, the process's processor time, the ticks it is counted in, and signal handlers set
   with sigaction(). */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/times.h>
#include <unistd.h>
#include <windows.h>

enum { ticks_per_second = 1000 };

/* Binary unless asked otherwise, as on POSIX: the output file has the line ends of every
   other build, and a deck with CR LF reads as anywhere (nec2c takes CR as a line end). Set
   before main, which opens the files; the run time's own start-up has set its mode by then. */
__attribute__((constructor)) static void open_files_in_binary(void) {
    _fmode = _O_BINARY;
}

int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}

int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old_action) {
    if (action != NULL && action->sa_flags != 0) {
        errno = EINVAL;
        return -1;
    }
    /* signal() answers the old handler only by setting a new one: without a new one, the
       old one is put back. */
    __p_sig_fn_t previous = signal(signal_number, action != NULL ? action->sa_handler : SIG_DFL);
    if (previous == SIG_ERR) return -1; /* errno is set */
    if (action == NULL) signal(signal_number, previous);
    if (old_action != NULL) {
        old_action->sa_handler = previous;
        old_action->sa_mask = 0;
        old_action->sa_flags = 0;
    }
    return 0;
}

long sysconf(int name) {
    if (name == _SC_CLK_TCK) return ticks_per_second;
    errno = EINVAL;
    return -1;
}

/* FILETIME counts 100 ns. */
static clock_t ticks(FILETIME time) {
    ULONGLONG hundreds = ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
    return (clock_t)(hundreds / (10000000 / ticks_per_second));
}

clock_t times(struct tms* buffer) {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) {
        errno = EINVAL;
        return (clock_t)-1;
    }
    buffer->tms_utime = ticks(user);
    buffer->tms_stime = ticks(kernel);
    buffer->tms_cutime = 0;
    buffer->tms_cstime = 0;
    return (clock_t)(GetTickCount64() * ticks_per_second / 1000);
}
