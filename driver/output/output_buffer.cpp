// The output buffer: small writes collected into spooler writes of up to the buffer's capacity.
#include "output/output_buffer.h"

#include <cstring>

#include "surface/band_surface.h"

namespace {

// A spooler that keeps reporting success without taking a byte is offered the bytes this many
// times in a row, then counts as failed; otherwise the job would never end.
constexpr int kIdleWritesAllowed = 16;

void WriteToSpooler(PDEV* pdev, const BYTE* bytes, DWORD length) {
    int idle = 0;
    while (length > 0 && !(pdev->JobStatus & JOB_WRITE_FAILED)) {
        DWORD written = 0;
        if (!WritePrinter(pdev->Printer, const_cast<BYTE*>(bytes), length, &written)) {
            pdev->JobStatus |= JOB_WRITE_FAILED;
            return;
        }
        if (written == 0) {
            if (++idle >= kIdleWritesAllowed) {
                pdev->JobStatus |= JOB_WRITE_FAILED;
            }
            continue;
        }
        written = written < length ? written : length;
        idle = 0;
        bytes += written;
        length -= written;
        pdev->JobStatus |= JOB_DATA_ACCEPTED;
    }
}

BOOL NoWriteFailed(const PDEV* pdev) {
    return (pdev->JobStatus & JOB_WRITE_FAILED) == 0;
}

} // namespace

BOOL FlushOutputBuffer(PDEV* pdev) {
    if (pdev->OutputPending == 0) {
        return NoWriteFailed(pdev);
    }
    DWORD count = pdev->OutputPending;
    pdev->OutputPending = 0; // the bytes are gone whatever the spooler does with them
    WriteToSpooler(pdev, pdev->WorkBuffers[OUTPUT_BUFFER_INDEX], count);
    return NoWriteFailed(pdev);
}

BOOL WriteOutput(PDEV* pdev, const void* bytes, DWORD length) {
    if (length == 0) {
        return TRUE;
    }
    if (length > pdev->OutputCapacity) {
        if (pdev->OutputPending > 0) {
            FlushOutputBuffer(pdev);
        }
        WriteToSpooler(pdev, static_cast<const BYTE*>(bytes), length);
        return NoWriteFailed(pdev);
    }
    if (pdev->OutputPending + length >= pdev->OutputCapacity) {
        FlushOutputBuffer(pdev);
    }
    std::memcpy(pdev->WorkBuffers[OUTPUT_BUFFER_INDEX] + pdev->OutputPending, bytes, length);
    pdev->OutputPending += length;
    return TRUE;
}

BYTE* OutputRoom(PDEV* pdev, DWORD length) {
    if (length > pdev->OutputCapacity || pdev->OutputPending + length >= pdev->OutputCapacity) {
        return nullptr;
    }
    return pdev->WorkBuffers[OUTPUT_BUFFER_INDEX] + pdev->OutputPending;
}

void AddOutput(PDEV* pdev, DWORD length) {
    pdev->OutputPending += length;
}

BYTE* GetWorkBuffer(PDEV* pdev, int index) {
    if (!ValidatePdev(pdev) || index < 0 || index >= WORK_BUFFER_COUNT) {
        return nullptr;
    }
    return pdev->WorkBuffers[index];
}
