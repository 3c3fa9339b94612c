// The kt739 program run as a person runs it: in a folder of its own, with standard input
// empty and both output streams captured.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_read.h"
#include "tools_test_support.h"

extern char** environ;

namespace kt739::tools::test {

struct run_result {
    int status = -1; // the exit status; -1 when a signal ended the program
    int signal = 0;  // the signal that ended it, or 0
    std::string out;
    std::string err;
    // The program's largest resident size. It counts the peak of this process when it started
    // the program, started_from_kb, so it tells only when above that.
    long peak_memory_kb = 0;
    long started_from_kb = 0;
};

// A program started and not yet waited for.
struct started_program {
    pid_t pid = -1;
    bool out_captured = true; // standard output to stdout.txt in the folder
    long started_from_kb = 0; // this process's peak resident size when it started the program
};

// The program's path and then the arguments, as posix_spawn takes them.
class program_command_line {
  public:
    explicit program_command_line(const std::vector<std::string>& arguments)
        : words_{KT739_PROGRAM_PATH} {
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        for (std::string& word : words_) {
            argv_.push_back(word.data());
        }
        argv_.push_back(nullptr);
    }
    program_command_line(const program_command_line&) = delete;
    program_command_line& operator=(const program_command_line&) = delete;

    char* const* argv() { return argv_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

// This process's environment with the settings ("NAME=VALUE") added after it, which win.
class program_environment {
  public:
    explicit program_environment(const std::vector<std::string>& settings) : settings_(settings) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            entries_.push_back(*entry);
        }
        for (std::string& setting : settings_) {
            entries_.push_back(setting.data());
        }
        entries_.push_back(nullptr);
    }
    program_environment(const program_environment&) = delete;
    program_environment& operator=(const program_environment&) = delete;

    char* const* entries() { return entries_.data(); }

  private:
    std::vector<std::string> settings_;
    std::vector<char*> entries_;
};

// Starts the program with the arguments in the folder, standard error captured and standard
// output too unless out_fd is given, with the environment settings added to this process's. Its
// signals are at their defaults and unblocked, whatever the test runner's are.
inline started_program start(const scratch_folder& folder,
                             const std::vector<std::string>& arguments, int out_fd = -1,
                             const std::vector<std::string>& environment = {}) {
    const std::string out_path = (folder / "stdout.txt").string();
    const std::string err_path = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd < 0) {
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&signals, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    program_command_line line(arguments);
    program_environment settings(environment);
    started_program program;
    program.out_captured = out_fd < 0;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    program.started_from_kb = self.ru_maxrss;
    const int spawned = posix_spawn(&program.pid, KT739_PROGRAM_PATH, &actions, &attributes,
                                    line.argv(), settings.entries());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start the program: " << std::strerror(spawned);
        program.pid = -1;
    }
    return program;
}

// Waits for the program and reads what it wrote.
inline run_result finish(const scratch_folder& folder, const started_program& program) {
    run_result result;
    if (program.pid < 0) {
        return result;
    }
    int status = 0;
    rusage usage{};
    wait4(program.pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.peak_memory_kb = usage.ru_maxrss;
    result.started_from_kb = program.started_from_kb;
    if (program.out_captured) {
        result.out = read_file_text(folder / "stdout.txt");
    }
    result.err = read_file_text(folder / "stderr.txt");
    return result;
}

// Runs the program with the arguments in the folder, its output streams captured, with the
// environment settings added.
inline run_result run(const scratch_folder& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {}) {
    return finish(folder, start(folder, arguments, -1, environment));
}

// The program's temporary files in the folder and below: ".kt739-" and six characters.
inline std::vector<std::filesystem::path> temporary_files_in(const scratch_folder& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.path().filename().string().rfind(".kt739-", 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace kt739::tools::test
