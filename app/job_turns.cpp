// A printer's jobs processed one at a time, each once. PAPPL 1.3 looks whether a printer is busy
// before it takes the printer's lock, so that a job ending and a job arriving at the same moment
// can both start a job: two jobs then share the printer's device, the first to end closes it
// under the other, and a job started twice prints again from a document already removed. These
// stand in front of the library's entry points of a job, in the program only, and give each job
// its turn on the printer, in the order of job ids, after the job before it has ended.
#include <dlfcn.h>
#include <pappl/pappl.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {

template <class Function> Function* library_function(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

struct printer_turns {
    bool busy = false;
    std::set<int> waiting; // job ids; the lowest goes next
    std::set<int> claimed; // jobs a thread waits for or runs
};

std::mutex turns_mutex;
std::condition_variable turn_ended;
std::map<pappl_printer_t*, printer_turns> turns;

// False when another thread has the job already.
bool claim(pappl_printer_t* printer, int job_id) {
    std::lock_guard lock(turns_mutex);
    return turns[printer].claimed.insert(job_id).second;
}

void wait_for_turn(pappl_printer_t* printer, int job_id) {
    std::unique_lock lock(turns_mutex);
    printer_turns& printer_turn = turns[printer];
    printer_turn.waiting.insert(job_id);
    turn_ended.wait(lock,
                    [&] { return !printer_turn.busy && *printer_turn.waiting.begin() == job_id; });
    printer_turn.waiting.erase(job_id);
    printer_turn.busy = true;
}

void end_turn(pappl_printer_t* printer, int job_id) {
    {
        std::lock_guard lock(turns_mutex);
        printer_turns& printer_turn = turns[printer];
        printer_turn.busy = false;
        printer_turn.claimed.erase(job_id);
    }
    turn_ended.notify_all();
}

} // namespace

extern "C" {

// The thread of a job waiting in the queue. A raster job is pending, with no spooled document,
// while its request streams it in; PAPPL may start a queue thread for it then, which leaves it
// to the request's thread.
void* _papplJobProcess(pappl_job_t* job) {
    static auto* next = library_function<decltype(_papplJobProcess)>(__func__);
    pappl_printer_t* printer = papplJobGetPrinter(job);
    const int job_id = papplJobGetID(job);
    if (papplJobGetFilename(job) == nullptr || !claim(printer, job_id)) {
        return nullptr;
    }
    wait_for_turn(printer, job_id);
    // A job may have ended while it waited: printed by a thread of its own, or canceled.
    if (papplJobGetState(job) == IPP_JSTATE_PENDING) {
        next(job);
    }
    end_turn(printer, job_id);
    return nullptr;
}

// A raster job printed as its request streams in; it never waits in the queue, so no other
// thread has it.
void _papplJobProcessRaster(pappl_job_t* job, pappl_client_t* client) {
    static auto* next = library_function<decltype(_papplJobProcessRaster)>(__func__);
    pappl_printer_t* printer = papplJobGetPrinter(job);
    const int job_id = papplJobGetID(job);
    wait_for_turn(printer, job_id);
    next(job, client);
    end_turn(printer, job_id);
}
}
