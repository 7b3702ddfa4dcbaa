// peak_rss DIR PROGRAM [ARGS...]: runs PROGRAM in DIR with its output
// discarded and prints its peak resident memory in KiB. Linux counts a
// child's peak from before its exec too, so the launcher is small and
// static: a big parent (a Python script, say) would hide the figure.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_rss DIR PROGRAM [ARGS...]\n");
        return 2;
    }
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (chdir(argv[1]) != 0 || null < 0) _exit(127);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status;
    rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
