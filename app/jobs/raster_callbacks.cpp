// PAPPL's raster callbacks: the job's settings from its attributes, every page drawn through
// the front, and the truth about failures told to the job and the printer.
#include <pappl/pappl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "app_context.h"
#include "base/text.h"
#include "checks/raster_header.h"
#include "devices/device_sink.h"
#include "jobs/card_driver.h"
#include "jobs/card_job.h"
#include "jobs/job_settings.h"

namespace kt739::app {
namespace {

// A job's state between the callbacks.
struct job_state {
    std::shared_ptr<device_sink> sink;
    std::optional<card_job> job;
    // PAPPL repeats pages for copies; the driver makes them through the copy count, so each
    // page is drawn once.
    std::set<unsigned> pages_seen;
    bool photo = false;   // pages are dithered by the program
    bool drawing = false; // the current page is being drawn
    bool failed = false;  // a step failed and said why; the job only ends now
};

job_state* state_of(pappl_job_t* job) {
    return static_cast<job_state*>(papplJobGetData(job));
}

// A vendor attribute of the job, else the printer's default. PAPPL looks for the default among
// the job's own attributes, where it never is, so the printer's (set on its web pages) is read
// from the driver attributes here.
std::optional<std::string> vendor_value(const pappl_pr_options_t* options, ipp_t* driver_attrs,
                                        const char* name) {
    if (const char* value = cupsGetOption(name, options->num_vendor, options->vendor)) {
        return value;
    }
    const std::string default_name = std::string(name) + "-default";
    ipp_attribute_t* fallback = ippFindAttribute(driver_attrs, default_name.c_str(), IPP_TAG_ZERO);
    if (fallback == nullptr) {
        return std::nullopt;
    }
    char value[256];
    ippAttributeString(fallback, value, sizeof(value));
    return value;
}

int vendor_integer(const pappl_pr_options_t* options, ipp_t* driver_attrs, const char* name) {
    const std::optional<std::string> value = vendor_value(options, driver_attrs, name);
    return value ? std::atoi(value->c_str()) : 0;
}

// What the job asked for: PAPPL settles "auto" colour by the document and turns images for
// orientation before the callbacks see the options, so those two come from the job's own
// attributes or the printer's defaults.
job_request request_of(pappl_job_t* job, const pappl_pr_options_t* options) {
    pappl_pr_driver_data_t driver;
    papplPrinterGetDriverData(papplJobGetPrinter(job), &driver);
    job_request request;
    const char* color = ippGetString(papplJobGetAttribute(job, "print-color-mode"), 0, nullptr);
    if (color != nullptr) {
        request.color = std::strcmp(color, "monochrome") == 0 ? color_request::monochrome
                        : std::strcmp(color, "color") == 0    ? color_request::color
                                                              : color_request::automatic;
    } else if (driver.color_default == PAPPL_COLOR_MODE_MONOCHROME) {
        request.color = color_request::monochrome;
    }
    ipp_attribute_t* orientation = papplJobGetAttribute(job, "orientation-requested");
    const int orient =
        orientation != nullptr ? ippGetInteger(orientation, 0) : int(driver.orient_default);
    request.landscape = orient == IPP_ORIENT_LANDSCAPE || orient == IPP_ORIENT_REVERSE_LANDSCAPE;
    request.quality = options->print_quality == IPP_QUALITY_DRAFT  ? quality_request::draft
                      : options->print_quality == IPP_QUALITY_HIGH ? quality_request::high
                                                                   : quality_request::normal;
    // The printer's configured darkness (0..100, 50 neutral) moves every job's.
    request.darkness = options->print_darkness + 2 * (options->darkness_configured - 50);
    ipp_t* attrs = papplPrinterGetDriverAttributes(papplJobGetPrinter(job));
    if (const std::optional<std::string> method =
            vendor_value(options, attrs, halftone_method_attribute)) {
        request.halftone_method = *method;
    }
    request.offset_first = vendor_integer(options, attrs, offset_first_attribute);
    request.offset_second = vendor_integer(options, attrs, offset_second_attribute);
    request.landscape_rotation = vendor_integer(options, attrs, landscape_rotation_attribute);
    ippDelete(attrs);
    return request;
}

// Photos, by what the job says it holds, else by its format: an image the program dithers as it
// dithers an image on a card, so that it keeps its tones; the one-bit mode is the driver's.
bool is_photo(pappl_job_t* job, const pappl_pr_options_t* options, color_request color) {
    if (color == color_request::monochrome) {
        return false;
    }
    if (options->print_content_optimize != PAPPL_CONTENT_AUTO) {
        return options->print_content_optimize == PAPPL_CONTENT_PHOTO;
    }
    const char* format = papplJobGetFormat(job);
    return format != nullptr &&
           (std::strcmp(format, "image/png") == 0 || std::strcmp(format, "image/jpeg") == 0);
}

// A document the printer cannot print as it is.
struct document_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A job that cannot go on: the reason on the job, and on the printer when the device failed.
bool fail(pappl_job_t* job, const std::string& message, bool device_failed,
          pappl_jreason_t reason = PAPPL_JREASON_ABORTED_BY_SYSTEM) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
    papplJobSetMessage(job, "%s", message.c_str());
    papplJobSetReasons(job, reason, PAPPL_JREASON_NONE);
    if (device_failed) {
        papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_OTHER, PAPPL_PREASON_NONE);
    }
    return false;
}

// Runs a step of the job; a failure ends the job with its reason. A failed device write shows
// as the driver refusing a call, so the sink's own reason is given when it has one.
template <class Step> bool run_step(pappl_job_t* job, Step&& step) {
    job_state* state = state_of(job);
    try {
        if (state == nullptr) {
            throw std::logic_error("the job was never started");
        }
        step(*state);
        return true;
    } catch (const document_error& error) {
        state->failed = true;
        return fail(job, std::string("The document cannot be printed: ") + error.what(), false,
                    PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR);
    } catch (const std::exception& error) {
        if (state != nullptr) {
            state->failed = true;
        }
        if (state != nullptr && state->sink && state->sink->failure()) {
            return fail(job, "Writing to the printer failed: " + *state->sink->failure(), true);
        }
        return fail(job, std::string("The driver could not print the job: ") + error.what(), false);
    }
}

raster_format format_of(const cups_page_header2_t& header, bool photo) {
    raster_format format;
    format.dithered = photo;
    format.width = header.cupsWidth;
    format.height = header.cupsHeight;
    format.bits_per_pixel = header.cupsBitsPerPixel;
    format.bytes_per_line = header.cupsBytesPerLine;
    return format;
}

} // namespace

bool start_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
    auto* state = new job_state;
    papplJobSetData(job, state);
    state->sink = std::make_shared<device_sink>(device);
    const bool started = run_step(job, [&](job_state& s) {
        pappl_pr_driver_data_t driver;
        papplPrinterGetDriverData(papplJobGetPrinter(job), &driver);
        auto& context = *static_cast<app_context*>(driver.extension);
        const job_request request = request_of(job, options);
        s.photo = is_photo(job, options, request.color);
        s.job.emplace(context.driver(), settings_for(request), DWORD(std::max(options->copies, 1)),
                      s.sink, tools::to_utf16(papplJobGetName(job) ? papplJobGetName(job) : "job"));
    });
    // PAPPL ends only a job that started.
    if (!started) {
        take_refused_raster();
        papplJobSetData(job, nullptr);
        delete state;
    }
    return started;
}

bool start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned page) {
    return run_step(job, [&](job_state& s) {
        if (!s.job) {
            throw std::logic_error("the job was never started");
        }
        if (const std::optional<std::string> problem = raster_header_problem(options->header)) {
            throw document_error(*problem);
        }
        s.drawing = s.pages_seen.insert(page).second;
        if (s.drawing) {
            s.job->start_page(format_of(options->header, s.photo));
        }
    });
}

bool write_line(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
                const unsigned char* line) {
    job_state* state = state_of(job);
    if (state == nullptr || !state->drawing) {
        return true;
    }
    return run_step(job, [&](job_state& s) {
        s.job->write_line(y, std::span(line, options->header.cupsBytesPerLine));
    });
}

bool end_page(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
    return run_step(job, [&](job_state& s) {
        if (s.drawing) {
            s.job->end_page();
            s.drawing = false;
        }
        // A page counts once its bytes are on the device.
        if (!s.sink->flush()) {
            throw std::runtime_error(*s.sink->failure());
        }
    });
}

bool end_job(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    std::unique_ptr<job_state> state(state_of(job));
    // A page the printer cannot take ended the job before it reached the driver.
    if (const std::optional<std::string> refused = take_refused_raster()) {
        papplJobSetData(job, nullptr);
        return fail(job, "The document cannot be printed: " + *refused, false,
                    PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR);
    }
    // After a failure, which said why already, the device context abandons the document.
    const bool ended = state && !state->failed && run_step(job, [&](job_state& s) {
                           s.job->end();
                           s.job.reset();
                           if (!s.sink->finish()) {
                               throw std::runtime_error(*s.sink->failure());
                           }
                       });
    papplJobSetData(job, nullptr);
    if (ended) {
        papplPrinterSetReasons(papplJobGetPrinter(job), PAPPL_PREASON_NONE, PAPPL_PREASON_OTHER);
    }
    return ended;
}

} // namespace kt739::app
