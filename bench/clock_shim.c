/* An LD_PRELOAD shim for the accuracy benchmark: every call that sets the real-time clock
 * (clock_settime on CLOCK_REALTIME, settimeofday) is noted, with the value asked and the clock's
 * own reading at the call, as one line "ASKED NOW" (seconds since 1970, nanoseconds) appended to
 * the file named by PENDULIX_CLOCK_LOG. The call then goes on to the C library, where the
 * sandbox's kernel refuses it. Benchmark only: never part of a program. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static void note(long long asked_sec, long asked_nsec) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char *path = getenv("PENDULIX_CLOCK_LOG");
    if (path == NULL)
        return;
    char line[96];
    int n = snprintf(line, sizeof line, "%lld.%09ld %lld.%09ld\n", asked_sec, asked_nsec,
                     (long long)now.tv_sec, now.tv_nsec);
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (write(fd, line, (size_t)n) != n)
        perror("clock_shim");
    close(fd);
}

int clock_settime(clockid_t clock, const struct timespec *tp) {
    if (clock == CLOCK_REALTIME)
        note((long long)tp->tv_sec, tp->tv_nsec);
    errno = EPERM;
    return -1;
}

int settimeofday(const struct timeval *tv, const struct timezone *tz) {
    if (tv != NULL)
        note((long long)tv->tv_sec, (long)tv->tv_usec * 1000);
    (void)tz;
    errno = EPERM;
    return -1;
}
