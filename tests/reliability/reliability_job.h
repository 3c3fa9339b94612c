// The job the reliability sweeps play: a two-page document through the front and the built
// driver library with every kind of drawing call and the copy-count escape, played the way an
// application plays it (a refused call abandons the document, the device is still disabled),
// and what each call answered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device_fixture.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "gdi/driver_library.h"
#include "gdi/path.h"
#include "printer/stream.h"

namespace kt739::reliability {

namespace gdi = kt739::gdi;

// A colour mode of the sweeps. A banded mode gets its page in strips because no bitmap of the
// whole page can be had: every allocation above the limit fails for the whole job.
struct job_mode {
    const char* name;
    DWORD color_mode;
    std::size_t largest_allocation; // 0: no limit
};

constexpr job_mode kJobModes[] = {
    {"BgrColour", 3, 0},
    {"OneBit", 0, 0},
    {"BandedEightBit", 1, 600000},
};

constexpr ULONG kCopies = 2;

// The bitmaps the job draws from, made once and kept for every run.
struct job_sources {
    job_sources() : photo(gdi::bitmap::rgb({16, 12}, BMF_24BPP)) {
        auto view = photo.view();
        for (LONG y = 0; y < 12; ++y) {
            for (LONG x = 0; x < 16; ++x) {
                BYTE shade = BYTE(x * 16 + y * 4);
                view.set_pixel(x, y, ULONG(shade) | ULONG(BYTE(255 - shade)) << 8 | 0x40u << 16);
            }
        }
    }
    gdi::bitmap photo;
};

// What one document answered: the calls that threw and why.
struct document_result {
    bool completed = false;
    std::vector<std::string> job_call_errors;     // job calls never fail once enabled
    std::vector<std::string> drawing_call_errors; // a drawing call the front refused
    std::vector<std::string> wrong_answers;       // a call that answered what it must not
};

// One application call; a call that throws ends the document.
class application {
  public:
    application(gdi::device_context& dc, document_result& result) : dc_(dc), result_(result) {}

    // A job call: nothing an allocation or the spooler does makes it fail.
    bool job(const char* name, const std::function<void()>& call) {
        return run(name, call, result_.job_call_errors);
    }
    // A drawing call (and the end of a banded page, which plays them): it may be refused when
    // memory runs out, and then says so.
    bool draw(const char* name, const std::function<void()>& call) {
        return run(name, call, result_.drawing_call_errors);
    }
    void wrong(const std::string& what) { result_.wrong_answers.push_back(what); }

    gdi::device_context& dc() { return dc_; }

  private:
    bool run(const char* name, const std::function<void()>& call,
             std::vector<std::string>& errors) {
        try {
            call();
            return true;
        } catch (const gdi::gdi_error& e) {
            errors.push_back(std::string(name) + ": " + e.what());
        }
        if (dc_.in_document()) {
            try {
                dc_.abort_doc();
            } catch (const gdi::gdi_error& e) {
                result_.job_call_errors.push_back(std::string("abort_doc: ") + e.what());
            }
        }
        return false;
    }

    gdi::device_context& dc_;
    document_result& result_;
};

// Every drawing call of the front once, placed a little differently on each page.
inline bool draw_page(application& app, const job_sources& s, LONG page) {
    gdi::device_context& dc = app.dc();
    const LONG d = page * 8;
    const gdi::bitmap& photo = s.photo;
    gdi::path ellipse;
    ellipse.ellipse(70 + d, 80, 100 + d, 110);
    gdi::path frame;
    frame.rectangle(110 + d, 80, 140 + d, 110);
    gdi::path triangle;
    triangle.move_to(150 + d, 80).line_to(180 + d, 110).line_to(150 + d, 110).close();
    gdi::pen wide;
    wide.width = 3;
    gdi::font_spec font;
    font.points = 5;
    const gdi::gradient_vertex ends[] = {{10 + d, 80, 0xFFFFFF}, {60 + d, 100, 0x000000}};
    const GRADIENT_RECT mesh[] = {{0, 1}};
    const gdi::gradient_vertex corners[] = {
        {10 + d, 150, 0xFF0000}, {40 + d, 150, 0x00FF00}, {10 + d, 170, 0x0000FF}};
    const GRADIENT_TRIANGLE triangles[] = {{0, 1, 2}};
    const RECTL painted[] = {{50 + d, 10, 70 + d, 30}};
    const DWORD copies = kCopies;
    DWORD in_effect = 0;

    return app.draw("fill_rect", [&] {
        dc.fill_rect({10 + d, 10, 40 + d, 30}, 0x000000);
    }) && app.draw("paint", [&] {
        dc.paint(painted, 0x808080);
    }) && app.draw("bit_blt", [&] {
        dc.bit_blt({80 + d, 10, 96 + d, 22}, photo.at(), ROP4_SRCCOPY);
    }) && app.draw("copy_bits", [&] {
        dc.copy_bits({100 + d, 10, 116 + d, 22}, photo.at());
    }) && app.draw("line", [&] {
        dc.line(10 + d, 40, 120 + d, 45, 0x000000);
    }) && app.draw("stretch_blt", [&] {
        dc.stretch_blt({10 + d, 50, 42 + d, 74}, photo.whole());
    }) && app.draw("plg_blt", [&] {
        dc.plg_blt({gdi::page_point{50.0 + d, 50}, gdi::page_point{80.0 + d, 55},
                    gdi::page_point{45.0 + d, 75}},
                   photo.whole());
    }) && app.draw("alpha_blend", [&] {
        dc.alpha_blend({90 + d, 50, 106 + d, 62}, photo.whole(), 128);
    }) && app.draw("transparent_blt", [&] {
        dc.transparent_blt({110 + d, 50, 126 + d, 62}, photo.whole(), photo.view().pixel(0, 0));
    }) && app.draw("gradient_fill rectangle", [&] {
        dc.gradient_fill(ends, mesh, gdi::gradient_direction::horizontal);
    }) && app.draw("gradient_fill triangle", [&] {
        dc.gradient_fill(corners, triangles);
    }) && app.draw("fill_path", [&] {
        dc.fill_path(ellipse, 0x000000);
    }) && app.draw("stroke_path", [&] {
        dc.stroke_path(frame, 0x000000, wide);
    }) && app.draw("stroke_and_fill_path", [&] {
        dc.stroke_and_fill_path(triangle, 0x000000, gdi::pen{}, 0x404040, gdi::fill_mode::winding);
    }) && app.draw("text_out", [&] {
        dc.text_out(10 + d, 130, "KT", font, 0x000000, 0xFFFFFF);
    }) && app.draw("escape", [&] {
        ULONG answer =
            dc.escape(SETCOPYCOUNT, {reinterpret_cast<const BYTE*>(&copies), sizeof(copies)},
                      {reinterpret_cast<BYTE*>(&in_effect), sizeof(in_effect)});
        if (answer != 1 || in_effect != kCopies) {
            app.wrong("SETCOPYCOUNT answered " + std::to_string(answer) + " with " +
                      std::to_string(in_effect) + " copies");
        }
    }) && app.draw("fill_rect", [&] {
        dc.fill_rect({10 + d, 180, 60 + d, 190}, 0x000000);
    });
}

// The whole document; its pages end through the driver's bands on a banding surface.
inline document_result play_document(gdi::device_context& dc, const job_sources& sources) {
    document_result result;
    application app(dc, result);
    if (!app.job("start_doc", [&] { dc.start_doc(u"reliability"); })) {
        return result;
    }
    for (LONG page = 0; page < 2; ++page) {
        if (!app.job("start_page", [&] { dc.start_page(); }) || !draw_page(app, sources, page)) {
            return result;
        }
        auto end_page = [&] { dc.end_page(); };
        if (!(dc.banding() ? app.draw("end_page", end_page) : app.job("end_page", end_page))) {
            return result;
        }
    }
    result.completed = app.job("end_doc", [&] { dc.end_doc(); });
    return result;
}

// A printer storing the mode's settings, whose sink the tests read.
class job_printer {
  public:
    explicit job_printer(const job_mode& mode)
        : settings_(test::settings_with(mode.color_mode, 1)),
          printer_(test::printer_storing(settings_)),
          sink_(std::dynamic_pointer_cast<spooler::memory_sink>(
              spooler::get_sink(printer_.handle()))) {}

    HANDLE handle() const { return printer_.handle(); }
    std::vector<std::uint8_t> bytes() const { return sink_->bytes(); }
    void clear() { sink_->clear(); }

  private:
    DRVDEVMODE settings_;
    test::test_printer printer_;
    std::shared_ptr<spooler::memory_sink> sink_;
};

inline bool is_prefix(const std::vector<std::uint8_t>& part, const std::vector<std::uint8_t>& of) {
    return part.size() <= of.size() && std::equal(part.begin(), part.end(), of.begin());
}

// The stream's pages when it parses as a complete stream.
inline std::optional<std::size_t> complete_pages(const std::vector<std::uint8_t>& bytes) {
    try {
        return printer::parse_stream(bytes).pages.size();
    } catch (const printer::stream_error&) {
        return std::nullopt;
    }
}

} // namespace kt739::reliability
