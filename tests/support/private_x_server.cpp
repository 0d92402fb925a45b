/*
 * Starts Xvfb at the given size on a display number the server picks, reads that number back
 * through a pipe and stops the server when the object goes. display stays empty if the pipe, the
 * fork or the read fails; pid is set once the fork succeeds, so the destructor stops a server even
 * when it never reported.
 */
#include "support/private_x_server.h"

#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateXServer::PrivateXServer(int width, int height)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(ready[1]);
    // Xvfb picks a free display and writes its number to the -displayfd descriptor.
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (child < 0) {
        close(ready[0]);
        return;
    }
    pid = child;
    std::string number;
    for (;;) {
        pollfd wait = {ready[0], POLLIN, 0};
        // Waits up to 20 seconds for each byte; a timeout, end of file or newline ends the number
        // with the digits read so far.
        int got = poll(&wait, 1, 20000);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        char c;
        ssize_t n = read(ready[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.empty())
        display = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status;
        // SIGTERM gets five seconds before killProgram is used.
        if (!waitForExit(pid, 5000, status))
            killProgram(pid);
    }
}
