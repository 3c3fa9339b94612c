// The file: device: a folder gets a new file named after each job (jobs of the same name get
// "-2", "-3", ... so that none replaces another's bytes), a character device is written as it
// is, and any other path is appended to. An "ext=" option names the extension of the job files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "devices/device_schemes.h"
#include "devices/device_state.h"
#include "files/system_files.h"

namespace kt739::app::devices {
namespace {

// The longest job name kept in a file name, which the system allows 255 bytes.
constexpr std::size_t job_name_limit = 200;

// The job's name as a file name in the folder, without its extension: control bytes, bytes
// above ASCII and slashes become '_', so that the name stays one plain name inside the folder.
std::string job_file_stem(const char* job_name) {
    std::string name(job_name != nullptr ? job_name : "job");
    name.resize(std::min(name.size(), job_name_limit));
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '/') {
            c = '_';
        }
    }
    return name;
}

std::string job_file_extension(const std::string& options) {
    if (options.starts_with("ext=") && options.find('/') == std::string::npos) {
        return options.substr(4);
    }
    return "prn";
}

// Jobs of one name a folder takes before the device gives up finding a free name.
constexpr int same_name_limit = 100000;

// Creates the job's file in the folder under the first name no file has yet.
int create_job_file(const std::string& folder, const char* job_name, const std::string& options,
                    std::string& where) {
    const std::string stem = folder + "/" + job_file_stem(job_name);
    const std::string extension = "." + job_file_extension(options);
    for (int n = 1; n <= same_name_limit; ++n) {
        where = n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension;
        const int fd = open(where.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Why the path that exists cannot be written, if it cannot.
std::optional<std::string> unwritable(const std::string& path, const struct stat& info) {
    const char* kind = S_ISDIR(info.st_mode)   ? "folder"
                       : S_ISCHR(info.st_mode) ? "device"
                       : S_ISREG(info.st_mode) ? "file"
                                               : nullptr;
    if (kind == nullptr) {
        return path + " is not a folder, file or device";
    }
    // A folder's files are made in it, which takes searching it too.
    if (access(path.c_str(), S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK) != 0) {
        return std::string("the ") + kind + " " + path +
               " cannot be written: " + std::strerror(errno);
    }
    return std::nullopt;
}

} // namespace

bool open_file(pappl_device_t* device, const char* uri, const char* job_name) {
    device_state& state = attach_state(device);
    uri_parts parts;
    if (!split_uri(uri, parts)) {
        fail(device, state, std::string("the device URI does not parse: ") + uri);
        return true;
    }
    struct stat info {};
    const bool exists = stat(parts.resource.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        state.fd = create_job_file(parts.resource, job_name, parts.options, state.where);
    } else if (exists && S_ISCHR(info.st_mode)) {
        state.where = parts.resource;
        state.fd = tools::system::open_existing_for_writing(state.where);
    } else if (!exists || S_ISREG(info.st_mode)) {
        state.where = parts.resource;
        state.fd = open(state.where.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } else {
        state.where = parts.resource;
        fail(device, state, "cannot open " + state.where + ": not a folder, file or device");
        return true;
    }
    if (state.fd < 0) {
        fail(device, state, "cannot open " + state.where + ": " + std::strerror(errno));
    }
    return true;
}

ssize_t write_file(pappl_device_t* device, const void* bytes, std::size_t count) {
    device_state* state = writable_state(device);
    if (state == nullptr) {
        return -1;
    }
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        const ssize_t written = write(state->fd, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fail(device, *state,
                 "cannot write to " + state->where + ": " +
                     (written < 0 ? std::strerror(errno) : "nothing taken"));
            return -1;
        }
        next += written;
        left -= std::size_t(written);
    }
    return ssize_t(count);
}

} // namespace kt739::app::devices

namespace kt739::app {

std::optional<std::string> file_uri_problem(const char* uri) {
    devices::uri_parts parts;
    if (!devices::split_uri(uri, parts)) {
        return std::string("the device URI ") + uri + " does not parse";
    }
    const std::string& path = parts.resource;
    if (!path.starts_with('/')) {
        return std::string("the device URI ") + uri + " names no absolute path";
    }
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return devices::unwritable(path, info);
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        return "cannot reach " + path + ": " + std::strerror(errno);
    }
    const std::string parent = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    if (stat(parent.c_str(), &info) != 0) {
        return "neither " + path + " nor its folder " + parent + " exists";
    }
    if (!S_ISDIR(info.st_mode)) {
        return parent + " is not a folder, so there is no " + path;
    }
    return path + " does not exist: make the folder (or the file) first";
}

} // namespace kt739::app
