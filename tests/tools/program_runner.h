// The kt739 program run as a person runs it: in a folder of its own, with standard input
// empty and both output streams captured.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "file_read.h"
#include "tools_test_support.h"

extern char** environ;

namespace kt739::tools::test {

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
    // The program's largest resident size. It counts the peak of this process when it started
    // the program, started_from_kb, so it tells only when above that.
    long peak_memory_kb = 0;
    long started_from_kb = 0;
};

// Runs the program with the arguments in the folder, its output streams captured.
inline run_result run(const scratch_folder& folder, const std::vector<std::string>& arguments) {
    const std::string out_path = (folder / "stdout.txt").string();
    const std::string err_path = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    std::vector<std::string> words = {KT739_PROGRAM_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    run_result result;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    result.started_from_kb = self.ru_maxrss;
    const int spawned =
        posix_spawn(&pid, KT739_PROGRAM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start the program: " << std::strerror(spawned);
        return result;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peak_memory_kb = usage.ru_maxrss;
    result.out = read_file_text(out_path);
    result.err = read_file_text(err_path);
    return result;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace kt739::tools::test
