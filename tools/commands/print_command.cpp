// The print command: inputs to cards, the output's sink, progress and the summary.
#include "commands/print_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <system_error>

#include "base/choice_option.h"
#include "base/command_error.h"
#include "base/text.h"
#include "commands/print_preview.h"
#include "files/file_read.h"
#include "files/output_file.h"
#include "files/system_files.h"
#include "images/decoding/image_file.h"
#include "layout/layout_reader.h"
#include "merge/data_merge.h"
#include "printing/driver_path.h"
#include "printing/print_job.h"

namespace kt739::tools {
namespace {

// Image elements whose file is missing are found before the job starts.
void check_images(std::span<const card> cards, const image_loader& images) {
    for (const card& card : cards) {
        for (const element& element : card.elements) {
            const auto* image = std::get_if<image_element>(&element.kind);
            // A built-in image has no file on disk to look for.
            if (image == nullptr || images.is_built_in(image->source)) {
                continue;
            }
            try {
                check_input(image->source);
            } catch (const command_error& error) {
                // Puts the element's place in front of the message, so that in a layout with many
                // images the one at fault can be found.
                throw input_error(element.where + ": " + error.what());
            }
        }
    }
}

// Every file the job reads: the given ones, the printer file and the images of the cards.
std::vector<std::filesystem::path> job_inputs(const std::vector<std::string>& given,
                                              std::span<const card> cards,
                                              const settings_options& settings,
                                              const image_loader& images) {
    // The list goes to refuse_input_as_output, so each file left out of it is one the output could
    // overwrite. Built-in images are not files and stay out.
    std::vector<std::filesystem::path> inputs(given.begin(), given.end());
    if (!settings.printer_file.empty()) {
        inputs.emplace_back(settings.printer_file);
    }
    for (const card& card : cards) {
        for (const element& element : card.elements) {
            const auto* image = std::get_if<image_element>(&element.kind);
            if (image != nullptr && !images.is_built_in(image->source)) {
                inputs.push_back(image->source);
            }
        }
    }
    return inputs;
}

// Where the job's bytes go, for the life of the command.
struct job_output {
    // Null for a port and for standard output, where nothing has to be moved into place. Members
    // are destroyed in reverse order, so this struct lets go of the sink before the file.
    std::unique_ptr<output_file> file;
    std::shared_ptr<spooler::descriptor_sink> sink;
    std::string name;
};

// The sink on the output file's path, which the file made (the temporary file) or names.
std::shared_ptr<spooler::descriptor_sink> sink_for(const output_file& file) {
    try {
        return std::make_shared<spooler::device_sink>(file.written_path().string());
    } catch (const std::system_error& error) {
        // Names the target and not the path being written, which may be a temporary name the user
        // never gave.
        throw output_error(file.target().string() + ": cannot write it: " + error.code().message());
    }
}

// Closes the sink, so that all it took is written (or the failure known), then moves the file
// into place.
void finish(spooler::descriptor_sink& sink, output_file* file, const std::string& name) {
    // The order matters: a write failure may show only on closing, and a commit before that could
    // put an incomplete file in the target's place.
    if (const std::error_code error = sink.close()) {
        throw output_error(name + ": cannot write it: " + error.message());
    }
    if (file != nullptr) {
        file->commit();
    }
}

job_output open_output(const print_command& command, std::span<const card> cards) {
    job_output out;
    // The port is looked at first; the options exclude each other, so a command line cannot set
    // both.
    if (!command.port.empty()) {
        try {
            out.sink = std::make_shared<spooler::device_sink>(command.port);
        } catch (const std::system_error& error) {
            throw output_error(command.port + ": cannot open the port: " + error.code().message());
        }
        out.name = command.port;
        return out;
    }
    if (command.output == "-") {
        // Checked before the sink is made, so none of the printer's bytes reach the screen.
        if (system::standard_output_is_terminal()) {
            throw usage_error("-o -: standard output is a terminal; redirect it to a file");
        }
        out.sink = std::make_shared<spooler::standard_output_sink>();
        out.name = "standard output";
        return out;
    }
    std::filesystem::path target = command.output;
    if (target.empty()) {
        // The default drops the input's folder: jobs/card.json gives card.prn in the working
        // folder. Taking the first input relies on INPUT being required.
        target = std::filesystem::path(command.inputs.front()).filename().replace_extension(".prn");
    }
    std::vector<std::string> given = command.inputs;
    // The data file is read for the job as well, so it must not be the target either.
    if (command.data) {
        given.push_back(*command.data);
    }
    // Has to precede the output_file, so that a target which is also an input is refused before
    // anything is made for it.
    refuse_input_as_output(target, job_inputs(given, cards, command.settings, {}));
    out.file = std::make_unique<output_file>(target);
    out.sink = sink_for(*out.file);
    out.name = target.string();
    return out;
}

void show_progress(std::size_t card, std::size_t cards) {
    // The carriage return without a line feed makes each count overwrite the one before. The line
    // is left open, and run_print ends it.
    std::fprintf(stderr, "\rcard %zu/%zu", card, cards);
    std::fflush(stderr);
}

} // namespace

CLI::App* add_print_command(CLI::App& app) {
    return app.add_subcommand("print",
                              "Print card layouts (JSON) and images (PNG, JPEG) as one job");
}

void add_print_options(CLI::App& sub, print_command& command) {
    // Required, because open_output and run_print take the first input without checking that there
    // is one.
    sub.add_option("INPUT", command.inputs, "Card layout files and images, one card per image")
        ->required();
    CLI::Option* output =
        sub.add_option("-o,--output", command.output,
                       "The printer's bytes to this file, or - for standard output (default: "
                       "the first input's name with .prn, here)");
    sub.add_option("--port", command.port, "The printer's bytes to this device node")
        ->excludes(output);
    add_settings_options(sub, command.settings);
    sub.add_option("--dither", command.dither,
                   "How images that name no method become dots: diffusion (the default), "
                   "ordered, threshold, or printer (the driver's halftoning)")
        ->transform(choice_of(dither_methods()))
        ->type_name("diffusion|ordered|threshold|printer");
    CLI::Option* data = sub.add_option(
        "--data", command.data,
        "Merge data (CSV with a header row): the layout is printed once per row, each "
        "{{column}} in its strings replaced by the row's field");
    // Without --data the rows would have no effect, since load_cards passes them on only for a
    // merge; the command line is refused instead.
    sub.add_option("--rows", command.rows,
                   "The data rows to print, counted from 1 below the header: 2-10, 5, 3- (to "
                   "the last) or a list, 1,4-6 (default: all)")
        ->needs(data);
    sub.add_option("--driver", command.driver, "The driver library to load");
    CLI::Option* preview =
        sub.add_option("--preview", command.preview,
                       "Also write what the job prints, as PNG, from the bytes it sends; "
                       "further pages get -2, -3 ... before the extension")
            ->type_name("PNG");
    sub.add_flag("!--no-offsets", command.preview_offsets,
                 "Previews without the page header's offsets, which move the image as the "
                 "printer moves it")
        ->needs(preview);
}

// The layout; a CSV file that is no JSON is named as the merge data it must be.
layout read_layout_or_say_it_is_data(const std::filesystem::path& path) {
    // The extension is tested first, so other files are not read an extra time. A .csv file whose
    // text happens to be valid JSON, even a lone number, goes on to the layout reader.
    if (lowercase(path.extension().string()) == ".csv" &&
        !nlohmann::json::accept(read_file_text(path))) {
        throw usage_error(path.string() +
                          ": merge data, not a layout; give it with --data: kt739 print "
                          "LAYOUT.json --data " +
                          path.string());
    }
    return read_layout_file(path);
}

std::vector<card> load_inputs(const std::vector<std::string>& inputs) {
    std::vector<card> cards;
    for (const std::string& input : inputs) {
        const std::filesystem::path path = input;
        // An image becomes one card and a layout as many as it holds, added in the order of the
        // inputs, which is the order they are printed in.
        if (sniff_path(path) != file_kind::other) {
            cards.push_back(image_card(path));
            continue;
        }
        layout layout = read_layout_or_say_it_is_data(path);
        for (card& card : layout.cards) {
            cards.push_back(std::move(card));
        }
    }
    return cards;
}

std::vector<card> load_cards(const print_command& command) {
    if (!command.data) {
        return load_inputs(command.inputs);
    }
    // The option can be present with an empty value, which is not the same as being absent and
    // would otherwise be taken for a file name.
    if (command.data->empty()) {
        throw usage_error("--data needs the name of a CSV file");
    }
    // merge_files takes a single layout, so further inputs would be dropped without a word if they
    // were let through.
    if (command.inputs.size() != 1) {
        throw usage_error("--data fills one layout from the data; give one layout file, not " +
                          std::to_string(command.inputs.size()) + " inputs");
    }
    const std::filesystem::path layout = command.inputs.front();
    if (sniff_path(layout) != file_kind::other) {
        throw usage_error(layout.string() +
                          ": an image, not a layout; --data fills a layout's {{column}} "
                          "placeholders");
    }
    return merge_files(layout, *command.data, command.rows);
}

std::uint64_t print_job_to(std::span<const card> cards, const settings_options& settings,
                           const std::string& driver_path, const std::string& document,
                           const image_loader& images, const std::shared_ptr<spooler::sink>& sink,
                           const std::string& sink_name, const card_progress& progress) {
    // Comes before the printer and the driver are set up, so a missing image costs no started job.
    check_images(cards, images);
    const printer_setup printer(settings);
    // Stands between the job and the real sink: it counts the bytes and keeps a write failure,
    // which is asked for after the cards are printed.
    const auto counter = std::make_shared<counting_sink>(sink);
    spooler::set_sink(printer.handle(), counter);
    // The lambda lets the driver be a const local while a load failure still becomes an
    // output_error.
    const gdi::driver_library driver = [&] {
        try {
            return gdi::driver_library(find_driver(driver_path));
        } catch (const gdi::gdi_error& error) {
            throw output_error(error.what());
        }
    }();
    print_cards(driver, printer, cards, to_utf16(document), images, progress, warn_on_stderr);
    // A failed write is known only from the counter here, so without this check a broken job would
    // return its byte count as if all had gone well.
    if (counter->failure()) {
        throw output_error(sink_name + ": writing the job failed: " + *counter->failure());
    }
    return counter->bytes();
}

std::uint64_t print_to_file(std::span<const card> cards, const settings_options& settings,
                            const std::string& driver_path, const std::filesystem::path& target,
                            const image_loader& images) {
    // There are no given inputs to list, only the printer file and the cards' images. The check
    // comes before the output_file is made.
    refuse_input_as_output(target, job_inputs({}, cards, settings, images));
    output_file file(target);
    const std::shared_ptr<spooler::descriptor_sink> sink = sink_for(file);
    const std::uint64_t bytes =
        print_job_to(cards, settings, driver_path, target.filename().string(), images, sink,
                     target.string(), {});
    // Skipped when the job throws, so the target is put in place only by a job that ran to its
    // end.
    finish(*sink, &file, target.string());
    return bytes;
}

void run_print(const print_command& command) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<card> cards = load_cards(command);
    if (command.dither) {
        set_job_dither(cards, *command.dither);
    }
    // Opened only after the cards are loaded, so a faulty layout or data file leaves the output
    // untouched.
    job_output out = open_output(command, cards);
    std::vector<std::filesystem::path> preview_inputs;
    std::shared_ptr<recording_sink> recording;
    if (!command.preview.empty()) {
        preview_inputs = job_inputs(command.inputs, cards, command.settings, image_loader());
        if (out.file) {
            // Compares resolved paths, so card.prn and ./card.prn count as the same file. The weak
            // form is needed because neither file has to exist yet.
            if (std::filesystem::weakly_canonical(command.preview) ==
                std::filesystem::weakly_canonical(out.name)) {
                throw usage_error("--preview " + command.preview +
                                  ": the printer's bytes go there; give the preview another name");
            }
            // write_previews checks each page's name against this list, so a numbered picture
            // cannot land on the printer's bytes either.
            preview_inputs.emplace_back(out.name);
        }
        // Done before printing, so a bad preview name stops the command while no card has been
        // sent.
        refuse_input_as_output(command.preview, preview_inputs);
        // Wraps the real sink and keeps the job's bytes, so a preview is possible even when they
        // go to a port or a pipe and cannot be read back.
        recording = std::make_shared<recording_sink>(out.sink);
    }
    const std::shared_ptr<spooler::sink> sink =
        recording ? std::shared_ptr<spooler::sink>(recording) : out.sink;
    // Progress is for a person watching several cards; in a log file the carriage returns would
    // only be clutter.
    const bool show = cards.size() > 1 && system::standard_error_is_terminal();
    std::uint64_t bytes = 0;
    try {
        bytes = print_job_to(cards, command.settings, command.driver,
                             std::filesystem::path(command.inputs.front()).filename().string(),
                             image_loader(), sink, out.name,
                             show ? card_progress(show_progress) : card_progress());
    } catch (...) {
        // Ends the open progress line so the error message starts on a line of its own. The
        // rethrow passes over finish, so the output file is not committed.
        if (show) {
            std::fputc('\n', stderr);
        }
        throw;
    }
    if (show) {
        std::fputc('\n', stderr);
    }
    // Comes before the summary, so "printed" is said only once the sink has closed without error
    // and the file is in place.
    finish(*out.sink, out.file.get(), out.name);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "kt739: printed %zu card%s, %llu bytes to %s in %.3f s\n", cards.size(),
                 cards.size() == 1 ? "" : "s", static_cast<unsigned long long>(bytes),
                 out.name.c_str(), seconds);
    // Last of all, from the recorded bytes: if the preview fails, the print itself is already
    // complete and reported.
    if (recording) {
        write_previews(
            recording->bytes(),
            printed_preview(command.settings, out.name, command.preview, command.preview_offsets),
            preview_inputs);
    }
}

} // namespace kt739::tools
