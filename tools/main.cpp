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

// Parses the command line, runs the one chosen subcommand and turns the outcome into an exit
// status. Exceptions from a command end up here as one line on standard error. Standard output is
// flushed first, so that what a command has already written comes before the message.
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
    struct command {
        std::string name;
        CLI::App* sub;
        std::function<void(CLI::App&)> add_options;
        std::function<void()> run;
    };
    const std::vector<command> commands = {
        {"print", add_print_command(app), [&](CLI::App& sub) { add_print_options(sub, print); },
         [&] { run_print(print); }},
        {"preview", add_preview_command(app),
         [&](CLI::App& sub) { add_preview_options(sub, preview); }, [&] { run_preview(preview); }},
        {"dump", add_dump_command(app), [&](CLI::App& sub) { add_dump_options(sub, dump); },
         [&] { run_dump(dump, std::cout); }},
        {"settings", add_settings_command(app),
         [&](CLI::App& sub) { add_settings_command_options(sub, settings); },
         [&] { run_settings(settings, std::cout); }},
        {"demo", add_demo_command(app), [&](CLI::App& sub) { add_demo_options(sub, demo); },
         [&] { run_demo(demo, std::cout); }},
        {"calibrate", add_calibrate_command(app),
         [&](CLI::App& sub) { add_calibrate_options(sub, calibrate); },
         [&] { run_calibrate(calibrate, std::cout); }},
    };
    // Only the command on the line gets its options, the first word that is no option (the
    // program's own options take no values): making every command's options is most of the
    // program's own start-up. The others are there by name, for the help and the parser.
    const auto named = std::find_if(argv + std::min(argc, 1), argv + argc,
                                    [](const char* word) { return word[0] != '-'; });
    for (const command& command : commands) {
        if (named != argv + argc && command.name == *named) {
            command.add_options(*command.sub);
        }
    }

    // A misspelt command would otherwise be taken for a stray word and reported as none.
    if (argc > 1 && argv[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(),
                     [&](const command& command) { return command.name == argv[1]; })) {
        std::string names;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i].name;
        }
        return fail(exit_status::usage,
                    quote(argv[1]) + " is not a command: " + names + " (kt739 --help)");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : int(exit_status::usage);
    }
    try {
        for (const command& command : commands) {
            if (app.got_subcommand(command.sub)) {
                command.run();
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
