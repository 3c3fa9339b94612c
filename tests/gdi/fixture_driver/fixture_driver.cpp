// A small printer graphics driver for the front's tests. It hooks every drawing call (the
// images, gradients, paths and text in fixture_drawing.cpp), draws each into its own bitmap
// through the engine, "prints" every finished band
// into a page image, and logs every call it receives with its key arguments.
#include "gdi/fixture_driver/fixture_common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"

namespace kt739::fixture::impl {
namespace {

// The mutex guards the other three members. text grows with each logged call, snapshot holds the
// copy handed out by fixture_log, and instances is the number last given to a PDEV.
struct fixture_log_state {
    std::mutex mutex;
    std::string text;
    std::string snapshot;
    int instances = 0;
};

fixture_log_state& state() {
    // The state is built on the first call, so whichever entry point logs first finds it ready
    // without a separate set-up step.
    static fixture_log_state s;
    return s;
}

} // namespace

void log_line(const std::string& line) {
    // The mutex is not recursive: calling log_line while already holding it would deadlock. Code
    // that needs the lock for something else, such as next_instance, releases it before logging.
    const std::lock_guard lock(state().mutex);
    state().text += line;
    state().text += '\n';
}

namespace {

int next_instance() {
    const std::lock_guard lock(state().mutex);
    // The increment comes first, so the first PDEV after a reset is #1. Tests can tell PDEVs apart
    // in the log by this number.
    return ++state().instances;
}

} // namespace

std::string hex(ULONG value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string point(const POINTL& p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

std::string rect(const RECTL& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

std::string clip(CLIPOBJ* pco) {
    if (pco == nullptr) {
        return "none";
    }
    // A trivial clip needs no clipping inside its bounds, so there is no list to enumerate and the
    // bounds are logged instead.
    if (pco->iDComplexity == DC_TRIVIAL) {
        return "trivial" + rect(pco->rclBounds);
    }
    std::string text = pco->iDComplexity == DC_RECT ? "rect[" : "complex[";
    // This mirrors the layout CLIPOBJ_bEnum fills: a count followed by rectangles. With room for
    // eight, a region of ten takes more than one call, and the sizeof passed below tells the
    // engine where the buffer ends.
    struct {
        ULONG c;
        RECTL arcl[8];
    } batch;
    // A fixed direction, left to right and top to bottom, keeps the logged order predictable, so
    // that a test can compare the text literally.
    CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    bool more = true;
    bool first = true;
    while (more) {
        // FALSE means that nothing follows this batch, not that the batch is empty, so its
        // rectangles are added before the loop stops. The first flag lives outside the loop to
        // keep the commas right across batches.
        more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch)) != FALSE;
        for (ULONG i = 0; i < batch.c; ++i) {
            text += (first ? "" : ",") + rect(batch.arcl[i]);
            first = false;
        }
    }
    return text + "]";
}

std::string brush(const BRUSHOBJ* pbo) {
    return pbo == nullptr ? "-" : hex(pbo->iSolidColor);
}

std::string optional_point(const POINTL* p) {
    return p == nullptr ? "-" : point(*p);
}

fixture_pdev* pdev_of(DHPDEV dhpdev) {
    return reinterpret_cast<fixture_pdev*>(dhpdev);
}

fixture_pdev* pdev_of(SURFOBJ* pso) {
    // dhpdev is filled in when a surface is associated with the device, which is why
    // fixture_enable_surface associates the surface before returning it. The hooks find their
    // state through this field.
    return pdev_of(pso->dhpdev);
}

std::string tag(const char* hook, const fixture_pdev* pdev) {
    return std::string(hook) + " #" + std::to_string(pdev->number);
}

// Logging and the last error happen only when the hook is the one chosen in the options. Callers
// must return their own failure value at once on true; this function changes no drawing state.
bool fails(const fixture_pdev* pdev, ULONG index, const char* hook) {
    if (pdev->chosen.failing_hook != index) {
        return false;
    }
    log_line(tag(hook, pdev) + " fails");
    SetLastError(ERROR_GEN_FAILURE);
    return true;
}

SURFOBJ* drawing_target(const fixture_pdev* pdev, SURFOBJ* pso) {
    // With a device-managed surface the target is the locked band bitmap, since the device surface
    // has no bits of its own. With an engine-managed surface band is null and the surface passed
    // in is the bitmap to draw on.
    return pdev->band != nullptr ? pdev->band : pso;
}

namespace {

POINTL band_origin(const fixture_pdev* pdev) {
    // Bands are stacked down the page, so only y changes. With a band height of 34, band 2 starts
    // at (0,68).
    return POINTL{0, static_cast<LONG>(pdev->band_index) * pdev->band_height};
}

} // namespace

POINTL brush_origin_in_band(const fixture_pdev* pdev, const POINTL* origin) {
    // A null origin counts as the page's (0,0). In a band that starts at (0,68), a page origin of
    // (10,70) becomes (10,2) and a null one becomes (0,-68), which keeps patterns aligned across
    // bands.
    const POINTL page = origin != nullptr ? *origin : POINTL{0, 0};
    const POINTL band = band_origin(pdev);
    return POINTL{page.x - band.x, page.y - band.y};
}

namespace {

constexpr ULONG white = 0xFFFFFF;

void erase(SURFOBJ* pso) {
    // The right and bottom edges are exclusive, so the bitmap's size serves directly as the far
    // corner.
    RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    EngEraseSurface(pso, &all, white);
}

// Copies the rows of the drawing surface that lie on the page into the page image.
void print_band(const fixture_pdev* pdev, SURFOBJ* drawn) {
    const POINTL origin = band_origin(pdev);
    // The last band may reach past the page. A page of 100 rows in bands of 34 has its last band
    // at row 68, so only 32 rows are copied; copying all 34 would write beyond the page image.
    const LONG rows = std::min(drawn->sizlBitmap.cy, pdev->page->sizlBitmap.cy - origin.y);
    const std::size_t bytes = static_cast<std::size_t>(pdev->page->sizlBitmap.cx) * 3;
    for (LONG y = 0; y < rows; ++y) {
        // Each side advances by its own lDelta, and only pixel bytes are copied, three per pixel,
        // without the row padding. This relies on both bitmaps being 24 bits per pixel and equally
        // wide, as fixture_enable_surface makes them.
        std::memcpy(static_cast<BYTE*>(pdev->page->pvScan0) +
                        static_cast<std::ptrdiff_t>(origin.y + y) * pdev->page->lDelta,
                    static_cast<const BYTE*>(drawn->pvScan0) +
                        static_cast<std::ptrdiff_t>(y) * drawn->lDelta,
                    bytes);
    }
}

LONG stride_24(LONG width) {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16, while
    // a width of 4 needs 12 and stays at 12.
    return (width * 3 + 3) / 4 * 4;
}

options options_from(const DEVMODEW* pdm) {
    options chosen;
    // The driver's private data follows the public part of the DEVMODE. Without a DEVMODE, or with
    // too little extra data to hold the options, the defaults apply.
    if (pdm == nullptr || pdm->dmDriverExtra < sizeof(options)) {
        return chosen;
    }
    options given;
    // The offset is dmSize, the size the caller recorded, not the size of the structure known
    // here. memcpy avoids any demand on the alignment of that address. The marker then decides
    // whether the bytes are this driver's options; if it differs, they are dropped in favour of
    // the defaults.
    std::memcpy(&given, reinterpret_cast<const BYTE*>(pdm) + pdm->dmSize, sizeof(given));
    return given.marker == kt739::fixture::options_marker ? given : chosen;
}

DHPDEV APIENTRY fixture_enable_pdev(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pdi,
                                    HDEV, LPWSTR, HANDLE hDriver) {
    auto* pdev = new fixture_pdev;
    pdev->number = next_instance();
    pdev->chosen = options_from(pdm);
    log_line(tag("DrvEnablePDEV", pdev) + " patterns=" + std::to_string(cPat) + " devmode=" +
             (pdm != nullptr ? "yes" : "no") + " printer=" + (hDriver != nullptr ? "yes" : "no"));
    // The failure is checked before the palette exists, so the PDEV is all there is to release. It
    // is logged from before it is deleted.
    if (fails(pdev, INDEX_DrvEnablePDEV, "DrvEnablePDEV")) {
        delete pdev;
        return nullptr;
    }
    pdev->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    GDIINFO gdi{};
    gdi.ulVersion = 0x5000;
    gdi.ulTechnology = DT_RASPRINTER;
    gdi.ulHorzRes = static_cast<ULONG>(pdev->chosen.page_width);
    gdi.ulVertRes = static_cast<ULONG>(pdev->chosen.page_height);
    gdi.cBitsPixel = 24;
    gdi.cPlanes = 1;
    gdi.ulLogPixelsX = 300;
    gdi.ulLogPixelsY = 300;
    // The caller states how much room it has. The structure is built in full locally and cut to
    // that size, so a shorter buffer is not overrun and bytes beyond the structure stay as they
    // were.
    std::memcpy(pGdiInfo, &gdi, std::min<std::size_t>(cjCaps, sizeof(gdi)));
    DEVINFO dev{};
    dev.iDitherFormat = BMF_24BPP;
    // The engine is given the palette's handle, while the PDEV keeps it too and deletes it in
    // fixture_disable_pdev.
    dev.hpalDefault = pdev->palette;
    std::memcpy(pdi, &dev, std::min<std::size_t>(cjDevInfo, sizeof(dev)));
    for (ULONG i = 0; i < cPat; ++i) {
        phsurfPatterns[i] = nullptr;
    }
    return reinterpret_cast<DHPDEV>(pdev);
}

void APIENTRY fixture_complete_pdev(DHPDEV dhpdev, HDEV hdev) {
    fixture_pdev* pdev = pdev_of(dhpdev);
    // fixture_enable_surface needs this handle to associate its surfaces, so this call has to come
    // before that one.
    pdev->hdev = hdev;
    log_line(tag("DrvCompletePDEV", pdev));
}

void APIENTRY fixture_disable_pdev(DHPDEV dhpdev) {
    fixture_pdev* pdev = pdev_of(dhpdev);
    // The line is logged first because the tag reads the PDEV. Surfaces are not released here:
    // fixture_disable_surface must have run before, since the PDEV holds their handles.
    log_line(tag("DrvDisablePDEV", pdev));
    EngDeletePalette(pdev->palette);
    delete pdev;
}

BOOL APIENTRY fixture_reset_pdev(DHPDEV old_pdev, DHPDEV new_pdev) {
    // The line names both PDEVs, the old one first, as in "DrvResetPDEV #1 #2". Nothing is carried
    // over between them, and the old one's options decide whether the call fails.
    log_line(tag("DrvResetPDEV", pdev_of(old_pdev)) + " #" +
             std::to_string(pdev_of(new_pdev)->number));
    return !fails(pdev_of(old_pdev), INDEX_DrvResetPDEV, "DrvResetPDEV");
}

HSURF bitmap_24(SIZEL size) {
    // The null pointer leaves the allocation of the pixels to the engine. BMF_TOPDOWN puts row 0
    // first in memory, and the rows advance from there.
    return reinterpret_cast<HSURF>(
        EngCreateBitmap(size, stride_24(size.cx), BMF_24BPP, BMF_TOPDOWN, nullptr));
}

void APIENTRY fixture_disable_surface(DHPDEV dhpdev) {
    fixture_pdev* pdev = pdev_of(dhpdev);
    log_line(tag("DrvDisableSurface", pdev));
    if (pdev->band != nullptr) {
        // A surface is unlocked before it is deleted, because the engine does not delete one that
        // is still locked. The null checks let this run after an enable that failed early or with
        // an engine-managed surface, where no band exists.
        EngUnlockSurface(pdev->band);
        EngDeleteSurface(pdev->band_bitmap);
    }
    if (pdev->page != nullptr) {
        EngUnlockSurface(pdev->page);
        EngDeleteSurface(pdev->page_bitmap);
    }
    if (pdev->surface != nullptr) {
        EngDeleteSurface(pdev->surface);
    }
    // Clearing the fields makes a second call harmless to the handles and makes fixture_page
    // answer null from here on.
    pdev->band = nullptr;
    pdev->page = nullptr;
    pdev->band_bitmap = nullptr;
    pdev->page_bitmap = nullptr;
    pdev->surface = nullptr;
}

HSURF APIENTRY fixture_enable_surface(DHPDEV dhpdev) {
    fixture_pdev* pdev = pdev_of(dhpdev);
    const options& chosen = pdev->chosen;
    const ULONG bands = std::max<ULONG>(chosen.bands, 1);
    // The division rounds up so that the bands cover the whole page: 100 rows in 3 bands give (100
    // + 2) / 3 = 34, where rounding down would give 33 and leave the last row out.
    pdev->band_height =
        (chosen.page_height + static_cast<LONG>(bands) - 1) / static_cast<LONG>(bands);
    log_line(tag("DrvEnableSurface", pdev) + " bands=" + std::to_string(bands) +
             " hooks=" + hex(chosen.hooks) +
             (chosen.engine_managed != 0 ? " engine-managed" : " device-managed"));
    if (fails(pdev, INDEX_DrvEnableSurface, "DrvEnableSurface")) {
        return nullptr;
    }
    const SIZEL page{chosen.page_width, chosen.page_height};
    pdev->page_bitmap = bitmap_24(page);
    // No hooks are requested for the page bitmap or for the band bitmap below, so the engine draws
    // on them itself. Were the band hooked, drawing into it from a hook would come back to the
    // same hook.
    EngAssociateSurface(pdev->page_bitmap, pdev->hdev, 0);
    pdev->page = EngLockSurface(pdev->page_bitmap);
    if (chosen.engine_managed != 0) {
        // The engine-managed surface is a bitmap of the whole page, so one band covers it whatever
        // number was configured, and the first fixture_next_band ends the page.
        pdev->band_height = chosen.page_height;
        pdev->surface = bitmap_24(page);
    } else {
        const SIZEL band{chosen.page_width, pdev->band_height};
        pdev->band_bitmap = bitmap_24(band);
        EngAssociateSurface(pdev->band_bitmap, pdev->hdev, 0);
        pdev->band = EngLockSurface(pdev->band_bitmap);
        // The device surface takes the size of one band, not of the page. It holds no pixels, so
        // drawing has to arrive through the hooks and ends up in the band bitmap.
        pdev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), band, BMF_24BPP);
    }
    EngAssociateSurface(pdev->surface, pdev->hdev, chosen.hooks);
    if (bands > 1) {
        EngMarkBandingSurface(pdev->surface);
    }
    return pdev->surface;
}

BOOL APIENTRY fixture_bit_blt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                              XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                              BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    fixture_pdev* pdev = pdev_of(psoTrg);
    // The source and mask points are logged only when their surface is present, since without it a
    // point has no meaning; a dash stands for the missing one.
    log_line(tag("DrvBitBlt", pdev) + " trg=" + rect(*prclTrg) +
             " src=" + optional_point(psoSrc != nullptr ? pptlSrc : nullptr) + " mask=" +
             optional_point(psoMask != nullptr ? pptlMask : nullptr) + " clip=" + clip(pco) +
             " rop=" + hex(rop4) + " brush=" + brush(pbo) + " org=" + optional_point(pptlBrush));
    if (fails(pdev, INDEX_DrvBitBlt, "DrvBitBlt")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlBrush);
    return EngBitBlt(drawing_target(pdev, psoTrg), psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc,
                     pptlMask, pbo, &origin, rop4);
}

BOOL APIENTRY fixture_copy_bits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDest, POINTL* pptlSrc) {
    fixture_pdev* pdev = pdev_of(psoDest);
    log_line(tag("DrvCopyBits", pdev) + " dst=" + rect(*prclDest) + " src=" + point(*pptlSrc) +
             " clip=" + clip(pco));
    if (fails(pdev, INDEX_DrvCopyBits, "DrvCopyBits")) {
        return FALSE;
    }
    return EngCopyBits(drawing_target(pdev, psoDest), psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL APIENTRY fixture_paint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                            MIX mix) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvPaint", pdev) + " clip=" + clip(pco) + " brush=" + brush(pbo) +
             " org=" + optional_point(pptlBrushOrg) + " mix=" + hex(mix));
    if (fails(pdev, INDEX_DrvPaint, "DrvPaint")) {
        return FALSE;
    }
    POINTL origin = brush_origin_in_band(pdev, pptlBrushOrg);
    return EngPaint(drawing_target(pdev, pso), pco, pbo, &origin, mix);
}

BOOL APIENTRY fixture_line_to(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                              LONG y2, RECTL* prclBounds, MIX mix) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvLineTo", pdev) + " from=" + point(POINTL{x1, y1}) +
             " to=" + point(POINTL{x2, y2}) + " bounds=" + rect(*prclBounds) +
             " clip=" + clip(pco) + " brush=" + brush(pbo) + " mix=" + hex(mix));
    if (fails(pdev, INDEX_DrvLineTo, "DrvLineTo")) {
        return FALSE;
    }
    // The end points go on unchanged, and with no brush origin in this call there is nothing to
    // move into the band.
    return EngLineTo(drawing_target(pdev, pso), pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

std::string narrow(const WCHAR* text) {
    std::string out;
    // A null name gives an empty text. Units from 0x80 upwards become a question mark each, which
    // keeps the log plain ASCII.
    for (; text != nullptr && *text != 0; ++text) {
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}

BOOL APIENTRY fixture_start_doc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvStartDoc", pdev) + " doc=" + narrow(pwszDocName) +
             " job=" + std::to_string(dwJobId));
    return !fails(pdev, INDEX_DrvStartDoc, "DrvStartDoc");
}

BOOL APIENTRY fixture_start_page(SURFOBJ* pso) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvStartPage", pdev));
    if (fails(pdev, INDEX_DrvStartPage, "DrvStartPage")) {
        return FALSE;
    }
    // Every page starts at band 0 with a blank page image and a blank drawing surface; otherwise
    // marks from the page before would show through.
    pdev->band_index = 0;
    erase(pdev->page);
    erase(drawing_target(pdev, pso));
    return TRUE;
}

BOOL APIENTRY fixture_send_page(SURFOBJ* pso) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvSendPage", pdev));
    if (fails(pdev, INDEX_DrvSendPage, "DrvSendPage")) {
        return FALSE;
    }
    // Without banding, the index is still 0 and the surface covers the page, so this one copy
    // fills the page image.
    print_band(pdev, drawing_target(pdev, pso));
    return TRUE;
}

BOOL APIENTRY fixture_start_banding(SURFOBJ* pso, POINTL* pptl) {
    fixture_pdev* pdev = pdev_of(pso);
    // The index is reset before the origin is computed, so the origin reported is (0,0) even if an
    // earlier page was left part way.
    pdev->band_index = 0;
    *pptl = band_origin(pdev);
    log_line(tag("DrvStartBanding", pdev) + " origin=" + point(*pptl));
    if (fails(pdev, INDEX_DrvStartBanding, "DrvStartBanding")) {
        return FALSE;
    }
    erase(drawing_target(pdev, pso));
    return TRUE;
}

BOOL APIENTRY fixture_next_band(SURFOBJ* pso, POINTL* pptl) {
    fixture_pdev* pdev = pdev_of(pso);
    // Unlike the other hooks, this one logs its call last, because the line includes the origin it
    // answers with. A configured failure therefore leaves just the "fails" line, and the finished
    // band is not printed.
    if (fails(pdev, INDEX_DrvNextBand, "DrvNextBand")) {
        return FALSE;
    }
    SURFOBJ* drawn = drawing_target(pdev, pso);
    // The order matters: the band is copied while the index still points at it, then the surface
    // is blanked for the next band, and only then does the index move.
    print_band(pdev, drawn);
    erase(drawn);
    ++pdev->band_index;
    // With 100 rows and a band height of 34, indexes 1 and 2 give 34 and 68 and go on; index 3
    // gives 102, which is past the page. The origin (-1,-1) then tells the caller that no bands
    // are left, and the index returns to 0.
    if (static_cast<LONG>(pdev->band_index) * pdev->band_height >= pdev->chosen.page_height) {
        pdev->band_index = 0;
        *pptl = POINTL{-1, -1};
    } else {
        *pptl = band_origin(pdev);
    }
    log_line(tag("DrvNextBand", pdev) + " origin=" + point(*pptl));
    return TRUE;
}

BOOL APIENTRY fixture_end_doc(SURFOBJ* pso, FLONG fl) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvEndDoc", pdev) + " flags=" + hex(fl));
    return !fails(pdev, INDEX_DrvEndDoc, "DrvEndDoc");
}

ULONG APIENTRY fixture_escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                              PVOID pvOut) {
    fixture_pdev* pdev = pdev_of(pso);
    log_line(tag("DrvEscape", pdev) + " code=" + hex(iEsc) + " in=" + std::to_string(cjIn) +
             " out=" + std::to_string(cjOut));
    if (iEsc != kt739::fixture::echo_escape) {
        return 0;
    }
    // The echo is cut to the smaller buffer: 10 bytes in and 4 out copy 4 and answer 4. Any other
    // code answers 0. The check below keeps memcpy from receiving null pointers when a side is
    // empty.
    const ULONG count = std::min(cjIn, cjOut);
    if (count > 0) {
        std::memcpy(pvOut, pvIn, count);
    }
    return count;
}

void APIENTRY fixture_disable_driver() {
    log_line("DrvDisableDriver");
}

template <class Fn> PFN entry(Fn fn) {
    // The engine's table stores untyped function pointers. The step through void (*)() keeps
    // compilers that warn about casts between unlike function types quiet. The caller must cast
    // back to the signature belonging to the index before calling.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// The engine receives a pointer to this table, so it has to outlive DrvEnableDriver and is valid
// only while the library is loaded. DriverLibraryTest expects 27 entries with DrvDisableDriver
// first, so adding, removing or reordering entries can mean changing that test.
const DRVFN hook_table[] = {
    {INDEX_DrvDisableDriver, entry(fixture_disable_driver)},
    {INDEX_DrvEnablePDEV, entry(fixture_enable_pdev)},
    {INDEX_DrvCompletePDEV, entry(fixture_complete_pdev)},
    {INDEX_DrvDisablePDEV, entry(fixture_disable_pdev)},
    {INDEX_DrvResetPDEV, entry(fixture_reset_pdev)},
    {INDEX_DrvEnableSurface, entry(fixture_enable_surface)},
    {INDEX_DrvDisableSurface, entry(fixture_disable_surface)},
    {INDEX_DrvBitBlt, entry(fixture_bit_blt)},
    {INDEX_DrvCopyBits, entry(fixture_copy_bits)},
    {INDEX_DrvPaint, entry(fixture_paint)},
    {INDEX_DrvLineTo, entry(fixture_line_to)},
    {INDEX_DrvStretchBlt, entry(fixture_stretch_blt)},
    {INDEX_DrvPlgBlt, entry(fixture_plg_blt)},
    {INDEX_DrvAlphaBlend, entry(fixture_alpha_blend)},
    {INDEX_DrvTransparentBlt, entry(fixture_transparent_blt)},
    {INDEX_DrvGradientFill, entry(fixture_gradient_fill)},
    {INDEX_DrvFillPath, entry(fixture_fill_path)},
    {INDEX_DrvStrokePath, entry(fixture_stroke_path)},
    {INDEX_DrvStrokeAndFillPath, entry(fixture_stroke_and_fill_path)},
    {INDEX_DrvTextOut, entry(fixture_text_out)},
    {INDEX_DrvStartDoc, entry(fixture_start_doc)},
    {INDEX_DrvStartPage, entry(fixture_start_page)},
    {INDEX_DrvSendPage, entry(fixture_send_page)},
    {INDEX_DrvEndDoc, entry(fixture_end_doc)},
    {INDEX_DrvStartBanding, entry(fixture_start_banding)},
    {INDEX_DrvNextBand, entry(fixture_next_band)},
    {INDEX_DrvEscape, entry(fixture_escape)},
};

} // namespace
} // namespace kt739::fixture::impl

using namespace kt739::fixture::impl;

extern "C" {

// Logs the process's attach and detach; a thread's, which the Windows loader sends whenever any
// thread of the process starts or ends, are not the front's doing.
KT_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
        log_line(std::string("DllMain ") + (reason == DLL_PROCESS_ATTACH ? "attach" : "detach"));
    }
    return TRUE;
}

KT_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    log_line("DrvEnableDriver version=" + hex(iEngineVersion) + " size=" + std::to_string(cj));
#if defined(FIXTURE_REFUSES_ENABLE)
    (void)pded;
    // This sets error 119, the number the refusal test expects in the front's message. The call
    // has already been logged, so the test also sees that it was made.
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
#else
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    pded->c = sizeof(hook_table) / sizeof(hook_table[0]);
    pded->pdrvfn = const_cast<DRVFN*>(hook_table);
    return TRUE;
#endif
}

#if !defined(FIXTURE_WITHOUT_QUERY)
KT_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                           DWORD* pcbNeeded) {
    log_line("DrvQueryDriverInfo mode=" + std::to_string(dwMode));
#if defined(FIXTURE_REFUSES_QUERY)
    (void)pBuffer;
    (void)cbBuf;
    (void)pcbNeeded;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
#else
    *pcbNeeded = sizeof(DWORD);
    if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
#if defined(FIXTURE_KERNEL_MODE)
    // The call itself succeeds in this variant and only the answer is 0, which lets the test tell
    // a driver that fails the query from one that declares kernel mode.
    const DWORD user_mode = 0;
#else
    const DWORD user_mode = dwMode == DRVQUERY_USERMODE ? 1 : 0;
#endif
    std::memcpy(pBuffer, &user_mode, sizeof(user_mode));
    return TRUE;
#endif
}
#endif

KT_EXPORT void APIENTRY DrvDisableDriver(void) {
    fixture_disable_driver();
}

KT_EXPORT const char* fixture_log() {
    const std::lock_guard lock(state().mutex);
    // The caller gets a pointer into the copy, not into the live text, so later logging does not
    // disturb it. The next call to fixture_log replaces the copy and ends the pointer's validity.
    state().snapshot = state().text;
    return state().snapshot.c_str();
}

KT_EXPORT void fixture_reset_log() {
    const std::lock_guard lock(state().mutex);
    state().text.clear();
    // Numbering starts again at #1 here, whereas fixture_clear_log empties the text and lets the
    // numbers run on, so PDEVs still alive keep distinct tags.
    state().instances = 0;
}

KT_EXPORT void fixture_clear_log() {
    const std::lock_guard lock(state().mutex);
    state().text.clear();
}

KT_EXPORT const SURFOBJ* fixture_page(DHPDEV dhpdev) {
    // The page stays owned by the PDEV. The result is null before the surface is enabled and after
    // it is disabled, and a pointer obtained earlier must not be used once the surface is gone.
    return pdev_of(dhpdev)->page;
}

} // extern "C"
