// Other programs the application's tests run: found on PATH, started with an environment of the
// test's own, waited for within a limit and stopped when they outlive it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/file_read.h"
#include "loopback.h"

extern char** environ;

namespace kt739::app::test {

// Starts the program with the variables set or replaced; its output and errors in the files.
inline pid_t start_program(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::string>& variables,
                           const std::filesystem::path& out, const std::filesystem::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input comes from /dev/null, so a program that reads it meets the end of the file instead of
    // waiting for the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of words, so words must be complete before this loop
    // and live until the spawn.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // The name keeps its equals sign: PATH=/bin gives PATH=, which a given PATH=/x replaces
        // but a given PATHS=/x does not.
        const std::string_view name(*variable, std::strcspn(*variable, "=") + 1);
        bool replaced = false;
        for (const std::string& given : variables) {
            replaced |= given.starts_with(name);
        }
        if (!replaced) {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, and takes the path as given,
    // without a search of PATH.
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program << ": " << std::strerror(spawned);
    // A caller must test for 0 before waiting: in wait_program, kill with pid 0 would signal the
    // test's own process group.
    return spawned == 0 ? pid : 0;
}

struct program_result {
    int status = -1; // -1 when it was stopped or a signal ended it
    std::string out;
    std::string err;
};

// Waits for the program, at most the limit; one that outlives it is killed.
inline int wait_program(pid_t pid, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    int status = 0;
    // Time is counted in sleeps of 10 ms, so a limit of 60 s allows 6000 looks at the program and
    // the real wait is a little longer. A limit of zero kills it at once.
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "a program ran longer than " << limit.count() << " ms";
    kill(pid, SIGKILL);
    // Collects the killed program, which would otherwise stay a zombie while the test process
    // runs.
    waitpid(pid, &status, 0);
    return -1;
}

inline program_result run_program(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& variables,
                                  const std::filesystem::path& folder,
                                  std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    // The names are fixed and each start empties the files, so programs running at the same time
    // need folders of their own.
    const std::filesystem::path out = folder / "program.out", err = folder / "program.err";
    const pid_t pid = start_program(program, arguments, variables, out, err);
    program_result result;
    if (pid == 0) {
        return result;
    }
    result.status = wait_program(pid, limit);
    // Read after the program has ended, when it writes no more; one killed at the limit still
    // gives back what it wrote.
    result.out = tools::read_file_text(out);
    result.err = tools::read_file_text(err);
    return result;
}

} // namespace kt739::app::test
