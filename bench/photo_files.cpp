// Writes photo-like images for the job benchmarks, each different from the others: smooth
// shading, a head-and-shoulders shape placed by the image's number and sensor-like grain, so
// that each file holds as much to decode as a real photo of its size.
//   photo_files FOLDER COUNT [png|jpeg] [WIDTH HEIGHT]     default png, 640 x 480
// The images are written on all the machine's threads; photo-N.png (or .jpg) from 0.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// Fills a folder with synthetic photos, one per number from 0 to count - 1. The command line
// becomes one request that the worker threads only read. Each worker takes the next number from a
// shared counter, paints that image's RGB bytes in memory and hands them to the PNG or JPEG
// writer. The first failed write sets a shared flag that stops the workers from starting further
// images. The folder must already exist, as nothing here creates it.
struct request {
    std::filesystem::path folder;
    long count = 0;
    bool jpeg = false;
    int width = 640;
    int height = 480;
};

std::vector<std::uint8_t> photo_pixels(const request& r, long number) {
    // Seeding from the number alone makes an image the same on every run, whichever thread paints
    // it. The order of the draws below is part of the result: moving one changes the picture.
    std::mt19937 rng(std::uint32_t(739 + number));
    std::uniform_real_distribution<double> place(0.3, 0.7);
    std::normal_distribution<double> grain(0, 6);
    const double head_x = place(rng) * r.width, head_y = place(rng) * r.height * 0.7;
    // The radius is 0.18 to 0.22 of the height: about 86 to 106 pixels at 480.
    const double head_r = r.height * (0.15 + 0.1 * place(rng));
    const double tint[3] = {place(rng), place(rng), place(rng)};
    std::vector<std::uint8_t> pixels(std::size_t(r.width) * std::size_t(r.height) * 3);
    std::uint8_t* p = pixels.data();
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x, p += 3) {
            const double t = double(y) / r.height;
            double shade = 150 + 60 * std::sin(x / (30.0 + number % 17)) * std::cos(y / 47.0);
            const double dx = (x - head_x) / head_r, dy = (y - head_y) / (head_r * 1.25);
            // Tested before the shoulders, which start one radius below the centre while the head
            // reaches 1.25 radii, so the chin stays in front.
            if (dx * dx + dy * dy < 1) {
                shade = 190 - 50 * dx;
            } else if (y > head_y + head_r && std::abs(x - head_x) < head_r * (1.2 + t)) {
                shade = 50 + 20 * t;
            }
            for (int c = 0; c < 3; ++c) {
                const double v = shade * (0.7 + 0.5 * tint[c]) + grain(rng);
                // Grain can push a value outside 0 to 255, and converting such a double to a byte
                // is undefined, so the clamp comes first.
                p[c] = std::uint8_t(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return pixels;
}

bool write_png(const std::filesystem::path& path, const request& r,
               const std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(r.width);
    image.height = png_uint_32(r.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, as photo_pixels
    // lays them out.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool write_jpeg(const std::filesystem::path& path, const request& r,
                const std::vector<std::uint8_t>& pixels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(r.width);
    info.image_height = JDIMENSION(r.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set earlier; they also reset the quality,
    // so that is set afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < r.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[std::size_t(y) * std::size_t(r.width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes the buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: photo_files FOLDER COUNT [png|jpeg] [WIDTH HEIGHT]\n");
        return 2;
    }
    request r;
    r.folder = argv[1];
    // Text that is not a number gives 0, which the range check below rejects.
    r.count = std::atol(argv[2]);
    r.jpeg = argc >= 4 && std::string(argv[3]) == "jpeg";
    if (argc == 6) {
        r.width = std::atoi(argv[4]);
        r.height = std::atoi(argv[5]);
    }
    if (r.count <= 0 || r.width <= 0 || r.height <= 0 || r.width > 10000 || r.height > 10000) {
        std::fprintf(stderr, "photo_files: the count and the size must be positive\n");
        return 2;
    }
    std::atomic<long> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        // The atomic increment gives each number to one worker only. After a failure, images
        // already under way are still finished.
        for (long n = next++; n < r.count && !failed; n = next++) {
            const std::filesystem::path path =
                r.folder / ("photo-" + std::to_string(n) + (r.jpeg ? ".jpg" : ".png"));
            const std::vector<std::uint8_t> pixels = photo_pixels(r, n);
            if (!(r.jpeg ? write_jpeg(path, r, pixels) : write_png(path, r, pixels))) {
                std::fprintf(stderr, "photo_files: cannot write %s\n", path.c_str());
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is unknown; one worker still runs then.
    std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()));
    for (std::thread& thread : threads) {
        thread = std::thread(work);
    }
    for (std::thread& thread : threads) {
        // The workers hold references to main's locals, so all must end before main reads the flag
        // and returns.
        thread.join();
    }
    return failed ? 1 : 0;
}
