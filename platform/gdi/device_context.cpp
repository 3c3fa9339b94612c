// Device contexts: enabling, the job flow with banding replay, escapes, settings changes and
// the drawing calls an application makes.
#include "gdi/device_context.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "engine/rect_util.h"
#include "host/kernel.h"

namespace kt739::gdi {
namespace {

// A driver that never answers (-1, -1) would keep a page going for ever; no real page has this
// many bands.
constexpr ULONG max_bands_per_page = 4096;

// Pre-increment makes the first id 1. The counter is shared by every device context in the
// process, so two contexts do not get the same id until it wraps.
DWORD next_job_id() {
    static std::atomic<DWORD> counter{0};
    return ++counter;
}

// The hook runs while the arguments are evaluated, so callers set the last error to ERROR_SUCCESS
// just before; a code found afterwards was set during the hook.
void check_job(BOOL ok, const char* call, const char* hook) {
    if (!ok) {
        throw_failure(std::string(call) + ": " + hook);
    }
}

// Both coordinates must be -1; an origin such as (-1, 0) still counts as a band.
bool is_page_end(const POINTL& origin) {
    return origin.x == -1 && origin.y == -1;
}

} // namespace

// instance_ is built from devmode_, so devmode_ must be initialised first.
device_context::device_context(const driver_library& driver, HANDLE printer,
                               std::span<const BYTE> devmode)
    : driver_(driver), printer_(printer), devmode_(devmode),
      instance_(std::make_unique<device_instance>(driver, printer, devmode_.get())) {
    instance_->enable_surface();
}

// A document still open is aborted. The driver's result is ignored and an absent hook skipped,
// because an exception leaving a destructor ends the process.
device_context::~device_context() {
    if (in_document_ && instance_->has_surface()) {
        if (const auto end_doc = instance_->hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)) {
            end_doc(instance_->surfobj(), ED_ABORTDOC);
        }
    }
}

SIZEL device_context::surface_size() const {
    return instance_->has_surface() ? instance_->size() : SIZEL{0, 0};
}

void device_context::require_surface(const char* call) const {
    if (!instance_->has_surface()) {
        throw gdi_error(std::string(call) + ": the device has no surface");
    }
}

// The surface is tested first, so a context without one reports that rather than a closed page.
void device_context::require_page(const char* call) const {
    require_surface(call);
    if (!in_page_) {
        throw gdi_error(std::string(call) + ": no page is open");
    }
}

void device_context::start_doc(std::u16string_view name) {
    require_surface("start_doc");
    if (in_document_) {
        throw gdi_error("start_doc: a document is already open");
    }
    const auto hook =
        instance_->required_hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc, "DrvStartDoc", "start_doc");
    // The view may lack a terminator and the hook takes a writable pointer, so it gets a
    // terminated copy.
    std::u16string terminated(name);
    const DWORD job = next_job_id();
    SetLastError(ERROR_SUCCESS);
    check_job(hook(instance_->surfobj(), terminated.data(), job), "start_doc", "DrvStartDoc");
    // State changes only once the driver has accepted the job; after a failure no document is open
    // and the destructor has nothing to abort.
    job_id_ = job;
    in_document_ = true;
}

void device_context::start_page() {
    require_surface("start_page");
    if (!in_document_) {
        throw gdi_error("start_page: no document is open");
    }
    if (in_page_) {
        throw gdi_error("start_page: a page is already open");
    }
    const auto hook = instance_->required_hook<PFN_DrvStartPage>(INDEX_DrvStartPage, "DrvStartPage",
                                                                 "start_page");
    SetLastError(ERROR_SUCCESS);
    check_job(hook(instance_->surfobj()), "start_page", "DrvStartPage");
    page_.clear();
    in_page_ = true;
}

void device_context::end_page() {
    require_page("end_page");
    // The page closes before the driver is called, so a failing hook still leaves a state from
    // which end_doc can run.
    in_page_ = false;
    // Moving the calls into a local frees them on every way out, exceptions included.
    std::vector<detail::page_call> page = std::move(page_);
    page_.clear();
    if (instance_->banding()) {
        play_bands(std::move(page));
        return;
    }
    const auto hook =
        instance_->required_hook<PFN_DrvSendPage>(INDEX_DrvSendPage, "DrvSendPage", "end_page");
    SetLastError(ERROR_SUCCESS);
    check_job(hook(instance_->surfobj()), "end_page", "DrvSendPage");
}

// Replays the whole recorded page once per band, moving only the frame. If the driver answers (0,
// 0), then (0, 512), then (-1, -1), each call is played twice, with frames at rows 0 and 512.
void device_context::play_bands(std::vector<detail::page_call> page) {
    const auto start = instance_->required_hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding,
                                                                     "DrvStartBanding", "end_page");
    const auto next =
        instance_->required_hook<PFN_DrvNextBand>(INDEX_DrvNextBand, "DrvNextBand", "end_page");
    POINTL origin{0, 0};
    SetLastError(ERROR_SUCCESS);
    check_job(start(instance_->surfobj(), &origin), "end_page", "DrvStartBanding");
    // The origin is tested before the first band too, so a driver that answers (-1, -1) to
    // DrvStartBanding gets no drawing at all.
    for (ULONG bands = 0; !is_page_end(origin); ++bands) {
        // bands counts the bands already played: a page of exactly 4096 ends normally through the
        // loop condition, and only a 4097th throws.
        if (bands == max_bands_per_page) {
            throw gdi_error("end_page: the driver did not end the page after " +
                            std::to_string(max_bands_per_page) + " bands");
        }
        const detail::band_frame band{origin, instance_->size()};
        try {
            for (const detail::page_call& call : page) {
                detail::play(call, *instance_, band);
            }
        } catch (const std::bad_alloc&) {
            throw gdi_error("end_page: out of memory playing a band");
        }
        SetLastError(ERROR_SUCCESS);
        // The driver overwrites origin with the next band's position, which the loop condition
        // then reads. One that leaves it unchanged gets the same band again until the limit.
        check_job(next(instance_->surfobj(), &origin), "end_page", "DrvNextBand");
    }
}

void device_context::end_doc() {
    require_surface("end_doc");
    if (!in_document_) {
        throw gdi_error("end_doc: no document is open");
    }
    if (in_page_) {
        throw gdi_error("end_doc: a page is still open");
    }
    const auto hook =
        instance_->required_hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc, "DrvEndDoc", "end_doc");
    // Cleared before the hook runs, so if the driver fails the destructor does not end the same
    // document a second time.
    in_document_ = false;
    fonts_.clear();
    SetLastError(ERROR_SUCCESS);
    check_job(hook(instance_->surfobj(), 0), "end_doc", "DrvEndDoc");
}

// Unlike end_doc this accepts an open page, whose recorded calls are dropped unplayed.
void device_context::abort_doc() {
    require_surface("abort_doc");
    if (!in_document_) {
        throw gdi_error("abort_doc: no document is open");
    }
    const auto hook =
        instance_->required_hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc, "DrvEndDoc", "abort_doc");
    in_document_ = false;
    in_page_ = false;
    page_.clear();
    fonts_.clear();
    SetLastError(ERROR_SUCCESS);
    check_job(hook(instance_->surfobj(), ED_ABORTDOC), "abort_doc", "DrvEndDoc");
}

// Needs a surface but no open document. A driver without the hook gives 0, and output goes
// straight into the caller's buffer.
ULONG device_context::escape(ULONG code, std::span<const BYTE> in, std::span<BYTE> out) {
    require_surface("escape");
    const auto hook = instance_->hook<PFN_DrvEscape>(INDEX_DrvEscape);
    if (hook == nullptr) {
        return 0;
    }
    // The hook takes its input through a pointer it could write to; it gets a copy.
    std::vector<BYTE> input(in.begin(), in.end());
    return hook(instance_->surfobj(), code, static_cast<ULONG>(input.size()),
                input.empty() ? nullptr : input.data(), static_cast<ULONG>(out.size()),
                out.empty() ? nullptr : out.data());
}

// The new instance is built while the old one lives, since DrvResetPDEV takes both. A failure up
// to that hook leaves the old instance and settings in use.
void device_context::reset(std::span<const BYTE> devmode) {
    devmode_copy settings(devmode);
    auto next = std::make_unique<device_instance>(driver_, printer_, settings.get());
    if (const auto hook = instance_->hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)) {
        SetLastError(ERROR_SUCCESS);
        check_job(hook(instance_->dhpdev(), next->dhpdev()), "reset", "DrvResetPDEV");
    }
    // Only the page is discarded; in_document_ stays set, so an open document carries on with the
    // new instance.
    in_page_ = false;
    page_.clear();
    // This destroys the old instance, so it must follow DrvResetPDEV; replacing devmode_
    // afterwards lets the old settings outlive the instance made from them.
    instance_ = std::move(next);
    devmode_ = std::move(settings);
    instance_->enable_surface();
}

// Clip and brush origin are captured now, so later changes do not affect a recorded call. The
// empty blt_op is a placeholder: callers set op and bounds before submit.
detail::page_call device_context::new_call(const char* name) const {
    return detail::page_call{name, detail::blt_op{}, clip_, brush_origin_};
}

// Common end of the drawing calls: it widens drawn_bounds_, then records the call or plays it at
// once. drawn, when given, replaces the call's bounds for that tracking only.
void device_context::submit(detail::page_call call, std::optional<RECTL> drawn) {
    RECTL touched = drawn.value_or(call.bounds);
    if (call.clip) {
        // Intersecting as regions gives a tighter box than the clip's bounds would. With clip
        // pieces (0,0,10,10) and (90,0,100,10), a call over (0,0,50,10) counts as (0,0,10,10).
        touched = engine::region(touched).intersected(*call.clip).bounds();
    }
    if (!engine::is_empty(touched)) {
        drawn_bounds_ = engine::united(drawn_bounds_.value_or(RECTL{}), touched);
    }
    try {
        if (instance_->banding()) {
            // Replay waits until end_page, when the caller's bitmaps may have changed or gone, so
            // sources are secured before the call is stored.
            detail::keep_sources(call);
            page_.push_back(std::move(call));
            return;
        }
        // Without banding the surface holds the whole page, so a single frame at the origin is
        // enough.
        detail::play(call, *instance_, detail::band_frame{{0, 0}, instance_->size()});
    } catch (const std::bad_alloc&) {
        throw gdi_error(std::string(call.name) + ": out of memory");
    }
}

void device_context::fill_rect(const RECTL& rect, ULONG rgb) {
    require_page("fill_rect");
    detail::page_call call = new_call("fill_rect");
    call.op = detail::blt_op{rect, std::nullopt, std::nullopt, ROP4_PATCOPY, rgb};
    call.bounds = rect;
    submit(std::move(call));
}

void device_context::paint(const engine::region& area, ULONG rgb, MIX mix) {
    require_page("paint");
    detail::page_call call = new_call("paint");
    call.op = detail::paint_op{area, rgb, mix};
    call.bounds = area.bounds();
    submit(std::move(call));
}

// The rectangles become one region and so one call with a single bounding box; the other overload
// checks for an open page.
void device_context::paint(std::span<const RECTL> rects, ULONG rgb, MIX mix) {
    paint(engine::region::from_rects(rects), rgb, mix);
}

void device_context::bit_blt(const RECTL& target, std::optional<bitmap_ref> source, ROP4 rop4,
                             std::optional<ULONG> brush_rgb, std::optional<bitmap_ref> mask) {
    require_page("bit_blt");
    detail::page_call call = new_call("bit_blt");
    detail::blt_op op{target, std::nullopt, std::nullopt, rop4, brush_rgb};
    if (source) {
        // Sources are resolved before submit, so a bitmap refused here leaves the page and
        // drawn_bounds_ unchanged. The last argument is true only for the mask.
        op.source = detail::make_source("bit_blt", source->bitmap, source->origin, false);
    }
    if (mask) {
        op.mask = detail::make_source("bit_blt", mask->bitmap, mask->origin, true);
    }
    call.op = std::move(op);
    call.bounds = target;
    submit(std::move(call));
}

void device_context::copy_bits(const RECTL& dest, bitmap_ref source) {
    require_page("copy_bits");
    detail::page_call call = new_call("copy_bits");
    call.op = detail::copy_op{
        dest, detail::make_source("copy_bits", source.bitmap, source.origin, false)};
    call.bounds = dest;
    submit(std::move(call));
}

// The end points may come in any order. From (10,5) to (3,5) the bounds are (3,5,11,6); without
// the added 1 a horizontal line would be empty and submit would leave it out of drawn_bounds_.
void device_context::line(LONG x1, LONG y1, LONG x2, LONG y2, ULONG rgb, MIX mix) {
    require_page("line");
    detail::page_call call = new_call("line");
    call.op = detail::line_op{POINTL{x1, y1}, POINTL{x2, y2}, rgb, mix};
    // Both end points are inside the bounds.
    call.bounds =
        RECTL{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    submit(std::move(call));
}

} // namespace kt739::gdi
