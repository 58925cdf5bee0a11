// chldign PROGRAM ARGS...: runs the program with SIGCHLD ignored, as a
// supervisor, a job wrapper or a shell's background job may start it (an
// ignored signal stays ignored across exec).
//
// Links nothing of the project.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 2) {
        fputs("usage: chldign PROGRAM ARGS...\n", stderr);
        return 127;
    }
    signal(SIGCHLD, SIG_IGN);
    execv(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
