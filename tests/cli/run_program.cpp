// Running a program from a test over posix_spawn.
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Launches a child process directly, catches what it prints in two scratch files and reduces its
// end to one number. RunProgram opens the files, Spawn starts the child on them, WaitFor blocks
// until it ends, and only then are the files read back. A failed start passes as -1 from Spawn
// through WaitFor into the outcome's status.
extern char** environ;

namespace cli_testing {

namespace {

// The pointers lead into the strings of `texts`, so that vector must stay alive and unchanged
// while they are in use. The closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An inherited entry whose name is overridden is dropped, so the name appears once: with
        // HOME overridden, "HOME=/a" is cut to "HOME" and skipped.
        if (overrides.count(text.substr(0, text.find('='))) == 0) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : overrides) {
        environment.push_back(name + "=" + value);
    }
    return environment;
}

pid_t Spawn(const std::string& program, std::vector<std::string> arguments, const std::vector<std::string>& environment,
            int outFd, int errFd) {
    // By convention argv[0] is the program itself. Inserting must come before Pointers, since it
    // moves the strings.
    arguments.insert(arguments.begin(), program);
    std::vector<std::string> environmentCopy = environment;
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environmentCopy);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose the close-on-exec mark, so the child keeps 1 and 2 while the
    // O_CLOEXEC originals close.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

int WaitFor(pid_t child) {
    int status = 0;
    // The sign is tested first because waitpid(-1) would wait for any child. Death by a signal
    // also gives -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const testing_support::TempFolder& scratch) {
    const std::string outPath = scratch / "stdout";
    const std::string errPath = scratch / "stderr";
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Outcome outcome;
    outcome.status = WaitFor(Spawn(program, arguments, environment, outFd, errFd));
    ::close(outFd);
    ::close(errFd);
    outcome.out = testing_support::ReadWholeFile(outPath);
    outcome.err = testing_support::ReadWholeFile(errPath);
    return outcome;
}

}  // namespace cli_testing
