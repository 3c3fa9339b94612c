// Many device instances on many threads: fifty jobs of mixed cards, played by eight threads at
// once with a device instance per job, send byte for byte what they send played one after
// another.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <fstream>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "kernel/kernel_control.h"
#include "layout/layout_reader.h"
#include "layout/svg_path.h"
#include "options/settings_options.h"
#include "printer/stream.h"
#include "printing/print_job.h"
#include "spooler/spooler_control.h"
#include "tools/tools_test_support.h"

namespace kt739::tools {
namespace {

using test::scratch_folder;

constexpr std::size_t job_count = 50;
constexpr std::size_t thread_count = 8;
constexpr int color_modes = 4;

// One job: the printer's stored colour mode, the settings the application asks for and the
// cards of its one document.
struct job_plan {
    int color_mode = 0;
    settings_options options;
    std::vector<card> cards;
};

element element_of(element_kind kind) {
    element e;
    e.kind = std::move(kind);
    return e;
}

layout_box box_mm(double x, double y, double width, double height) {
    return {millimetres(x), millimetres(y), millimetres(width), millimetres(height)};
}

// Small images keep the cards cheap under the sanitizers: an opaque colour ramp and one with
// a transparent half.
void write_images(const scratch_folder& folder) {
    constexpr int width = 12, height = 9;
    std::vector<std::uint8_t> opaque, with_alpha;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto r = std::uint8_t(x * 255 / (width - 1));
            const auto g = std::uint8_t(y * 255 / (height - 1));
            opaque.insert(opaque.end(), {r, g, std::uint8_t(255 - r)});
            with_alpha.insert(with_alpha.end(), {g, r, 40, std::uint8_t(x < width / 2 ? 255 : 0)});
        }
    }
    test::write_png(folder / "ramp.png", width, height, false, opaque);
    test::write_png(folder / "cutout.png", width, height, true, with_alpha);
}

// A card of every kind of element, varied by n: fills, outlines, curves, text in three faces,
// gradients both ways and images stretched, rotated, blended and keyed.
card mixed_card(std::size_t n, const scratch_folder& folder) {
    const double shift = double(n % 5);
    const rgb ink =
        make_rgb(unsigned(n * 53 % 256), unsigned(n * 97 % 256), unsigned(n * 31 % 256));
    card c;
    c.orientation = n % 3 == 0   ? std::nullopt
                    : n % 3 == 1 ? std::optional(card_orientation::portrait)
                                 : std::optional(card_orientation::landscape);
    if (n % 4 == 3) {
        c.copies = 2;
    }
    c.elements.push_back(element_of(gradient_element{
        box_mm(0, 0, 50, 12), ink, make_rgb(255, 255, 255),
        n % 2 == 0 ? gradient_direction::horizontal : gradient_direction::vertical}));
    c.elements.push_back(element_of(rect_element{box_mm(2 + shift, 14, 20, 10),
                                                 {make_rgb(200, 40, 40), ink, millimetres(0.5)},
                                                 millimetres(double(n % 3))}));
    c.elements.push_back(element_of(
        ellipse_element{box_mm(26, 14 + shift, 18, 12), {std::nullopt, ink, millimetres(0.8)}}));
    c.elements.push_back(
        element_of(polygon_element{{{millimetres(5), millimetres(30)},
                                    {millimetres(20 + shift), millimetres(32)},
                                    {millimetres(12), millimetres(44)}},
                                   {make_rgb(20, 120, 220), std::nullopt, millimetres(0.25)}}));
    c.elements.push_back(
        element_of(line_element{{millimetres(2), millimetres(47)},
                                {millimetres(48), millimetres(49 - shift)},
                                ink,
                                n % 2 == 0 ? std::nullopt : std::optional(millimetres(0.6))}));
    c.elements.push_back(element_of(
        path_element{parse_svg_path("M 26 30 C 30 26 38 34 44 30 L 44 44 Q 35 38 26 44 Z"),
                     {make_rgb(90, 200, 60), make_rgb(0, 0, 0), millimetres(0.3)},
                     n % 2 == 0 ? fill_rule::nonzero : fill_rule::evenodd}));
    text_element text;
    text.text = "Card " + std::to_string(n) + " · Ünïcödé";
    text.at = {millimetres(2), millimetres(4)};
    text.font = n % 3 == 0 ? "DejaVu Sans" : n % 3 == 1 ? "DejaVu Serif" : "DejaVu Sans Mono";
    text.size = {7.0 + double(n % 4), length_unit::pt};
    text.bold = n % 2 == 1;
    text.italic = n % 4 >= 2;
    text.color = ink;
    if (n % 3 == 2) {
        text.width = millimetres(46);
        text.align = text_align::center;
        text.background = make_rgb(250, 240, 200);
    }
    c.elements.push_back(element_of(text));
    // A stretch, a blend of an image with transparent pixels, a rotation and a colour key by
    // turns, and a copy at the image's own size on every card.
    image_element image;
    image.source = folder / (n % 4 == 1 ? "cutout.png" : "ramp.png");
    image.area = box_mm(30, 2, 14, 9);
    image.fit = n % 3 == 0   ? image_fit::stretch
                : n % 3 == 1 ? image_fit::contain
                             : image_fit::cover;
    if (n % 4 == 1) {
        image.opacity = 0.5;
    } else if (n % 4 == 2) {
        image.rotate = 15;
    } else if (n % 4 == 3) {
        image.transparent = make_rgb(0, 0, 255);
    }
    c.elements.push_back(element_of(image));
    image_element copy;
    copy.source = folder / "ramp.png";
    copy.area = {millimetres(46), millimetres(2), {12, length_unit::dot}, {9, length_unit::dot}};
    copy.fit = image_fit::stretch;
    c.elements.push_back(element_of(copy));
    return c;
}

// The printer files, one for each stored colour mode: an application's settings never select
// ColorMode 2, the printer's own can.
std::vector<std::filesystem::path> write_printer_files(const scratch_folder& folder) {
    std::vector<std::filesystem::path> files;
    for (int mode = 0; mode < color_modes; ++mode) {
        files.push_back(folder / ("printer-" + std::to_string(mode) + ".json"));
        std::ofstream(files.back())
            << "{\"stored_settings\": {\"private\": {\"ColorMode\": " << mode << "}}}";
    }
    return files;
}

// Fifty jobs of one to three cards from a pool of mixed cards and the sample layouts, every
// colour mode with every orientation the application can ask for, and dithered halftoning now
// and then.
std::vector<job_plan> plan_jobs(const scratch_folder& folder) {
    write_images(folder);
    const std::vector<std::filesystem::path> printers = write_printer_files(folder);
    std::vector<card> pool;
    for (std::size_t n = 0; n < 12; ++n) {
        pool.push_back(mixed_card(n, folder));
    }
    // The program's sample layouts, photographs and all.
    for (const char* name : {"id-card.json", "badge.json", "landscape.json"}) {
        const layout sample =
            read_layout_file(std::filesystem::path(KT739_SOURCE_DIR) / "examples" / name);
        pool.insert(pool.end(), sample.cards.begin(), sample.cards.end());
    }
    std::vector<job_plan> jobs(job_count);
    for (std::size_t j = 0; j < job_count; ++j) {
        job_plan& job = jobs[j];
        job.color_mode = int(j % color_modes);
        job.options.printer_file = printers[std::size_t(job.color_mode)].string();
        const std::size_t orientation = j / color_modes % 3;
        if (orientation != 0) {
            job.options.orientation =
                orientation == 1 ? card_orientation::portrait : card_orientation::landscape;
        }
        if (j % 5 == 4) {
            job.options.assignments = {"HalftoneMode=4", "PatternIndexA=2"};
        }
        for (std::size_t i = 0; i <= j % 3; ++i) {
            job.cards.push_back(pool[(j * 5 + i * 7) % pool.size()]);
        }
    }
    return jobs;
}

// The job on a printer of its own, registered for the job's length; the bytes it received.
std::vector<std::uint8_t> play(const gdi::driver_library& driver, const job_plan& job,
                               std::size_t index) {
    const printer_setup printer(job.options);
    const auto sink = std::make_shared<spooler::memory_sink>();
    spooler::set_sink(printer.handle(), sink);
    print_cards(driver, printer, job.cards, u"job " + to_utf16(std::to_string(index)),
                image_loader());
    return sink->bytes();
}

// Empty when the streams are equal, else where they part.
std::string difference(const std::vector<std::uint8_t>& expected,
                       const std::vector<std::uint8_t>& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    if (at == expected.size() && at == actual.size()) {
        return {};
    }
    return std::to_string(expected.size()) + " bytes expected, " + std::to_string(actual.size()) +
           " sent, first difference at byte " + std::to_string(at);
}

TEST(ParallelJobs, EightThreadsSendWhatTheJobsSendOneAfterAnother) {
    const scratch_folder folder;
    const std::vector<job_plan> jobs = plan_jobs(folder);
    const gdi::driver_library driver(test::driver_path());
    const std::size_t live_before = kernel::live_allocations();

    std::vector<std::vector<std::uint8_t>> reference(job_count);
    for (std::size_t j = 0; j < job_count; ++j) {
        reference[j] = play(driver, jobs[j], j);
        const printer::document document = printer::parse_stream(reference[j]);
        ASSERT_EQ(document.pages.size(), jobs[j].cards.size()) << "job " << j;
        ASSERT_EQ(printer_setup(jobs[j].options).resolved().Private.ColorMode,
                  DWORD(jobs[j].color_mode))
            << "job " << j;
    }

    // Every thread takes the next job not yet taken, from the moment all of them are ready.
    std::vector<std::vector<std::uint8_t>> sent(job_count);
    std::vector<std::string> failures(job_count);
    std::atomic<std::size_t> next{0};
    std::latch ready(thread_count);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        threads.emplace_back([&] {
            ready.arrive_and_wait();
            for (std::size_t j = next++; j < job_count; j = next++) {
                try {
                    sent[j] = play(driver, jobs[j], j);
                } catch (const std::exception& error) {
                    failures[j] = error.what();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (std::size_t j = 0; j < job_count; ++j) {
        EXPECT_EQ(failures[j], "") << "job " << j;
        EXPECT_EQ(difference(reference[j], sent[j]), "")
            << "job " << j << " (ColorMode " << jobs[j].color_mode << ", " << jobs[j].cards.size()
            << " cards)";
    }
    EXPECT_EQ(kernel::live_allocations(), live_before);
}

} // namespace
} // namespace kt739::tools
