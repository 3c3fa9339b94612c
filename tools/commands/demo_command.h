// `kt739 demo`: prints the built-in sample ID card and writes its preview.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "images/decoding/image_source.h"
#include "layout/layout.h"
#include "options/settings_options.h"

namespace CLI {
class App;
}

namespace kt739::tools {

struct demo_command {
    std::string directory = ".";
    settings_options settings;
    std::string driver;
};

CLI::App* add_demo_command(CLI::App& app);
void add_demo_options(CLI::App& sub, demo_command& command);
// Writes DIR/sample-card.prn and DIR/sample-card.png and says where they are.
void run_demo(const demo_command& command, std::ostream& out);

// The sample card's layout and the loader of its images, both compiled in.
layout sample_layout();
image_loader sample_images();

} // namespace kt739::tools
