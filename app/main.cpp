// kt739-printer-app: the KT739 as an IPP Everywhere printer, on PAPPL's main loop.
#include <pappl/pappl.h>

#include <cstring>

#include "app_context.h"
#include "app_system.h"
#include "card_driver.h"
#include "device_schemes.h"
#include "printing/driver_path.h"

int main(int argc, char* argv[]) {
    using namespace kt739::app;
    app_context context(kt739::tools::find_driver(""));
    context.serving = argc > 1 && std::strcmp(argv[1], "server") == 0;
    add_device_schemes();
    // PAPPL's printer pages read the footer without checking for none.
    const char* footer = "KT739 card printer application " KT739_VERSION;
    return papplMainloop(argc, argv, KT739_VERSION, footer, 1, drivers, nullptr, driver_callback,
                         nullptr, nullptr, system_callback, nullptr, &context);
}
