// The previews of a job the program prints itself, written from the very bytes it sends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/preview_command.h"
#include "options/settings_options.h"
#include "spooler/spooler_control.h"

namespace kt739::tools {

// Passes bytes on to another sink and keeps a copy of every byte it took.
class recording_sink final : public spooler::sink {
  public:
    explicit recording_sink(std::shared_ptr<spooler::sink> inner) : inner_(std::move(inner)) {}
    std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::shared_ptr<spooler::sink> inner_;
    std::vector<std::uint8_t> bytes_;
};

// The preview of a stream printed with these settings, named `stream` in messages, into
// `output` (further pages as `kt739 preview` names them). The program knows what the stream
// does not say: in ColorMode 0 and 1 the driver turns landscape pages a quarter, the way the
// printer's LandscapeRotation says, so those pages are turned back.
preview_command printed_preview(const settings_options& settings, std::string stream,
                                std::string output, bool offsets);

} // namespace kt739::tools
