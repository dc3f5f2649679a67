// Running a program from a test: directly (no shell), with its output caught.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace cli_testing {

struct Outcome {
    int status = -1;  // the exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The environment of this process with the given variables set.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides);

// Starts a program with stdin from /dev/null and the given descriptors as stdout and stderr.
// The child's id, or -1 when it could not be started.
pid_t Spawn(const std::string& program, std::vector<std::string> arguments, const std::vector<std::string>& environment,
            int outFd, int errFd);

// Waits for the child: its exit status, or -1 when it did not exit normally.
int WaitFor(pid_t child);

// Runs a program to its end, its output caught in files of `scratch`.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const testing_support::TempFolder& scratch);

}  // namespace cli_testing
