// kt739-host: names its built-in jobs, or plays one through a driver library and writes the
// bytes the spooler received to a file.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver_beside.h"
#include "host_jobs.h"

namespace {

constexpr const char* usage_text =
    "usage: kt739-host --list\n"
    "       kt739-host JOB OUT.prn [--driver PATH]\n"
    "Plays the built-in job through the driver (by default the one beside the program) and\n"
    "writes what the spooler received to OUT.prn. Exit status: 0 done, 1 the command line is\n"
    "wrong, 3 the driver, the spooler or the output failed.\n";

// Unscoped, so that the values convert to the int that main and fail return.
enum exit_status : int { ok = 0, usage = 1, failed = 3 };

struct command_line {
    bool list = false;
    bool help = false;
    std::vector<std::string> operands;
    std::optional<std::string> driver;
};

// Sorts the words into options and operands in one pass, then accepts only the combinations main
// can act on. An unknown option ends the pass at once, even after --help. A --driver with no word
// after it also lands there, because its own branch needs a following word.
std::optional<command_line> parse(int argc, char** argv) {
    command_line line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--list") {
            line.list = true;
        } else if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--driver" && i + 1 < argc) {
            // Takes the next word whatever it looks like and steps past it, so "--driver --list"
            // sets the path to "--list" and asks for no listing.
            line.driver = argv[++i];
        } else if (word.starts_with("--driver=")) {
            // The 9 is the length of "--driver=".
            line.driver = std::string(word.substr(9));
        } else if (word.starts_with("-")) {
            return std::nullopt;
        } else {
            line.operands.emplace_back(word);
        }
    }
    const bool plays = line.operands.size() == 2;
    // Help wins over everything else on the line. A listing takes neither operands nor a driver,
    // and without --list there must be exactly two operands, which main indexes unchecked.
    if (line.help || (line.list && line.operands.empty() && !line.driver) ||
        (!line.list && plays)) {
        return line;
    }
    return std::nullopt;
}

int fail(int status, const std::string& message) {
    // Hands the status back so that a caller can report and return in one statement.
    std::cerr << "kt739-host: " << message << '\n';
    return status;
}

void list_jobs() {
    for (const kt739::host::host_job& job : kt739::host::jobs()) {
        // Pads names to a 24-character column: a name of 10 gets 14 spaces, one of 24 or more gets
        // a single space.
        std::cout << job.name << std::string(job.name.size() < 24 ? 24 - job.name.size() : 1, ' ')
                  << job.summary << '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace kt739;
    const std::optional<command_line> line = parse(argc, argv);
    if (!line) {
        std::cerr << usage_text;
        return usage;
    }
    if (line->help) {
        std::cout << usage_text;
        return ok;
    }
    if (line->list) {
        list_jobs();
        // The stream keeps its error state, so this test also catches a write that failed earlier
        // in the listing.
        return std::cout.flush() ? ok : fail(failed, "cannot write to standard output");
    }
    const host::host_job* job = host::find_job(line->operands[0]);
    if (job == nullptr) {
        return fail(usage, "no job named '" + line->operands[0] + "' (see --list)");
    }
    const std::string& output = line->operands[1];
    try {
        const gdi::driver_library driver(line->driver ? std::filesystem::path(*line->driver)
                                                      : host::driver_beside_program());
        const auto sink = std::make_shared<spooler::file_sink>(output);
        host::play_job(*job, driver, sink);
        // Closed here rather than left to the destructor, so that a failure to finish the file
        // reaches the exit status. By now play_job has removed its printer.
        if (const std::error_code error = sink->close()) {
            return fail(failed, "cannot write " + output + ": " + error.message());
        }
    } catch (const std::system_error& error) {
        // Must stay ahead of the std::exception handler, which would otherwise take these errors
        // too, as system_error derives from it.
        return fail(failed, "cannot write " + output + ": " + error.code().message());
    } catch (const std::exception& error) {
        return fail(failed, error.what());
    }
    return ok;
}
