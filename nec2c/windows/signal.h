/* MinGW-w64's <signal.h> and what nec2c takes from POSIX's besides: sigaction() with the
   plain handler and sigemptyset(), on the C run time's signal() (posix_compat.c). */
#pragma once

#include_next <signal.h>
#include <sys/types.h>

#ifndef _POSIX
typedef _sigset_t sigset_t;
#endif

struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask; /* not kept: the C run time blocks nothing while a handler runs */
    int sa_flags;     /* none are supported */
};

int sigemptyset(sigset_t* set);
int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old_action);
