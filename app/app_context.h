// What the printer application's callbacks share: the driver library, loaded on first use, and
// the web page's pictures.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "gdi/driver_library.h"
#include "web/card_preview.h"

namespace kt739::app {

class app_context {
  public:
    explicit app_context(std::filesystem::path driver_path) : path_(std::move(driver_path)) {}

    // Loads the driver the first time; throws gdi::gdi_error when it cannot be loaded.
    const gdi::driver_library& driver();

    // Whether the sub-command runs the server: the others ask for a system only to list
    // drivers.
    bool serving = false;
    // The server's state file, kept here for the save callback.
    std::string state_file;
    // The web page's pictures of the sample card.
    card_previews previews;

  private:
    std::filesystem::path path_;
    std::once_flag loaded_;
    std::unique_ptr<gdi::driver_library> driver_;
};

} // namespace kt739::app
