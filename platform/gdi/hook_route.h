// The front's choice between a driver's drawing hook and the engine: one route per hook (its
// hook flag, table index, name and the engine service of the same signature) and the one send
// that takes it.
#pragma once

#include "gdi/device_instance.h"
#include "gdi/page_call.h"
#include "host/engine.h"
#include "host/kernel.h"

namespace kt739::gdi::detail {

template <class Fn> struct hook_route {
    FLONG flag;
    ULONG index;
    const char* hook_name;
    Fn engine;
    const char* engine_name;
};

// Every drawing hook a surface can name, with the service that draws the call when it does not.
inline constexpr hook_route<PFN_DrvBitBlt> bit_blt_route{HOOK_BITBLT, INDEX_DrvBitBlt, "DrvBitBlt",
                                                         EngBitBlt, "EngBitBlt"};
inline constexpr hook_route<PFN_DrvCopyBits> copy_bits_route{
    HOOK_COPYBITS, INDEX_DrvCopyBits, "DrvCopyBits", EngCopyBits, "EngCopyBits"};
inline constexpr hook_route<PFN_DrvPaint> paint_route{HOOK_PAINT, INDEX_DrvPaint, "DrvPaint",
                                                      EngPaint, "EngPaint"};
inline constexpr hook_route<PFN_DrvLineTo> line_to_route{HOOK_LINETO, INDEX_DrvLineTo, "DrvLineTo",
                                                         EngLineTo, "EngLineTo"};
inline constexpr hook_route<PFN_DrvStretchBlt> stretch_blt_route{
    HOOK_STRETCHBLT, INDEX_DrvStretchBlt, "DrvStretchBlt", EngStretchBlt, "EngStretchBlt"};
inline constexpr hook_route<PFN_DrvPlgBlt> plg_blt_route{HOOK_PLGBLT, INDEX_DrvPlgBlt, "DrvPlgBlt",
                                                         EngPlgBlt, "EngPlgBlt"};
inline constexpr hook_route<PFN_DrvAlphaBlend> alpha_blend_route{
    HOOK_ALPHABLEND, INDEX_DrvAlphaBlend, "DrvAlphaBlend", EngAlphaBlend, "EngAlphaBlend"};
inline constexpr hook_route<PFN_DrvTransparentBlt> transparent_blt_route{
    HOOK_TRANSPARENTBLT, INDEX_DrvTransparentBlt, "DrvTransparentBlt", EngTransparentBlt,
    "EngTransparentBlt"};
inline constexpr hook_route<PFN_DrvGradientFill> gradient_fill_route{
    HOOK_GRADIENTFILL, INDEX_DrvGradientFill, "DrvGradientFill", EngGradientFill,
    "EngGradientFill"};
inline constexpr hook_route<PFN_DrvFillPath> fill_path_route{
    HOOK_FILLPATH, INDEX_DrvFillPath, "DrvFillPath", EngFillPath, "EngFillPath"};
inline constexpr hook_route<PFN_DrvStrokePath> stroke_path_route{
    HOOK_STROKEPATH, INDEX_DrvStrokePath, "DrvStrokePath", EngStrokePath, "EngStrokePath"};
inline constexpr hook_route<PFN_DrvStrokeAndFillPath> stroke_and_fill_path_route{
    HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath",
    EngStrokeAndFillPath, "EngStrokeAndFillPath"};
inline constexpr hook_route<PFN_DrvTextOut> text_out_route{HOOK_TEXTOUT, INDEX_DrvTextOut,
                                                           "DrvTextOut", EngTextOut, "EngTextOut"};

// Throws gdi_error naming the call and the hook or service when it answered FALSE.
void check(const page_call& call, BOOL ok, const char* what);

// Sends the call to the driver's hook when the surface's hook flags name it, else to the
// engine, with the instance's surface first and then args. Throws gdi_error when the surface
// names a hook the driver lacks, or when the hook or the engine answers FALSE.
template <class Fn, class... Args>
void send(const page_call& call, const device_instance& instance, const hook_route<Fn>& route,
          Args... args) {
    SetLastError(ERROR_SUCCESS);
    if (instance.hooks_call(route.flag)) {
        const Fn hook = instance.required_hook<Fn>(route.index, route.hook_name, call.name);
        check(call, hook(instance.surfobj(), args...), route.hook_name);
    } else {
        check(call, route.engine(instance.surfobj(), args...), route.engine_name);
    }
}

} // namespace kt739::gdi::detail
