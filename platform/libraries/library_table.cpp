// The failures to load libraries that the process has met, for the messages of the work that
// needed them.
#include "libraries/library_table.h"

#include <mutex>
#include <vector>

namespace kt739::libraries {
namespace {

struct failures {
    std::mutex mutex;
    std::vector<std::string> seen;
};

failures& noted() {
    static failures all;
    return all;
}

} // namespace

std::string load_failures() {
    failures& all = noted();
    const std::lock_guard lock(all.mutex);
    std::string text;
    for (const std::string& failure : all.seen) {
        text += text.empty() ? failure : "; " + failure;
    }
    return text;
}

void note_load_failure(std::string_view failure) {
    failures& all = noted();
    const std::lock_guard lock(all.mutex);
    all.seen.emplace_back(failure);
}

} // namespace kt739::libraries
