// A data merge of 1,000 cards, each with a photo, a name and a Code 128 barcode from its row,
// read and printed through the driver into a sink that keeps nothing: in CPU time of the whole
// process (the driver's and the decoders' threads included) a card. Every row names the same
// photo, which is decoded once; beside it every row names a photo of its own (hard links to the
// same file, so only the decoding differs), and the merge's reading alone.
#include <benchmark/benchmark.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "gdi/driver_library.h"
#include "merge/data_merge.h"
#include "options/settings_options.h"
#include "printing/driver_path.h"
#include "printing/print_job.h"

namespace kt739::bench {
namespace {

constexpr int cards = 1000;
constexpr int photo_width = 480;
constexpr int photo_height = 600;

const char* const layout_json = R"({"cards": [{"elements": [
    {"type": "rect", "x": 0, "y": 0, "width": 54, "height": 12, "fill": "#203050"},
    {"type": "image", "src": "{{photo}}", "x": 4, "y": 16, "width": 20, "height": 25},
    {"type": "text", "text": "{{name}}", "x": 27, "y": 16, "size": 9, "bold": true},
    {"type": "text", "text": "Staff {{id}}", "x": 27, "y": 22, "size": 7},
    {"type": "barcode", "symbology": "code128", "data": "{{id}}", "x": 2, "y": 62,
     "width": 50, "height": 18}]}]})";

// Smooth shading with grain, as a portrait's skin and backdrop are, in colour.
std::vector<std::uint8_t> photo_pixels() {
    std::vector<std::uint8_t> rgb(std::size_t(photo_width) * photo_height * 3);
    std::mt19937 rng(739);
    std::uniform_int_distribution<int> grain(-8, 8);
    for (int y = 0; y < photo_height; ++y) {
        for (int x = 0; x < photo_width; ++x) {
            const double shade =
                128 + 90 * std::sin(x / 41.0) * std::cos(y / 57.0) + (x - y) / 12.0;
            std::uint8_t* p = &rgb[(std::size_t(y) * photo_width + std::size_t(x)) * 3];
            for (int c = 0; c < 3; ++c) {
                p[c] = std::uint8_t(std::clamp(shade + 12 * (c - 1) + grain(rng), 0.0, 255.0));
            }
        }
    }
    return rgb;
}

// The layout, the photo and the two data files in a folder of their own for the run.
class merge_files_on_disk {
  public:
    merge_files_on_disk() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kt739-merge-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::ofstream(folder_ / "card.json") << layout_json;
        const std::vector<std::uint8_t> rgb = photo_pixels();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = photo_width;
        image.height = photo_height;
        image.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&image, (folder_ / "photo.png").c_str(), 0, rgb.data(), 0, nullptr);
        std::ofstream same(folder_ / "same.csv");
        std::ofstream own(folder_ / "own.csv");
        same << "name,id,photo\n";
        own << "name,id,photo\n";
        for (int row = 1; row <= cards; ++row) {
            const std::string id = "0739-" + std::to_string(10000 + row);
            const std::string name = "\"Person " + std::to_string(row) + ", Example\"";
            same << name << ',' << id << ",photo.png\n";
            const std::string photo = "photo-" + std::to_string(row) + ".png";
            std::filesystem::create_hard_link(folder_ / "photo.png", folder_ / photo);
            own << name << ',' << id << ',' << photo << '\n';
        }
    }
    ~merge_files_on_disk() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

  private:
    std::filesystem::path folder_;
};

const merge_files_on_disk& files() {
    static const merge_files_on_disk made;
    return made;
}

void print_merge(benchmark::State& state, const std::string& data) {
    const tools::settings_options options;
    const tools::printer_setup printer(options);
    spooler::set_sink(printer.handle(), std::make_shared<discarding_sink>());
    const gdi::driver_library driver(tools::find_driver(""));
    const tools::image_loader images;
    for (auto _ : state) {
        const std::vector<tools::card> merged =
            tools::merge_files(files() / "card.json", files() / data, std::nullopt);
        tools::print_cards(driver, printer, merged, u"bench", images);
    }
    state.counters["cpu/card"] = benchmark::Counter(
        cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MergeSamePhoto(benchmark::State& state) {
    print_merge(state, "same.csv");
}
void BM_MergePhotoPerRow(benchmark::State& state) {
    print_merge(state, "own.csv");
}

// Reading the data and the layout per row, the images found: before anything is printed.
void BM_MergeReadingOnly(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tools::merge_files(files() / "card.json", files() / "same.csv", std::nullopt).size());
    }
    state.counters["cpu/card"] = benchmark::Counter(
        cards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MergeSamePhoto)->MeasureProcessCPUTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_MergePhotoPerRow)->MeasureProcessCPUTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_MergeReadingOnly)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kt739::bench
