// Where a card's images come from: files, and the program's own for the built-in card.
#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "files/embedded_files.h"
#include "images/decoding/image_file.h"

namespace kt739::tools {

// What a card's image elements are drawn from.
class image_source {
  public:
    virtual ~image_source() = default;
    // input_error naming the file when it cannot be read or decoded. The image may be shared
    // with other cards of the job.
    virtual std::shared_ptr<const decoded_image> load(const std::filesystem::path& path) = 0;
};

// Images read from files, or from files compiled into the program.
class image_loader {
  public:
    image_loader() = default;
    // Paths that are the name of one of these files are read from it instead of the disk.
    explicit image_loader(std::span<const embedded_file> built_in) : built_in_(built_in) {}

    decoded_image load(const std::filesystem::path& path, decoding where = decoding::here) const;
    bool is_built_in(const std::filesystem::path& path) const { return find(path) != nullptr; }

  private:
    const embedded_file* find(const std::filesystem::path& path) const;

    std::span<const embedded_file> built_in_;
};

} // namespace kt739::tools
