// A printer's jobs processed one at a time, each once, in the order they came. PAPPL 1.3 starts
// the newest waiting job first, and looks whether a printer is busy before it takes the
// printer's lock, so that a job ending and a job arriving at the same moment can both start a
// job: two jobs then share the printer's device, the first to end closes it under the other,
// and a job started twice prints again from a document already removed. These stand in front
// of the library's entry points of a job, in the program only: a thread PAPPL starts for a job
// waits until the printer is free and then prints the oldest job waiting, whichever job it was
// started for. PAPPL starts a thread whenever a job arrives at an idle printer and whenever a
// job ends with others waiting, so every waiting job gets one.
#include <malloc.h>
#include <pappl/pappl.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "interposers/interposing.h"

namespace interposing = kt739::app::interposing;

namespace {

std::mutex turns_mutex;
std::condition_variable turn_ended;
std::map<pappl_printer_t*, bool> busy_printers;

void take_turn(pappl_printer_t* printer) {
    std::unique_lock lock(turns_mutex);
    turn_ended.wait(lock, [&] { return !busy_printers[printer]; });
    busy_printers[printer] = true;
}

void end_turn(pappl_printer_t* printer) {
    {
        std::lock_guard lock(turns_mutex);
        busy_printers[printer] = false;
    }
    turn_ended.notify_all();
}

// The printer keeps its active jobs newest first, so the last one seen is the oldest. A job
// without a spooled document is a raster job printing as it streams in, on a thread of its
// own.
void note_waiting_job(pappl_job_t* job, void* data) {
    if (papplJobGetState(job) == IPP_JSTATE_PENDING && papplJobGetFilename(job) != nullptr) {
        *static_cast<pappl_job_t**>(data) = job;
    }
}

pappl_job_t* oldest_waiting_job(pappl_printer_t* printer) {
    pappl_job_t* oldest = nullptr;
    if (papplPrinterGetState(printer) != IPP_PSTATE_STOPPED) {
        papplPrinterIterateActiveJobs(printer, note_waiting_job, &oldest, 1, 0);
    }
    return oldest;
}

} // namespace

extern "C" {

// The thread of a job waiting in the queue. The job it was started for may have been printed by
// another thread by the time it runs, so only its printer is read, before the wait.
void* _papplJobProcess(pappl_job_t* job) {
    static auto* next = interposing::library_function<decltype(_papplJobProcess)>(__func__);
    pappl_printer_t* printer = papplJobGetPrinter(job);
    take_turn(printer);
    bool emptied = false;
    if (pappl_job_t* oldest = oldest_waiting_job(printer)) {
        next(oldest);
        emptied = oldest_waiting_job(printer) == nullptr;
    }
    end_turn(printer);
    // A job's pages take some megabytes, which the allocator keeps for the next job; once the
    // queue is empty they go back to the system, outside the printer's turn so that a job that
    // has just come need not wait. Trimming after every job would cost more than a millisecond
    // a job.
    if (emptied) {
        malloc_trim(0);
    }
    return nullptr;
}

// A raster job printed as its request streams in; it never waits in the queue.
void _papplJobProcessRaster(pappl_job_t* job, pappl_client_t* client) {
    static auto* next = interposing::library_function<decltype(_papplJobProcessRaster)>(__func__);
    pappl_printer_t* printer = papplJobGetPrinter(job);
    take_turn(printer);
    next(job, client);
    end_turn(printer);
}
}
