// The printer application run as a person runs it, for the tests: a server on a free loopback
// port with its state, spool and domain socket in a folder of its own, its sub-commands, and
// IPP requests to it through libcups.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/file_read.h"
#include "loopback.h"
#include "tools/tools_test_support.h"

extern char** environ;

namespace kt739::app::test {

using namespace std::chrono_literals;
using tools::test::scratch_folder;

struct command_result {
    int status = -1;
    std::string out;
    std::string err;
};

// What a job came to.
struct job_outcome {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::vector<std::string> reasons;
    std::string message;
    int impressions_completed = 0;

    bool has_reason(const std::string& reason) const {
        return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
    }
};

// An attribute of the request: a job attribute (keyword, enum or integer) or the job's name.
struct job_attribute {
    ipp_tag_t tag;
    std::string name;
    std::string keyword;
    int number = 0;
};

inline job_attribute keyword(std::string name, std::string value) {
    return {IPP_TAG_KEYWORD, std::move(name), std::move(value), 0};
}
inline job_attribute enumeration(std::string name, int value) {
    return {IPP_TAG_ENUM, std::move(name), {}, value};
}
inline job_attribute integer(std::string name, int value) {
    return {IPP_TAG_INTEGER, std::move(name), {}, value};
}
// The job-name operation attribute.
inline job_attribute job_name(std::string value) {
    return {IPP_TAG_NAME, "job-name", std::move(value), 0};
}

class app_server {
  public:
    app_server() : port_(free_port()) { start(); }
    ~app_server() { stop(); }
    app_server(const app_server&) = delete;
    app_server& operator=(const app_server&) = delete;

    int port() const { return port_; }
    const scratch_folder& folder() const { return folder_; }
    std::filesystem::path state_folder() const { return folder_ / "state"; }
    pid_t pid() const { return pid_; }

    // Starts the server and waits until it takes connections, at most ten seconds.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> words = {"server",
                                          "-o",
                                          "server-port=" + std::to_string(port_),
                                          "-o",
                                          "spool-directory=" + state_folder().string(),
                                          "-o",
                                          "log-file=" + (folder_ / "server.log").string(),
                                          "-o",
                                          "log-level=info"};
        words.insert(words.end(), extra.begin(), extra.end());
        pid_ = spawn(words, folder_ / "server.out");
        for (auto waited = 0ms; waited < 10s && !accepts_connections(port_); waited += 20ms) {
            std::this_thread::sleep_for(20ms);
        }
        // The port listens before the server runs; an answer says it runs.
        ASSERT_TRUE(answers_ipp()) << "the server did not start; its log:\n" << log();
    }

    // The system's URI, for sub-commands (-u) that would otherwise look for the server on its
    // domain socket and start one of their own when they do not find it.
    std::string system_uri() const {
        return "ipp://localhost:" + std::to_string(port_) + "/ipp/system";
    }

    // Stops the server as a service manager does, and makes sure it is gone.
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        int status = 0;
        for (auto waited = 0ms; waited < 30s; waited += 20ms) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // A clean exit, also of the sanitizer builds' leak check.
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "the server ended with status " << status << ":\n"
                    << read_text(folder_ / "server.out");
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "the server did not stop within 30 s";
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

    std::string log() const { return read_text(folder_ / "server.log"); }

    // A sub-command, in the folder's environment.
    command_result run(const std::vector<std::string>& arguments) const {
        const pid_t pid = spawn(arguments, folder_ / "command.out", folder_ / "command.err");
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(folder_ / "command.out"),
                read_text(folder_ / "command.err")};
    }

    // Adds a KT739 printer on the device through the add sub-command.
    void add_printer(const std::string& name, const std::string& device_uri) const {
        const command_result added =
            run({"add", "-u", system_uri(), "-d", name, "-m", "kt739", "-v", device_uri});
        ASSERT_EQ(added.status, 0) << added.err;
    }

    std::string printer_uri(const std::string& name) const {
        return "ipp://localhost:" + std::to_string(port_) + "/ipp/print/" + name;
    }

    // Print-Job with the file; the job's id, 0 when it was refused (status set either way).
    int print(const std::string& printer, const std::filesystem::path& file,
              const std::string& format, const std::vector<job_attribute>& attributes = {},
              ipp_status_t* status = nullptr) const {
        ipp_t* request = request_for(IPP_OP_PRINT_JOB, printer);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     format.c_str());
        add_attributes(request, attributes);
        http_t* http = connect();
        ipp_t* response = cupsDoFileRequest(http, request, resource(printer).c_str(), file.c_str());
        if (status != nullptr) {
            *status = cupsLastError();
        }
        const int id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        httpClose(http);
        return id;
    }

    // Validate-Job for the format; the status it answers.
    ipp_status_t validate(const std::string& printer, const std::string& format) const {
        ipp_t* request = request_for(IPP_OP_VALIDATE_JOB, printer);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     format.c_str());
        http_t* http = connect();
        ippDelete(cupsDoRequest(http, request, resource(printer).c_str()));
        const ipp_status_t status = cupsLastError();
        httpClose(http);
        return status;
    }

    // Polls the job until it is completed, aborted or canceled, at most the time given.
    job_outcome wait_for_job(const std::string& printer, int job_id,
                             std::chrono::milliseconds limit = 30s) const {
        job_outcome outcome;
        for (auto waited = 0ms; waited < limit; waited += 20ms) {
            outcome = job(printer, job_id);
            if (outcome.state >= IPP_JSTATE_CANCELED) {
                return outcome;
            }
            std::this_thread::sleep_for(20ms);
        }
        return outcome;
    }

    job_outcome job(const std::string& printer, int job_id) const {
        ipp_t* request = request_for(IPP_OP_GET_JOB_ATTRIBUTES, printer, job_id);
        http_t* http = connect();
        ipp_t* response = cupsDoRequest(http, request, resource(printer).c_str());
        job_outcome outcome;
        outcome.state =
            ipp_jstate_t(ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0));
        outcome.reasons = strings(response, "job-state-reasons");
        const char* message =
            ippGetString(ippFindAttribute(response, "job-state-message", IPP_TAG_TEXT), 0, nullptr);
        outcome.message = message != nullptr ? message : "";
        outcome.impressions_completed = ippGetInteger(
            ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        httpClose(http);
        return outcome;
    }

    std::vector<std::string> printer_reasons(const std::string& printer) const {
        ipp_t* request = request_for(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
        http_t* http = connect();
        ipp_t* response = cupsDoRequest(http, request, resource(printer).c_str());
        std::vector<std::string> reasons = strings(response, "printer-state-reasons");
        ippDelete(response);
        httpClose(http);
        return reasons;
    }

    // The HTTP status of a GET of the path.
    int http_get_status(const std::string& path) const {
        http_t* http = connect();
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_HOST, ("localhost:" + std::to_string(port_)).c_str());
        httpGet(http, path.c_str());
        http_status_t status = HTTP_STATUS_CONTINUE;
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        httpFlush(http);
        httpClose(http);
        return int(status);
    }

  private:
    bool answers_ipp() const {
        http_t* http = connect();
        if (http == nullptr) {
            return false;
        }
        ipp_t* request = ippNewRequest(IPP_OP_GET_SYSTEM_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                     system_uri().c_str());
        ippDelete(cupsDoRequest(http, request, "/ipp/system"));
        const bool answered = cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE;
        httpClose(http);
        return answered;
    }

    static std::string read_text(const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::exists(path, error) ? tools::read_file_text(path) : std::string();
    }

    static std::vector<std::string> strings(ipp_t* response, const char* name) {
        std::vector<std::string> values;
        ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
        for (int i = 0; i < ippGetCount(attribute); ++i) {
            values.emplace_back(ippGetString(attribute, i, nullptr));
        }
        return values;
    }

    // The operation attributes first: a request's groups come in order.
    static void add_attributes(ipp_t* request, const std::vector<job_attribute>& attributes) {
        for (const job_attribute& a : attributes) {
            if (a.tag == IPP_TAG_NAME) {
                ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, a.name.c_str(), nullptr,
                             a.keyword.c_str());
            }
        }
        for (const job_attribute& a : attributes) {
            if (a.tag == IPP_TAG_KEYWORD) {
                ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, a.name.c_str(), nullptr,
                             a.keyword.c_str());
            } else if (a.tag != IPP_TAG_NAME) {
                ippAddInteger(request, IPP_TAG_JOB, a.tag, a.name.c_str(), a.number);
            }
        }
    }

    std::string resource(const std::string& printer) const { return "/ipp/print/" + printer; }

    // The job-id, for a job operation, comes right after the printer-uri, where the server
    // looks for it.
    ipp_t* request_for(ipp_op_t operation, const std::string& printer, int job_id = 0) const {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printer_uri(printer).c_str());
        if (job_id > 0) {
            ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
        }
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "tester");
        return request;
    }

    http_t* connect() const {
        return httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                            10000, nullptr);
    }

    // Runs the application with the arguments. Its sub-commands reach the server through a
    // domain socket: in $TMPDIR for a user, in $SNAP_COMMON (else the system's /run) for root;
    // both point into the folder, and HOME too, so that no test meets another's server or the
    // machine's. The sanitizer builds leave out the leaks PAPPL has by design.
    pid_t spawn(const std::vector<std::string>& arguments, const std::filesystem::path& out,
                const std::filesystem::path& err = {}) const {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        const std::filesystem::path err_path = err.empty() ? out : err;
        if (err.empty()) {
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        std::vector<std::string> words = {KT739_APP_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string folder = folder_.path().string();
        std::vector<std::string> variables = {"TMPDIR=" + folder, "SNAP_COMMON=" + folder,
                                              "HOME=" + folder};
        std::string leak_options =
            "LSAN_OPTIONS=suppressions=" KT739_SOURCE_DIR "/tests/app/pappl_leaks.supp";
        // A sub-command's leaks are traced through libcups, which keeps no frame pointers, so
        // that the suppressions can name PAPPL's function; the server keeps the fast unwinder.
        std::string sanitizer_options = "ASAN_OPTIONS=";
        if (arguments.empty() || arguments.front() != "server") {
            sanitizer_options += "fast_unwind_on_malloc=0";
        }
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view name(*variable, std::strcspn(*variable, "="));
            const std::string value = *variable + name.size() + 1;
            if (name == "LSAN_OPTIONS") {
                leak_options += ":" + value;
            } else if (name == "ASAN_OPTIONS") {
                sanitizer_options += (sanitizer_options.ends_with('=') ? "" : ":") + value;
            } else if (name != "TMPDIR" && name != "SNAP_COMMON" && name != "HOME") {
                variables.emplace_back(*variable);
            }
        }
        variables.push_back(leak_options);
        variables.push_back(sanitizer_options);
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, KT739_APP_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << std::strerror(spawned);
        return pid;
    }

    scratch_folder folder_;
    int port_;
    pid_t pid_ = 0;
};

} // namespace kt739::app::test
