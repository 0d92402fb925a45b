/*
 * Starts test programs as child processes and collects their results. A child gets the test's
 * environment with given variables overridden, an optional working directory, and its three
 * standard streams tied to files. waitForExit polls the child until a deadline, and killProgram
 * kills and reaps it. runProgram joins these steps: it writes the input into a temporary folder,
 * runs the program, kills it on timeout, and then reads back what it wrote to stdout and stderr.
 */
#include "support/child_process.h"

#include "support/test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// Copies each inherited variable whose name no entry in extra overrides, then appends extra, so
// extra always wins: with HOME=/a inherited and HOME=/b in extra, only HOME=/b remains.
static std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string item = *entry;
        std::string name = item.substr(0, item.find('='));
        bool replaced = false;
        for (const std::string& override : extra)
            if (override.substr(0, override.find('=')) == name)
                replaced = true;
        if (!replaced)
            merged.push_back(item);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

int spawnProgram(const ProgramLaunch& launch)
{
    // Both pointer arrays are built before the fork, so the child finds them ready in its copy of
    // memory and only has to call execve.
    std::vector<std::string> env = mergedEnvironment(launch.environment);
    std::vector<char*> argv;
    for (const std::string& arg : launch.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& item : env)
        envp.push_back(const_cast<char*>(item.c_str()));
    envp.push_back(nullptr);

    // fork + exec rather than posix_spawn, to change the working directory of the child alone.
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int in = open(launch.stdinPath.c_str(), O_RDONLY);
        int out = open(launch.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(launch.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit 126 means a stream file or the working directory failed, and 127 means execve
        // failed. The stdin file must already exist, because it is opened without O_CREAT.
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0)
            _exit(126);
        // argv[0] is used as a path as it stands; there is no PATH search.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

bool waitForExit(int pid, int timeoutMs, int& status)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int raw = 0;
        pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            // A child killed by a signal maps to 128 plus the signal number, so SIGKILL gives 137.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return true;
        }
        // An interrupted wait is retried; any other error, such as the pid not being a child,
        // gives false.
        if (done < 0 && errno != EINTR)
            return false;
        // A return of 0 means the child is still running. Polls are 10 ms apart, so a timeout can
        // be noticed up to one poll after the deadline.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void killProgram(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    // The blocking waitpid reaps the killed child so that no zombie remains.
    waitpid(pid, nullptr, 0);
}

static std::string readText(const std::string& path)
{
    std::vector<unsigned char> bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

ProgramResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                         const std::string& input, int timeoutMs)
{
    // The stream files live in this TempDir, so they must be read before it goes out of scope at
    // return.
    TempDir streams;
    ProgramLaunch launch;
    launch.args = args;
    launch.environment = environment;
    launch.stdinPath = streams.file("in");
    launch.stdoutPath = streams.file("out");
    launch.stderrPath = streams.file("err");
    writeFileText(launch.stdinPath, input);
    ProgramResult result;
    int pid = spawnProgram(launch);
    // A failed spawn leaves status at -1 with empty out and err.
    if (pid < 0)
        return result;
    if (!waitForExit(pid, timeoutMs, result.status)) {
        killProgram(pid);
        result.status = -1;
    }
    // After a timeout, whatever the killed program wrote before it died is still returned.
    result.out = readText(launch.stdoutPath);
    result.err = readText(launch.stderrPath);
    return result;
}
