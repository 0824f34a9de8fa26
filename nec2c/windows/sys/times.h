/* POSIX <sys/times.h>, which MinGW-w64 lacks: nec2c reads its processor time with times()
   for the timing lines of its output. posix_compat.c gives it from GetProcessTimes. */
#pragma once

#include <time.h>

struct tms {
    clock_t tms_utime;  /* user time of the process, in ticks of sysconf(_SC_CLK_TCK) */
    clock_t tms_stime;  /* system time */
    clock_t tms_cutime; /* of ended children: nec2c starts none, always 0 */
    clock_t tms_cstime;
};

clock_t times(struct tms* buffer);
