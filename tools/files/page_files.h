// The PNG files of one preview run, written all or none.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "files/output_file.h"
#include "printer/raster.h"

namespace kt739::tools {

// Each page goes to a temporary file beside its name; commit() renames them all once every
// page is written. A run that fails before, or whose commit fails half-way, leaves none of its
// pages: the temporaries go with the object, and pages already renamed are removed.
class page_files {
  public:
    page_files() = default;
    ~page_files();
    page_files(const page_files&) = delete;
    page_files& operator=(const page_files&) = delete;

    // The image as a PNG under a temporary name beside `target`; output_error naming the target
    // when it cannot be written.
    void write(const std::filesystem::path& target, const printer::dot_image& image);

    // Renames every page written to its name; output_error naming the first that cannot be.
    void commit();

  private:
    // The one place the run's files are removed: the temporaries not yet renamed and, after a
    // commit that failed half-way, the pages renamed before.
    void discard() noexcept;

    // A page's file holds only its name once written; the descriptor is closed.
    std::vector<std::unique_ptr<output_file>> files_;
    std::vector<std::filesystem::path> renamed_;
};

} // namespace kt739::tools
