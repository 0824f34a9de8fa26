/*
 * Adds a full signal set to the calling thread's mask, which threads it later creates inherit.
 */
#include "posix/thread_signals.h"

#include <csignal>
#include <pthread.h>

namespace antena {

void blockSignalsInThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

} // namespace antena
