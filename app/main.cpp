// kt739-printer-app: the KT739 as an IPP Everywhere printer, on PAPPL's main loop.
#include <pappl/pappl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_context.h"
#include "app_system.h"
#include "command_line.h"
#include "devices/device_schemes.h"
#include "jobs/card_driver.h"
#include "printing/driver_path.h"

int main(int argc, char* argv[]) {
    using namespace kt739::app;
    std::vector<std::string> words(argv, argv + argc);
    try {
        words = with_printer_uri(std::move(words));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s: %s\n", app_name, error.what());
        return 1;
    }
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    app_context context(kt739::tools::find_driver(""));
    context.serving = words.size() > 1 && words[1] == "server";
    add_device_schemes();
    // PAPPL's printer pages read the footer without checking for none.
    const char* footer = "KT739 card printer application " KT739_VERSION;
    const int status = papplMainloop(int(words.size()), arguments.data(), KT739_VERSION, footer, 1,
                                     drivers, nullptr, driver_callback, nullptr, nullptr,
                                     system_callback, nullptr, &context);
    if (context.serving) {
        // PAPPL names the socket after the program's file name.
        remove_server_socket(std::filesystem::path(words[0]).filename().string());
    }
    return status;
}
