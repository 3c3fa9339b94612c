// Printed barcodes read back as a person's scanner would: the stream previewed by the
// program's preview command and the picture read by zbar's zbarimg, an independent reader.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "commands/preview_command.h"
#include "tools_test_support.h"

namespace kt739::tools::test {

// The stored printer settings of the ColorMode, as a printer file in the folder; an
// application's settings never select every mode, the printer's stored ones can.
inline settings_options color_mode_options(const scratch_folder& folder, int color_mode) {
    const std::filesystem::path printer = folder / "printer.json";
    std::ofstream(printer) << "{\"stored_settings\": {\"private\": {\"ColorMode\": " << color_mode
                           << "}}}";
    settings_options options;
    options.printer_file = printer.string();
    return options;
}

// What zbarimg reads in the picture, a symbol a line ("QR-Code:KT739"); empty when it reads
// nothing. UPC-A is read as itself rather than as the EAN-13 it also is.
inline std::vector<std::string> zbar_read(const std::filesystem::path& png) {
    const std::string command =
        std::string(KT739_ZBARIMG_PATH) + " --nodbus -q -Supca.enable '" + png.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) {
        return {};
    }
    std::vector<std::string> symbols;
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        if (c == '\n') {
            symbols.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    pclose(pipe);
    return symbols;
}

// The stream written to the folder, previewed and read.
inline std::vector<std::string> read_back(const scratch_folder& folder,
                                          const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path stream = folder / "card.prn";
    std::ofstream(stream, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    preview_command preview;
    preview.input = stream.string();
    preview.output = (folder / "card.png").string();
    preview.report = false;
    run_preview(preview);
    return zbar_read(folder / "card.png");
}

} // namespace kt739::tools::test
