// HTTP requests written byte by byte, for the tests: any body, even one no client library would
// send, from a loopback address of the test's choice, and the answer read within a limit.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kt739::app::test {

struct raw_answer {
    int http_status = 0; // 0 when no answer came
    std::string headers;
    std::vector<std::uint8_t> body;

    // The IPP status of an IPP answer, 0 when the body holds none.
    int ipp_status() const { return body.size() >= 4 ? body[2] << 8 | body[3] : 0; }
};

// The request's bytes, as ippWrite writes them.
inline std::vector<std::uint8_t> ipp_bytes(ipp_t* request) {
    std::vector<std::uint8_t> bytes;
    ippSetState(request, IPP_STATE_IDLE);
    ippWriteIO(
        &bytes,
        [](void* context, ipp_uchar_t* buffer, size_t length) -> ssize_t {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), buffer, buffer + length);
            return ssize_t(length);
        },
        1, nullptr, request);
    return bytes;
}

// A request on a connection of its own from `source` (a loopback address) to the server's
// 127.0.0.1, closed after the answer; the answer is read for at most ten seconds. The body's
// length is claimed as given, else as it is.
inline raw_answer raw_request(int port, const std::string& method, const std::string& path,
                              const std::string& content_type,
                              const std::vector<std::uint8_t>& body,
                              const std::string& source = "127.0.0.1",
                              std::optional<std::size_t> claimed_length = std::nullopt) {
    raw_answer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return answer;
    }
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        close(fd);
        return answer;
    }
    std::string head = method + " " + path +
                       " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                       "\r\nConnection: close\r\n";
    if (method == "POST") {
        head += "Content-Type: " + content_type +
                "\r\nContent-Length: " + std::to_string(claimed_length.value_or(body.size())) +
                "\r\n";
    }
    head += "\r\n";
    std::vector<std::uint8_t> out(head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
    // A server may answer and close before it has read everything; what it read is enough. A
    // body shorter than it claims ends with the connection's sending half.
    for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += std::size_t(n);
    }
    shutdown(fd, SHUT_WR);
    std::string received;
    char buffer[8192];
    ssize_t n = 0;
    while ((n = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
        received.append(buffer, std::size_t(n));
    }
    close(fd);
    const std::size_t end = received.find("\r\n\r\n");
    if (!received.starts_with("HTTP/1.") || end == std::string::npos) {
        return answer;
    }
    answer.http_status = std::atoi(received.c_str() + 9);
    answer.headers = received.substr(0, end);
    answer.body.assign(received.begin() + std::ptrdiff_t(end + 4), received.end());
    return answer;
}

} // namespace kt739::app::test
