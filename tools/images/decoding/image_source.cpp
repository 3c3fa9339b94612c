// Loading images from files or from the program's own.
#include "images/decoding/image_source.h"

namespace kt739::tools {

const embedded_file* image_loader::find(const std::filesystem::path& path) const {
    for (const embedded_file& file : built_in_) {
        if (path == file.name) {
            return &file;
        }
    }
    return nullptr;
}

decoded_image image_loader::load(const std::filesystem::path& path, decoding where) const {
    // The program's own files last as long as it does.
    if (const embedded_file* file = find(path)) {
        return decode_image(file->bytes, path.string(), where);
    }
    return read_image(path, where);
}

} // namespace kt739::tools
