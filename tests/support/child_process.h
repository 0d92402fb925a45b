// Running the real executables from tests: a program started with extra environment
// variables and its standard streams sent to files, waited for with a deadline.
#pragma once

#include <string>
#include <vector>

struct ProgramLaunch {
    std::vector<std::string> args;        // args[0] is the program's path
    std::vector<std::string> environment; // NAME=VALUE set on top of the test's own environment
    std::string workDir;                  // empty: the test's own
    std::string stdinPath = "/dev/null";
    std::string stdoutPath = "/dev/null";
    std::string stderrPath = "/dev/null";
};

int spawnProgram(const ProgramLaunch& launch); // process id, or -1 when it could not start
// Waits up to timeoutMs for the process to end; true with its exit status (128 + signal when
// killed). The deadline only guards against a hang.
bool waitForExit(int pid, int timeoutMs, int& status);
void killProgram(int pid); // SIGKILL and reap

struct ProgramResult {
    int status = -1; // -1: did not start or did not end in time (then killed)
    std::string out;
    std::string err;
};
// Runs to the end (at most timeoutMs) with input as its standard input.
ProgramResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                         const std::string& input = "", int timeoutMs = 20000);
