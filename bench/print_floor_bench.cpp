// The whole `kt739 print` of a full-card photo against its floor: a program that only decodes
// the same file into memory (decode_floor). Each iteration runs both as processes, one after
// the other, so that both see the same machine; the medians of their wall and CPU times and
// the ratios of those medians come from the one run. A photo-like 648 x 1027 PNG of about
// 1.5 MB and the same pixels as a JPEG, both made here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/image_bytes.h"

extern char** environ;

namespace {

constexpr int photo_width = 648;
constexpr int photo_height = 1027;

// A portrait's shapes: a backdrop shaded top to bottom, a dark coat, a face, with sensor noise
// on every channel, so that the file holds as much to decode as a real photo of that size.
std::vector<std::uint8_t> photo_pixels() {
    std::mt19937 rng(11);
    std::normal_distribution<double> grain(0, 6);
    std::normal_distribution<double> fine(0, 3);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{photo_width} * photo_height * 3);
    for (int y = 0; y < photo_height; ++y) {
        for (int x = 0; x < photo_width; ++x) {
            const double X = x * 360.0 / photo_width;
            const double Y = y * 450.0 / photo_height;
            const double t = Y / 450;
            double c[3] = {200 - 40 * t, 212 - 35 * t, 228 - 25 * t};
            const auto inside = [&](double cx, double cy, double rx, double ry) {
                return std::pow((X - cx) / rx, 2) + std::pow((Y - cy) / ry, 2) < 1;
            };
            if (inside(180, 470, 175, 130)) {
                c[0] = 40, c[1] = 52, c[2] = 86;
            }
            if (inside(180, 190, 78, 98)) {
                c[0] = 226, c[1] = 180, c[2] = 150;
            }
            const double n = grain(rng);
            for (const double v : c) {
                rgb.push_back(std::uint8_t(std::clamp(v + n + fine(rng), 0.0, 255.0)));
            }
        }
    }
    return rgb;
}

// Unfiltered rows in one zlib stream at zlib's default level, as many tools write a photo.
std::vector<std::uint8_t> photo_png(const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> rows;
    const std::size_t row = std::size_t{photo_width} * 3;
    for (std::size_t y = 0; y < photo_height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), rgb.begin() + std::ptrdiff_t(y * row),
                    rgb.begin() + std::ptrdiff_t((y + 1) * row));
    }
    std::vector<std::uint8_t> png = kt739::test::png_head(photo_width, photo_height, 8, 2);
    kt739::test::append_png_chunk(png, "IDAT", kt739::test::zlib_stream(rows, 6));
    kt739::test::append_png_chunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> photo_jpeg(const std::vector<std::uint8_t>& rgb) {
    return kt739::test::encode_jpeg(photo_width, photo_height, rgb, 90);
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.string());
    }
    std::fclose(file);
}

struct process_times {
    double wall = 0;
    double cpu = 0;
};

// Runs the program to its end, its output thrown away; the times of that process alone.
process_times run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot run " + command[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(command[0] + " failed");
    }
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {wall.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A folder of its own with the photo in both formats, removed at the end.
class photo_folder {
  public:
    photo_folder() {
        path_ = std::filesystem::temp_directory_path() /
                ("kt739-print-floor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        const std::vector<std::uint8_t> rgb = photo_pixels();
        write_file(path_ / "photo.png", photo_png(rgb));
        write_file(path_ / "photo.jpg", photo_jpeg(rgb));
    }
    ~photo_folder() { std::filesystem::remove_all(path_); }
    photo_folder(const photo_folder&) = delete;
    photo_folder& operator=(const photo_folder&) = delete;

    std::filesystem::path operator/(const char* name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void BM_PrintOverFloor(benchmark::State& state, const char* photo) {
    const photo_folder folder;
    const std::string image = (folder / photo).string();
    const std::vector<std::string> print = {KT739_PROGRAM_PATH, "print", image, "-o",
                                            (folder / "out.prn").string()};
    const std::vector<std::string> floor = {KT739_DECODE_FLOOR_PATH, image};
    // Once each before counting: the files and programs in the page cache.
    run(print);
    run(floor);
    std::vector<double> print_wall, print_cpu, floor_wall, floor_cpu;
    for (auto _ : state) {
        const process_times p = run(print);
        const process_times f = run(floor);
        print_wall.push_back(p.wall);
        print_cpu.push_back(p.cpu);
        floor_wall.push_back(f.wall);
        floor_cpu.push_back(f.cpu);
        state.SetIterationTime(p.wall + f.wall);
    }
    state.counters["print_ms"] = median(print_wall) * 1e3;
    state.counters["floor_ms"] = median(floor_wall) * 1e3;
    state.counters["print_cpu_ms"] = median(print_cpu) * 1e3;
    state.counters["floor_cpu_ms"] = median(floor_cpu) * 1e3;
    state.counters["wall_ratio"] = median(print_wall) / median(floor_wall);
    state.counters["cpu_ratio"] = median(print_cpu) / median(floor_cpu);
    state.SetLabel(std::to_string(std::filesystem::file_size(image)) + " bytes");
}

BENCHMARK_CAPTURE(BM_PrintOverFloor, png, "photo.png")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);
BENCHMARK_CAPTURE(BM_PrintOverFloor, jpeg, "photo.jpg")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);

} // namespace
