// The engine call log and the link-time wrappers of the engine services it records.
#include "render/engine_call_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

namespace kt739::test {
namespace {

// Turns engine service calls into readable lines of text, so a test can check what the hooks asked
// of the engine while the drawing still happens. Constructing a log sets this pointer and
// destroying it clears it; the C wrappers below reach the log through active() and only forward
// their call when there is none. Drawing wrappers build their text from the arguments, record it
// and then forward, while the two that name a new handle or SURFOBJ call the engine first. Names
// are looked up by address, so a test should name its objects before it calls a hook.
engine_call_log* g_active = nullptr;

// Optional points are passed as null pointers, so null gets its own text and isn't dereferenced; a
// point at x 20, y 330 becomes "(20, 330)".
std::string point(const POINTL* p) {
    return p == nullptr ? "null" : "(" + std::to_string(p->x) + ", " + std::to_string(p->y) + ")";
}

// Edges are written in the order left, top, right, bottom exactly as passed, so a mirrored or
// empty rectangle stays visible as such in the text.
std::string rect(const RECTL* r) {
    return r == nullptr ? "null"
                        : "(" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " +
                              std::to_string(r->right) + ", " + std::to_string(r->bottom) + ")";
}

std::string hex(ULONG value) {
    char text[16];
    // At least four digits are written, so the mix 0x0D0D keeps its leading zero, and larger
    // values simply widen. The cast makes the argument agree with %lX whatever integer type ULONG
    // is.
    std::snprintf(text, sizeof(text), "0x%04lX", static_cast<unsigned long>(value));
    return text;
}

std::string mode(ULONG iMode) {
    switch (iMode) {
    case BLACKONWHITE:
        return "BLACKONWHITE";
    case WHITEONBLACK:
        return "WHITEONBLACK";
    case COLORONCOLOR:
        return "COLORONCOLOR";
    case HALFTONE:
        return "HALFTONE";
    default:
        // A value outside the four names keeps its number, so an unexpected mode can still be read
        // from a failed comparison.
        return "mode " + std::to_string(iMode);
    }
}

std::string format(ULONG iFormat) {
    switch (iFormat) {
    case BMF_1BPP:
        return "BMF_1BPP";
    case BMF_8BPP:
        return "BMF_8BPP";
    case BMF_24BPP:
        return "BMF_24BPP";
    default:
        // Other formats are told apart by number, in the same way as unknown stretch modes.
        return "format " + std::to_string(iFormat);
    }
}

// "Service(a, b, c)" from its argument texts.
std::string call_text(const char* service, std::initializer_list<std::string> arguments) {
    std::string text = std::string(service) + "(";
    // Empty before the first argument and ", " from then on, so one argument gives
    // "EngLockSurface(temporary)" without a stray comma and an empty list gives "Service()".
    const char* separator = "";
    for (const std::string& argument : arguments) {
        text += separator + argument;
        separator = ", ";
    }
    return text + ")";
}

} // namespace

engine_call_log::engine_call_log() {
    // EXPECT_EQ reports a second live log but doesn't stop construction, and the newer log then
    // takes over the pointer. Let one log go out of scope before making the next.
    EXPECT_EQ(g_active, nullptr) << "one engine call log at a time";
    g_active = this;
}

engine_call_log::~engine_call_log() {
    // From here on the wrappers forward without recording, so fixtures destroyed after the log
    // leave no entries and nobody reaches a dead object.
    g_active = nullptr;
}

engine_call_log* engine_call_log::active() {
    return g_active;
}

std::string engine_call_log::name_of(const void* object) const {
    // Null is answered before the table is searched, so naming a null pointer has no effect on the
    // text: a test may name an optional clip without checking it first.
    if (object == nullptr) {
        return "null";
    }
    // find() leaves the table unchanged, which operator[] would not: that would add an empty name
    // for each unknown address, and it can't be used in a const method.
    auto found = names_.find(object);
    return found != names_.end() ? found->second : "unnamed";
}

// Copies out just the texts, in call order, which is handy for printing with a failed expectation.
std::vector<std::string> engine_call_log::transcript() const {
    std::vector<std::string> out;
    for (const engine_call& call : calls_) {
        out.push_back(call.text);
    }
    return out;
}

std::size_t engine_call_log::count(engine_service service) const {
    std::size_t n = 0;
    for (const engine_call& call : calls_) {
        // Compares the recorded service value and not the text, so changing how arguments are
        // written doesn't alter the counts.
        n += call.service == service ? 1 : 0;
    }
    return n;
}

} // namespace kt739::test

using kt739::test::engine_call_log;
using kt739::test::engine_service;
namespace log_text = kt739::test;

// Each wrapper writes its call into the active log and then calls the real service; the linker
// sends the driver's calls (and this program's) here and resolves __real_* to the engine's own.
extern "C" {

// These declarations must agree with the engine's signatures in parameters and calling convention.
// C linkage keeps no parameter types in the symbol name, so a mismatch would still link and then
// pass wrong arguments.
BOOL APIENTRY __real_EngBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                               POINTL*, BRUSHOBJ*, POINTL*, ROP4);
BOOL APIENTRY __real_EngCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
BOOL APIENTRY __real_EngStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                   COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG);
BOOL APIENTRY __real_EngStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                      COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                                      BRUSHOBJ*, DWORD);
BOOL APIENTRY __real_EngPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                               POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG);
BOOL APIENTRY __real_EngTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                                BRUSHOBJ*, POINTL*, MIX);
HBITMAP APIENTRY __real_EngCreateBitmap(SIZEL, LONG, ULONG, FLONG, PVOID);
BOOL APIENTRY __real_EngAssociateSurface(HSURF, HDEV, FLONG);
SURFOBJ* APIENTRY __real_EngLockSurface(HSURF);
void APIENTRY __real_EngUnlockSurface(SURFOBJ*);
BOOL APIENTRY __real_EngDeleteSurface(HSURF);
ULONG APIENTRY __real_FONTOBJ_cGetGlyphs(FONTOBJ*, ULONG, ULONG, HGLYPH*, PVOID*);

BOOL APIENTRY __wrap_EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    // The text is finished before the engine runs, so it shows rectangles and points with the
    // values the caller passed, even if a service were to change them.
    if (engine_call_log* log = engine_call_log::active()) {
        log->record(
            {engine_service::bit_blt,
             log_text::call_text(
                 "EngBitBlt", {log->name_of(psoTrg), log->name_of(psoSrc), log->name_of(psoMask),
                               log->name_of(pco), log->name_of(pxlo), log_text::rect(prclTrg),
                               log_text::point(pptlSrc), log_text::point(pptlMask),
                               log->name_of(pbo), log_text::point(pptlBrush), log_text::hex(rop4)}),
             psoTrg});
    }
    return __real_EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                            pptlBrush, rop4);
}

BOOL APIENTRY __wrap_EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc) {
    // The entry stops after the target surface, so its mode stays 0 and its adjustment null; those
    // defaults say nothing about a copy.
    if (engine_call_log* log = engine_call_log::active()) {
        log->record({engine_service::copy_bits,
                     log_text::call_text("EngCopyBits",
                                         {log->name_of(psoDest), log->name_of(psoSrc),
                                          log->name_of(pco), log->name_of(pxlo),
                                          log_text::rect(prclDest), log_text::point(pptlSrc)}),
                     psoDest});
    }
    return __real_EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL APIENTRY __wrap_EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                   CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                   POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode) {
    if (engine_call_log* log = engine_call_log::active()) {
        // Mode and colour adjustment are stored raw beside the text, so a test can check them
        // without parsing. The adjustment is kept as a pointer, not a copy: read through it only
        // while the caller's structure is still alive.
        log->record(
            {engine_service::stretch_blt,
             log_text::call_text("EngStretchBlt",
                                 {log->name_of(psoDest), log->name_of(psoSrc),
                                  log->name_of(psoMask), log->name_of(pco), log->name_of(pxlo),
                                  log->name_of(pca), log_text::point(pptlHTOrg),
                                  log_text::rect(prclDest), log_text::rect(prclSrc),
                                  log_text::point(pptlMask), log_text::mode(iMode)}),
             psoDest, iMode, pca});
    }
    return __real_EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, iMode);
}

BOOL APIENTRY __wrap_EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                      CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                      POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    if (engine_call_log* log = engine_call_log::active()) {
        // The brush and the raster operation follow the mode, as in the service's own parameter
        // list. A null brush, normal for a plain source copy, reads "null".
        log->record({engine_service::stretch_blt_rop,
                     log_text::call_text(
                         "EngStretchBltROP",
                         {log->name_of(psoDest), log->name_of(psoSrc), log->name_of(psoMask),
                          log->name_of(pco), log->name_of(pxlo), log->name_of(pca),
                          log_text::point(pptlHTOrg), log_text::rect(prclDest),
                          log_text::rect(prclSrc), log_text::point(pptlMask), log_text::mode(iMode),
                          log->name_of(pbo), log_text::hex(rop4)}),
                     psoDest, iMode, pca});
    }
    return __real_EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                   prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL APIENTRY __wrap_EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                               POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
    if (engine_call_log* log = engine_call_log::active()) {
        // The corner array pptfx is written by name and not by value, so it reads "unnamed" unless
        // the test has named that address. The source rectangle and mask point are written as
        // numbers.
        log->record(
            {engine_service::plg_blt,
             log_text::call_text(
                 "EngPlgBlt", {log->name_of(psoTrg), log->name_of(psoSrc), log->name_of(psoMsk),
                               log->name_of(pco), log->name_of(pxlo), log->name_of(pca),
                               log_text::point(pptlBrushOrg), log->name_of(pptfx),
                               log_text::rect(prcl), log_text::point(pptl), log_text::mode(iMode)}),
             psoTrg, iMode, pca});
    }
    return __real_EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                            iMode);
}

BOOL APIENTRY __wrap_EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    if (engine_call_log* log = engine_call_log::active()) {
        // The mix is written in hex, so MIX_COPYPEN appears as 0x0D0D. The string, font and both
        // brushes appear by name only; their contents aren't recorded.
        log->record(
            {engine_service::text_out,
             log_text::call_text(
                 "EngTextOut",
                 {log->name_of(pso), log->name_of(pstro), log->name_of(pfo), log->name_of(pco),
                  log_text::rect(prclExtra), log_text::rect(prclOpaque), log->name_of(pboFore),
                  log->name_of(pboOpaque), log_text::point(pptlOrg), log_text::hex(mix)}),
             pso});
    }
    return __real_EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                             pptlOrg, mix);
}

HBITMAP APIENTRY __wrap_EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                        PVOID pvBits) {
    // The engine runs first because the name is attached to the handle it returns.
    HBITMAP bitmap = __real_EngCreateBitmap(sizl, lWidth, iFormat, fl, pvBits);
    if (engine_call_log* log = engine_call_log::active()) {
        // A failed creation names nothing but is still recorded below, so the attempt shows in the
        // transcript. The result itself is not part of the text.
        if (bitmap != nullptr) {
            log->name(bitmap, "temporary");
        }
        // A 16 x 4 bitmap with 48-byte rows reads "EngCreateBitmap(16 x 4, 48, BMF_24BPP,
        // BMF_TOPDOWN, null)" when no bits are passed. The flag is named only when it stands
        // alone; combined with others, the whole value is written in hex.
        log->record({engine_service::create_bitmap,
                     log_text::call_text("EngCreateBitmap",
                                         {std::to_string(sizl.cx) + " x " + std::to_string(sizl.cy),
                                          std::to_string(lWidth), log_text::format(iFormat),
                                          fl == BMF_TOPDOWN ? "BMF_TOPDOWN" : log_text::hex(fl),
                                          log->name_of(pvBits)})});
    }
    return bitmap;
}

BOOL APIENTRY __wrap_EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    if (engine_call_log* log = engine_call_log::active()) {
        // The handle is looked up by its value, so a bitmap created under this log reads
        // "temporary" here even after its HBITMAP is cast to HSURF.
        log->record(
            {engine_service::associate_surface,
             log_text::call_text("EngAssociateSurface", {log->name_of(hsurf), log->name_of(hdev),
                                                         log_text::hex(flHooks)})});
    }
    return __real_EngAssociateSurface(hsurf, hdev, flHooks);
}

SURFOBJ* APIENTRY __wrap_EngLockSurface(HSURF hsurf) {
    // Locking comes first because the SURFOBJ to be named doesn't exist for the caller until the
    // engine returns it.
    SURFOBJ* so = __real_EngLockSurface(hsurf);
    if (engine_call_log* log = engine_call_log::active()) {
        if (so != nullptr) {
            // Passes the handle's name on to the SURFOBJ, so later drawing calls show the same
            // name. An unnamed handle passes on "unnamed" and replaces a name the SURFOBJ already
            // had, so name the handle as well if its surface may be locked.
            log->name(so, log->name_of(hsurf));
        }
        log->record({engine_service::lock_surface,
                     log_text::call_text("EngLockSurface", {log->name_of(hsurf)})});
    }
    return so;
}

void APIENTRY __wrap_EngUnlockSurface(SURFOBJ* pso) {
    if (engine_call_log* log = engine_call_log::active()) {
        // Uses just the address, and the name stays in the table after unlocking.
        log->record({engine_service::unlock_surface,
                     log_text::call_text("EngUnlockSurface", {log->name_of(pso)})});
    }
    __real_EngUnlockSurface(pso);
}

BOOL APIENTRY __wrap_EngDeleteSurface(HSURF hsurf) {
    if (engine_call_log* log = engine_call_log::active()) {
        // Deleting doesn't remove the name. If the engine hands out the same handle value again,
        // EngCreateBitmap's wrapper names it anew.
        log->record({engine_service::delete_surface,
                     log_text::call_text("EngDeleteSurface", {log->name_of(hsurf)})});
    }
    return __real_EngDeleteSurface(hsurf);
}

ULONG APIENTRY __wrap_FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                         PVOID* ppvGlyph) {
    if (engine_call_log* log = engine_call_log::active()) {
        // Writes the first glyph handle only, whatever the count, and leaves out the output
        // pointer and the result. A non-null phg is read before the engine is called, so it must
        // point to a readable handle even when cGlyph is 0. Each call is one entry, so count()
        // gives queries, not glyphs.
        log->record(
            {engine_service::get_glyphs,
             log_text::call_text("FONTOBJ_cGetGlyphs",
                                 {log->name_of(pfo), std::to_string(iMode), std::to_string(cGlyph),
                                  phg != nullptr ? std::to_string(*phg) : "null"})});
    }
    return __real_FONTOBJ_cGetGlyphs(pfo, iMode, cGlyph, phg, ppvGlyph);
}

} // extern "C"
