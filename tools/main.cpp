// The kt739 program: prints card layouts and images, previews and dumps printer streams.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "settings_command.h"

int main(int argc, char** argv) {
    CLI::App app{"KT739 card printer: print cards, preview and inspect printer streams"};
    app.set_version_flag("--version", "kt739 0.1.0");
    app.require_subcommand(1);
    CLI::App* settings = app.add_subcommand("settings", "Show the resolved settings record");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 1;
    }
    try {
        if (settings->parsed()) {
            kt739::tools::print_settings(std::cout, kt739::tools::resolve_builtin_settings());
        }
    } catch (const std::exception& error) {
        std::cerr << "kt739: " << error.what() << '\n';
        return 3;
    }
    return 0;
}
