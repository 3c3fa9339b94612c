// The printer application timed as clients use it: a PNG photo card sent with Print-Job until
// its job has completed (the file device written), beside `kt739 print` of the same file in the
// same iteration, and lp of a PNG card and of a one-page PDF card through a driverless queue of
// a CUPS scheduler of the benchmark's own until the card's whole stream is on the device. The
// servers run on free loopback ports with their state in a temporary folder, started once.
// The CUPS figures are left out where the scheduler or its clients are not installed.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "card_pdf.h"
#include "files/file_read.h"
#include "loopback.h"
#include "printer/stream.h"

// The process's environment, which POSIX leaves to the program to declare; start() copies it for
// its children.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

using kt739::app::test::accepts_connections;
using kt739::app::test::find_program;
using kt739::app::test::free_port;

// The program with the arguments, HOME and TMPDIR in the folder, output to files there.
pid_t start(const fs::path& program, std::vector<std::string> arguments, const fs::path& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Opened for appending because every child started with this folder writes to the same log,
    // some of them at the same time.
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.log").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Has to follow the opening of descriptor 1, since the actions run in the order they were
    // added and this one copies it for the errors.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // By convention argv[0] is the program. arguments is a copy of the caller's, so it can be
    // extended, and its strings give the writable pointers that posix_spawn's argv wants.
    arguments.insert(arguments.begin(), program.string());
    std::vector<char*> argv;
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"HOME=" + folder.string(), "TMPDIR=" + folder.string(),
                                          "SNAP_COMMON=" + folder.string()};
    // The inherited values of these three are left out, since with two entries of one name it
    // would be unclear which the child reads.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with("HOME=") && !text.starts_with("TMPDIR=") &&
            !text.starts_with("SNAP_COMMON=")) {
            variables.emplace_back(text);
        }
    }
    std::vector<char*> envp;
    // Pointers are taken only once variables is complete; a later push could move the strings and
    // leave envp dangling.
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        // 0 marks a program that did not start. run, stop and has_cups all test for a pid above 0.
        pid = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Blocks until the child ends and reaps it. A child ended by a signal gives -1, the same value run
// returns for one that never started, so 0 alone means success.
int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const fs::path& program, const std::vector<std::string>& arguments,
        const fs::path& folder) {
    const pid_t pid = start(program, arguments, folder);
    return pid > 0 ? finish(pid) : -1;
}

void stop(pid_t pid) {
    // The guard matters: kill with pid 0 would signal the benchmark's own process group.
    if (pid > 0) {
        kill(pid, SIGTERM);
        finish(pid);
    }
}

void wait_for_port(int port) {
    // Tries every 10 ms and gives up after 10 s of counted pauses. It returns either way, so a
    // server that never came up shows only in the steps that follow.
    for (auto waited = 0ms; waited < 10s && !accepts_connections(port); waited += 10ms) {
        std::this_thread::sleep_for(10ms);
    }
}

// A photo-like card: smooth shading, a face-like ellipse and sensor noise, as a PNG.
void write_photo(const fs::path& path) {
    constexpr int width = kt739::app::test::pdf_card_width;
    constexpr int height = kt739::app::test::pdf_card_height;
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    // The fixed seed gives the same noise in each run, so the PNG's content and its
    // compressibility do not vary between measurements.
    std::mt19937 noise(11);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // dx and dy are distances from the ellipse's centre in units of its half axes, a third
            // of the width and a quarter of the height, so dx² + dy² < 1 means inside.
            const double dx = (x - width / 2.0) / (width / 3.0);
            const double dy = (y - height / 2.5) / (height / 4.0);
            const double face = dx * dx + dy * dy < 1 ? 60 : 0;
            // From top to bottom the base rises from 90 towards 190; the ellipse adds 60 and the
            // sine waves up to 20 either way.
            const double shade = 90 + 100.0 * y / height + face + 20 * std::sin(x / 23.0);
            for (int c = 0; c < 3; ++c) {
                // The channels are shifted by -25, 0 and 25, and the noise runs from -8 to 8.
                // Inside the ellipse at 0.6 of the height this can reach 90 + 60 + 60 + 20 + 25 +
                // 8 = 263, hence the clamp: converting a double outside the byte's range is
                // undefined.
                const double value = shade + (c - 1) * 25 + int(noise() % 17) - 8;
                rgb[(std::size_t(y) * width + x) * 3 + c] =
                    std::uint8_t(std::clamp(value, 0.0, 255.0));
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, which is how rgb is
    // laid out.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The application's server and, where CUPS is installed, a scheduler with a driverless queue
// on it; started on first use, stopped at exit.
class servers {
  public:
    static servers& get() {
        // A function's static is built at the first call and destroyed at normal exit, so every
        // benchmark shares one set of servers and their startup falls outside the timed loops.
        static servers instance;
        return instance;
    }

    ~servers() {
        // The scheduler goes first because its queue sends to the application. stop waits for each
        // to end, so neither is still writing when the folder is removed.
        stop(cupsd_);
        stop(app_);
        std::error_code error;
        // The overload with an error code is used because a destructor must not throw.
        fs::remove_all(folder_, error);
    }

    const fs::path& folder() const { return folder_; }
    fs::path device() const { return folder_ / "device"; }
    fs::path photo() const { return folder_ / "photo.png"; }
    fs::path pdf() const { return folder_ / "card.pdf"; }
    // cupsd_ stays 0 when a CUPS program is missing or the scheduler could not be started.
    bool has_cups() const { return cupsd_ > 0; }

    // Print-Job of the file and its completion; false when it did not complete.
    bool print_and_wait(const fs::path& file, const char* format, const std::string& name) {
        ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
        const std::string uri = "ipp://localhost:" + std::to_string(app_port_) + "/ipp/print/card";
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "bench");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     format);
        // cupsDoFileRequest frees the request itself, so only the response is deleted here.
        ipp_t* response = cupsDoFileRequest(http_, request, "/ipp/print/card", file.c_str());
        // A failed request has no job-id and reads as 0, which skips the loop and reports false.
        const int id = ippGetInteger(ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
        ippDelete(response);
        for (auto waited = 0ms; id > 0 && waited < 30s;) {
            ipp_t* query = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
            ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uri.c_str());
            ippAddInteger(query, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
            ippAddString(query, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                         "job-state");
            ipp_t* answer = cupsDoRequest(http_, query, "/ipp/print/card");
            const int state = ippGetInteger(ippFindAttribute(answer, "job-state", IPP_TAG_ENUM), 0);
            ippDelete(answer);
            // The IPP states from canceled upwards are final: canceled 7, aborted 8, completed 9.
            // Only the last counts as success. A query that fails reads as 0 and is simply asked
            // again.
            if (state >= IPP_JSTATE_CANCELED) {
                return state == IPP_JSTATE_COMPLETED;
            }
            // The pause and the query after it fall within the caller's measured time, so a longer
            // pause would show up in the results.
            std::this_thread::sleep_for(200us);
        }
        return false;
    }

    // lp of the file through the queue, until the whole card is on the device.
    bool lp_and_wait(const fs::path& file, const std::string& title) {
        // lp returns once the scheduler has taken the job, not when it is printed, so the device's
        // folder has to be watched afterwards.
        if (run(*lp_, {"-h", cups_host(), "-d", "kt739", "-t", title, file.string()}, folder_) !=
            0) {
            return false;
        }
        for (const auto begun = clock_type::now(); clock_type::now() - begun < 60s;) {
            for (const auto& entry : fs::directory_iterator(device())) {
                // The title is matched as a prefix of the file's name. The rising numbers keep
                // this unambiguous: "lp-png-1" is awaited before any "lp-png-10" exists, and a
                // search for "lp-png-10" does not match the file of "lp-png-1".
                if (!entry.path().filename().string().starts_with(title)) {
                    continue;
                }
                try {
                    // The file may be seen half written, so it counts only once it decodes to
                    // exactly one page. Until then the parser throws or the count differs, and the
                    // next pass reads the file again.
                    if (kt739::printer::parse_stream(kt739::tools::read_file_bytes(entry.path()))
                            .pages.size() == 1) {
                        return true;
                    }
                } catch (const std::exception&) {
                    // Still being written.
                }
            }
            std::this_thread::sleep_for(500us);
        }
        return false;
    }

    // Waits until the queue has ended its job: its backend watches the application's job for a
    // while after the card is printed, and the queue starts no other job until it has done.
    void wait_for_idle_queue() const {
        for (const auto begun = clock_type::now(); clock_type::now() - begun < 60s;) {
            // Each round opens and closes its own connection, so none is left idle between the
            // jobs.
            http_t* http = httpConnect2("127.0.0.1", cups_port_, nullptr, AF_INET,
                                        HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
            ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         ("ipp://" + cups_host() + "/printers/kt739").c_str());
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         nullptr, "printer-state");
            ipp_t* response = cupsDoRequest(http, request, "/printers/kt739");
            const int printer_state =
                ippGetInteger(ippFindAttribute(response, "printer-state", IPP_TAG_ENUM), 0);
            ippDelete(response);
            httpClose(http);
            // An answer without the attribute reads as 0, which is not idle, so the question is
            // repeated. After 60 s the function returns without reporting it.
            if (printer_state == IPP_PSTATE_IDLE) {
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }

  private:
    // The order matters: the folder comes before everything that writes to it, the application
    // before the printer is added to it, and CUPS last, because its queue is made by asking that
    // printer what it can do.
    servers() {
        // mkdtemp writes the chosen name over the X's, so this has to be an array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kt739-app-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        // mkdtemp makes the folder for its owner alone; this lets processes running as other users
        // enter and read it too.
        chmod(folder_.c_str(), 0755);
        fs::create_directories(device());
        chmod(device().c_str(), 0755);
        write_photo(photo());
        kt739::app::test::write_card_pdf(pdf(), {100, 200, 300, 400});
        app_port_ = free_port();
        app_ = start(KT739_APP_PATH,
                     {"server", "-o", "server-port=" + std::to_string(app_port_), "-o",
                      "spool-directory=" + (folder_ / "state").string(), "-o",
                      "log-file=" + (folder_ / "server.log").string(), "-o", "log-level=error"},
                     folder_);
        wait_for_port(app_port_);
        std::this_thread::sleep_for(200ms);
        const std::string system = "ipp://localhost:" + std::to_string(app_port_) + "/ipp/system";
        // The name "card" given here is the one in the /ipp/print/card paths used for printing,
        // and the device is the folder that lp_and_wait searches.
        run(KT739_APP_PATH,
            {"add", "-u", system, "-d", "card", "-m", "kt739", "-v", "file://" + device().string()},
            folder_);
        // This one connection serves every print_and_wait, so connecting is not part of the times
        // measured there.
        http_ = httpConnect2("127.0.0.1", app_port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED,
                             1, 10000, nullptr);
        start_cups();
    }

    std::string cups_host() const { return "127.0.0.1:" + std::to_string(cups_port_); }

    // As the CUPS client test sets it up: a private configuration, the queue made by lpadmin
    // -m everywhere, its page size the card.
    void start_cups() {
        const std::optional<fs::path> cupsd = find_program("cupsd");
        const std::optional<fs::path> lpadmin = find_program("lpadmin");
        lp_ = find_program("lp");
        // All three programs are needed. Returning here leaves cupsd_ at 0, which makes has_cups
        // false and the CUPS benchmarks skip.
        if (!cupsd || !lpadmin || !lp_) {
            return;
        }
        const fs::path cups = folder_ / "cups";
        for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
            fs::create_directories(cups / sub);
        }
        // Writable for everyone with the sticky bit, like /tmp, so that helpers running as another
        // user can make files but not remove each other's.
        chmod((cups / "tmp").c_str(), 01777);
        cups_port_ = free_port();
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the scheduler is started to read it. The same holds for cupsd.conf
        // below.
        std::ofstream(cups / "root" / "cups-files.conf")
            << "ServerRoot " << (cups / "root").string() << "\nRequestRoot "
            << (cups / "spool").string() << "\nCacheDir " << (cups / "cache").string()
            << "\nStateDir " << (cups / "state").string() << "\nTempDir " << (cups / "tmp").string()
            << "\nErrorLog " << (cups / "log" / "error_log").string() << "\nAccessLog "
            << (cups / "log" / "access_log").string() << "\nSystemGroup root\n";
        std::ofstream(cups / "root" / "cupsd.conf")
            << "Listen 127.0.0.1:" << cups_port_
            << "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        // -f keeps the scheduler in the foreground, so the pid stored here is the scheduler's own
        // and stop can end it and wait for it.
        cupsd_ = start(*cupsd,
                       {"-f", "-c", (cups / "root" / "cupsd.conf").string(), "-s",
                        (cups / "root" / "cups-files.conf").string()},
                       folder_);
        wait_for_port(cups_port_);
        // After -p, -E enables the queue and lets it accept jobs. -m everywhere builds the queue
        // from the printer's answers, so the application must be running by now.
        run(*lpadmin,
            {"-h", cups_host(), "-p", "kt739", "-E", "-v",
             "ipp://127.0.0.1:" + std::to_string(app_port_) + "/ipp/print/card", "-m",
             "everywhere"},
            folder_);
        // The scheduler makes the queue's PPD after lpadmin returns; the page size waits for
        // it.
        std::this_thread::sleep_for(2s);
        run(*lpadmin, {"-h", cups_host(), "-p", "kt739", "-o", "PageSize=53.98x85.6mm.Borderless"},
            folder_);
    }

    fs::path folder_;
    int app_port_ = 0;
    pid_t app_ = 0;
    http_t* http_ = nullptr;
    int cups_port_ = 0;
    pid_t cupsd_ = 0;
    std::optional<fs::path> lp_;
};

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// One iteration: the app's job, then the program's; the iteration's time is the app's.
void BM_png_photo_job_app_and_program(benchmark::State& state) {
    servers& s = servers::get();
    const fs::path out = s.folder() / "program.prn";
    double app = 0, program = 0;
    // Static because the library may call this function several times to settle the iteration
    // count; the job names go on counting across the calls.
    static int jobs = 0;
    for (auto _ : state) {
        auto begun = clock_type::now();
        if (!s.print_and_wait(s.photo(), "image/png", "photo-" + std::to_string(++jobs))) {
            state.SkipWithError("the job did not complete");
            return;
        }
        const double took = seconds_since(begun);
        app += took;
        begun = clock_type::now();
        // Its time includes starting the process, whereas the application's server is already
        // running when its job is sent.
        if (run(KT739_PROGRAM_PATH, {"print", s.photo().string(), "--color", "-o", out.string()},
                s.folder()) != 0) {
            state.SkipWithError("kt739 print failed");
            return;
        }
        program += seconds_since(begun);
        // Only the application's time is given to the library, which therefore also bases the
        // number of iterations on it.
        state.SetIterationTime(took);
    }
    // kAvgIterations divides the sum by the iterations: 3 jobs taking 0.6 s together give 0.6 *
    // 1000 / 3 = 200 ms.
    state.counters["app_ms"] = benchmark::Counter(app * 1000, benchmark::Counter::kAvgIterations);
    state.counters["program_ms"] =
        benchmark::Counter(program * 1000, benchmark::Counter::kAvgIterations);
    // A ratio of the two sums, so long iterations weigh more than in a mean of ratios; above 1 the
    // application took longer than the program.
    state.counters["app_over_program"] = app / program;
}
BENCHMARK(BM_png_photo_job_app_and_program)->UseManualTime()->Unit(benchmark::kMillisecond);

void lp_through_cups(benchmark::State& state, const fs::path& file, const std::string& kind) {
    servers& s = servers::get();
    // Skipping with a message keeps the other results, where a failure would end the run.
    if (!s.has_cups()) {
        state.SkipWithError("the CUPS scheduler or its clients are not installed");
        return;
    }
    // Titles name the device's files, so they are never used twice.
    static int jobs = 0;
    for (auto _ : state) {
        const auto begun = clock_type::now();
        if (!s.lp_and_wait(file, kind + "-" + std::to_string(++jobs))) {
            state.SkipWithError("the card did not reach the device");
            return;
        }
        state.SetIterationTime(seconds_since(begun));
        // Waits after the time has been recorded, so it does not count. Without it the next card
        // would sit behind the queue's unfinished job and its time would include that wait.
        s.wait_for_idle_queue();
    }
}

void BM_lp_png_card_through_cups(benchmark::State& state) {
    // get() builds the servers here if no earlier benchmark has, before the timed loop begins.
    lp_through_cups(state, servers::get().photo(), "lp-png");
}
BENCHMARK(BM_lp_png_card_through_cups)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_lp_pdf_card_through_cups(benchmark::State& state) {
    lp_through_cups(state, servers::get().pdf(), "lp-pdf");
}
BENCHMARK(BM_lp_pdf_card_through_cups)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
