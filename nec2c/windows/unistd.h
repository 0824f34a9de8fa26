/* MinGW-w64's <unistd.h> and sysconf() for the one name nec2c asks: the ticks per second of
   times() (posix_compat.c). */
#pragma once

#include_next <unistd.h>

#define _SC_CLK_TCK 2

long sysconf(int name);
