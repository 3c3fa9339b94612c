// What the application's tests and benchmarks share to reach servers on loopback: the
// programs they run, found on PATH, and free ports claimed so that no two runs take the same.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace kt739::app::test {

// The program of that name on PATH or in the system's administration folders (cupsd, lpadmin).
inline std::optional<std::filesystem::path> find_program(const std::string& name) {
    std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    folders += ":/usr/sbin:/sbin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Claims the port for this test process until it ends, through a lock on a file named after
// it in the system's temporary folder, so that two tests running at once never pick the same
// one. The lock goes with the process.
inline bool claim_port(int port) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "kt739-test-ports";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string name = (folder / std::to_string(port)).string();
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;
}

// 127.0.0.1 at `port`.
inline sockaddr_in loopback_address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback port nobody holds, for a server about to start. It is taken below the kernel's
// ephemeral range, where the kernel gives out the local ports of outgoing connections (the
// tests' own clients among them), so no client can take it before the server binds it; tests
// running at once pick at random, claim what they pick and skip a port another holds.
inline int free_port() {
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = pick(random);
        if (!claim_port(port)) {
            continue;
        }
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback_address(port);
        const bool bound =
            bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        close(fd);
        if (bound) {
            return port;
        }
    }
    return 0;
}

inline bool accepts_connections(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback_address(port);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

} // namespace kt739::app::test
