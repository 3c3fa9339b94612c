// The PNG files of a preview, renamed into place together or removed together.
#include "files/page_files.h"

#include <system_error>

#include "images/png_writer.h"

namespace kt739::tools {

// Covers a run that ended without commit(); after a full commit both lists are empty and this
// removes nothing.
page_files::~page_files() {
    discard();
}

void page_files::write(const std::filesystem::path& target, const printer::dot_image& image) {
    auto file = std::make_unique<output_file>(target);
    write_dot_png(*file, image);
    // Reached only when the PNG was written whole; if writing throws, the local pointer destroys
    // the file instead.
    files_.push_back(std::move(file));
}

void page_files::commit() {
    try {
        for (const std::unique_ptr<output_file>& file : files_) {
            file->commit();
            renamed_.push_back(file->target());
        }
    } catch (...) {
        discard();
        throw;
    }
    // Emptying both lists makes the pages permanent, as the destructor's discard() would otherwise
    // delete them.
    files_.clear();
    renamed_.clear();
}

void page_files::discard() noexcept {
    files_.clear();
    for (const std::filesystem::path& page : renamed_) {
        std::error_code ignored;
        std::filesystem::remove(page, ignored);
    }
    renamed_.clear();
}

} // namespace kt739::tools
