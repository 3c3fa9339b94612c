// Documents, pages and bands: when headers and trailers are written, bands encoded and erased,
// and the output flushed to the spooler.
#include "output/job_flow.h"

#include "output/encode_band.h"
#include "output/output_buffer.h"
#include "output/printer_commands.h"
#include "settings/spooler_queries.h"
#include "surface/band_surface.h"

namespace {

// Every hook enters through this check: a null surface or an invalid instance sets the last error,
// and the hook then answers FALSE before it changes any state.
PDEV* PdevOf(SURFOBJ* pso) {
    auto* pdev = pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
    if (!ValidatePdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

POINTL OriginOfBand(const PDEV* pdev, LONG index) {
    return {pdev->Bands[index].Left, pdev->Bands[index].Top};
}

// Needs at least one entry in Bands, since entry 0 is read without looking at BandCount.
void StartFirstBand(PDEV* pdev) {
    pdev->BandIndex = 0;
    pdev->BandOrigin = OriginOfBand(pdev, 0);
}

// Counts on DrvStartPage having raised PageNumber already, so the first page after DrvEndDoc's
// reset is number 1 and alone gets the job header.
void WriteHeaders(PDEV* pdev) {
    if (pdev->PageNumber == 1) {
        WriteJobHeader(pdev);
        pdev->JobStatus |= JOB_HEADER_WRITTEN;
    }
    WritePageHeader(pdev);
    pdev->JobStatus |= JOB_PAGE_OPEN;
}

} // namespace

void FinishBand(PDEV* pdev) {
    if (pdev->Bands[pdev->BandIndex].Flags & BAND_FLAG_ENCODE) {
        // Taken from the surface again before each encoding; without a surface object EncodeBand
        // finds null here.
        pdev->BandBits =
            pdev->BandSurfObj ? static_cast<BYTE*>(pdev->BandSurfObj->pvBits) : nullptr;
        EncodeBand(pdev);
    }
}

void FinishPage(PDEV* pdev) {
    WritePageTrailer(pdev);
    pdev->JobStatus &= ~JOB_PAGE_OPEN;
    pdev->JobStatus |= JOB_TRAILER_WRITTEN;
}

POINTL AdvanceBand(PDEV* pdev) {
    // BandIndex has to stay below BandCount for this test to catch the end. With three bands,
    // indexes 0 and 1 move on and index 2 closes the page.
    if (pdev->BandIndex + 1 != pdev->BandCount) {
        pdev->BandIndex += 1;
        pdev->BandOrigin = OriginOfBand(pdev, pdev->BandIndex);
        return pdev->BandOrigin;
    }
    FinishPage(pdev);
    FlushOutputBuffer(pdev);
    // Back at index 0, the next DrvNextBand call writes headers again.
    StartFirstBand(pdev);
    return {-1, -1};
}

extern "C" BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD) {
    PDEV* pdev = PdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    FlushOutputBuffer(pdev);
    return TRUE;
}

extern "C" BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
    PDEV* pdev = PdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    pdev->PageNumber += 1;
    NotifyDeviceEvent(pdev, pdev->SettingsPtr, DEVICE_EVENT_START_PAGE);
    // Without banding the whole page is one band, so it is opened here; with banding the headers
    // wait for the first DrvNextBand.
    if (!pdev->Banding) {
        WriteHeaders(pdev);
        StartFirstBand(pdev);
        EraseBand(pso);
    }
    return TRUE;
}

extern "C" BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
    PDEV* pdev = PdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    // AdvanceBand wrote the trailer and flushed after the last band; going on would send a second
    // trailer.
    if (pdev->Banding) {
        return TRUE; // the last band has finished the page
    }
    FinishBand(pdev);
    // Only after FinishBand, which still needs the pixels this wipes.
    EraseBand(pso);
    FinishPage(pdev);
    FlushOutputBuffer(pdev);
    return TRUE;
}

extern "C" BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG) {
    PDEV* pdev = PdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    pdev->JobStatus &= ~JOB_HEADER_WRITTEN;
    FlushOutputBuffer(pdev);
    // Resetting waits until after the flush: a latched JOB_WRITE_FAILED still silences this job's
    // last bytes, and clearing it lets the next document write again.
    pdev->PageNumber = 0;
    pdev->JobStatus = 0;
    NotifyDeviceEvent(pdev, pdev->SettingsPtr, DEVICE_EVENT_END_DOC);
    return TRUE;
}

extern "C" BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    PDEV* pdev = PdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    StartFirstBand(pdev);
    if (pptl != nullptr) {
        *pptl = pdev->BandOrigin;
    }
    EraseBand(pso);
    return TRUE;
}

extern "C" BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    PDEV* pdev = PdevOf(pso);
    if (pdev == nullptr) {
        return FALSE;
    }
    if (pdev->BandIndex == 0) {
        WriteHeaders(pdev); // the page header always precedes the first band's rows
    }
    FinishBand(pdev);
    EraseBand(pso);
    POINTL next = AdvanceBand(pdev);
    if (pptl != nullptr) {
        *pptl = next;
    }
    return TRUE;
}
