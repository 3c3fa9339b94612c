// The kt739 program: prints card layouts and images, previews and dumps printer streams.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <vector>

#include "base/command_error.h"
#include "base/text.h"
#include "commands/calibrate_command.h"
#include "commands/demo_command.h"
#include "commands/preview_command.h"
#include "commands/print_command.h"
#include "commands/settings_command.h"
#include "files/temporary_files.h"

namespace {

using kt739::tools::exit_status;

int fail(exit_status status, std::string_view message) {
    std::cout.flush();
    std::cerr << "kt739: " << kt739::tools::printable(message) << '\n';
    return int(status);
}

} // namespace

int main(int argc, char** argv) {
    using namespace kt739::tools;
    install_temporary_file_cleanup();
    // A reader that goes away is a write error, reported like a full disk.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"KT739 card printer: print cards, preview and inspect printer streams"};
    app.set_version_flag("--version", "kt739 " KT739_VERSION);
    app.require_subcommand(1);

    print_command print;
    preview_command preview;
    dump_command dump;
    settings_command settings;
    demo_command demo;
    calibrate_command calibrate;
    add_print_command(app, print);
    add_preview_command(app, preview);
    add_dump_command(app, dump);
    add_settings_command(app, settings);
    add_demo_command(app, demo);
    add_calibrate_command(app, calibrate);
    const std::vector<std::pair<std::string, std::function<void()>>> commands = {
        {"print", [&] { run_print(print); }},
        {"preview", [&] { run_preview(preview); }},
        {"dump", [&] { run_dump(dump, std::cout); }},
        {"settings", [&] { run_settings(settings, std::cout); }},
        {"demo", [&] { run_demo(demo, std::cout); }},
        {"calibrate", [&] { run_calibrate(calibrate, std::cout); }},
    };

    // A misspelt command would otherwise be taken for a stray word and reported as none.
    if (argc > 1 && argv[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(),
                     [&](const auto& command) { return command.first == argv[1]; })) {
        return fail(exit_status::usage, quote(argv[1]) +
                                            " is not a command: print, preview, dump, settings, "
                                            "demo or calibrate (kt739 --help)");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : int(exit_status::usage);
    }
    try {
        for (const auto& [name, run] : commands) {
            if (app.got_subcommand(name)) {
                run();
            }
        }
    } catch (const command_error& error) {
        return fail(error.status(), error.message());
    } catch (const std::bad_alloc&) {
        return fail(exit_status::output_failed, "out of memory");
    } catch (const std::exception& error) {
        return fail(exit_status::output_failed, error.what());
    }
    std::cout.flush();
    return std::cout ? int(exit_status::ok)
                     : fail(exit_status::output_failed, "cannot write to standard output");
}
