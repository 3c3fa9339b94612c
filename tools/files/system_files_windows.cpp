// The program's files and terminal checks on Windows, through the C runtime's descriptors in
// binary mode; an interrupt or a closed console comes as a console event on a thread of its own.
#include "files/system_files.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <random>
#include <share.h>
#include <sys/stat.h>
#include <wchar.h>

namespace kt739::tools::system {
namespace {

void (*remove_on_event)() = nullptr;
// Held by the console event's handler and by the work that it must not come between.
std::mutex event_mutex;

// The files are removed, and the next handler, the system's own, ends the program.
BOOL WINAPI remove_on_console_event(DWORD) {
    std::lock_guard lock(event_mutex);
    remove_on_event();
    return FALSE;
}

bool is_terminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

} // namespace

bool standard_output_is_terminal() {
    return is_terminal(stdout);
}

bool standard_error_is_terminal() {
    return is_terminal(stderr);
}

int open_existing_for_writing(const std::filesystem::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// A file's permissions are its folder's: a private file is as any other.
void give_new_file_permissions(int) {}

int close_file(int fd) {
    return _close(fd) == 0 ? 0 : errno;
}

int make_unique_file(native_char* name_template) {
    constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(letters) - 2);
    native_char* const tail = name_template + wcslen(name_template) - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < 6; ++i) {
            tail[i] = letters[pick(seed)];
        }
        int fd = -1;
        const errno_t error =
            _wsopen_s(&fd, name_template, _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (error == 0) {
            return fd;
        }
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void remove_file(const native_char* path) {
    _wunlink(path);
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return {int(GetLastError()), std::system_category()};
    }
    return {};
}

void on_fatal_signals(void (*remove_all)()) {
    remove_on_event = remove_all;
    SetConsoleCtrlHandler(remove_on_console_event, TRUE);
}

void with_fatal_signals_held(const std::function<void()>& work) {
    std::lock_guard lock(event_mutex);
    work();
}

} // namespace kt739::tools::system
