// What the fuzz targets share: a reader that turns input bytes into values, the driver's hooks
// as DrvEnableDriver hands them out, a device instance enabled through them on a stand-in
// printer, a page played through the job hooks, and the check that nothing was left allocated.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "device/pdev.h"
#include "engine/device_object.h"
#include "host/ddi_hooks.h"
#include "kernel/kernel_control.h"
#include "support/test_printer.h"

namespace kt739::fuzz {

// Takes values off the front of the input; past its end every value reads as zero bytes.
class input {
  public:
    input(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    template <typename T> T take() {
        T value{};
        const std::size_t n = std::min(sizeof(T), bytes_.size());
        std::memcpy(&value, bytes_.data(), n);
        bytes_ = bytes_.subspan(n);
        return value;
    }
    std::uint8_t byte() { return take<std::uint8_t>(); }
    // A value in 0..count-1 (count above 0).
    std::uint32_t below(std::uint32_t count) { return take<std::uint16_t>() % count; }
    // Up to `count` bytes, fewer when the input runs out.
    std::span<const std::uint8_t> bytes(std::size_t count) {
        auto head = bytes_.first(std::min(count, bytes_.size()));
        bytes_ = bytes_.subspan(head.size());
        return head;
    }
    std::span<const std::uint8_t> rest() { return bytes(bytes_.size()); }
    std::size_t remaining() const { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
};

// Aborts, so that the fuzzer reports the input, when the platform holds more or fewer blocks
// at the end of a run than at its start.
class leak_check {
  public:
    leak_check() : start_(kernel::live_allocations()) {}
    ~leak_check() {
        const std::size_t now = kernel::live_allocations();
        if (now != start_) {
            std::fprintf(stderr, "allocations live: %zu before the run, %zu after it\n", start_,
                         now);
            std::abort();
        }
    }
    leak_check(const leak_check&) = delete;
    leak_check& operator=(const leak_check&) = delete;

  private:
    std::size_t start_;
};

// The Windows version GetVersionExW reports for one run, chosen by a byte: the driver
// compares printer names on older platforms only, and an unknown or failing query counts as
// older.
class version_choice {
  public:
    explicit version_choice(std::uint8_t choice) {
        kernel::windows_version v;
        switch (choice % 5) {
        case 1:
            v.major = 5, v.minor = 1;
            break;
        case 2:
            v.major = 6, v.minor = 0, v.product_type = 3;
            break;
        case 3:
            v.major = 4, v.minor = 0;
            break;
        case 4:
            v.fails = true;
            break;
        default:
            break;
        }
        kernel::set_windows_version(v);
    }
    ~version_choice() { kernel::reset_windows_version(); }
    version_choice(const version_choice&) = delete;
    version_choice& operator=(const version_choice&) = delete;
};

// The hook table as DrvEnableDriver hands it out, and typed lookups in it.
class driver_hooks {
  public:
    driver_hooks() {
        if (!DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(data_), &data_)) {
            std::abort();
        }
    }
    std::span<const DRVFN> table() const { return {data_.pdrvfn, data_.c}; }
    template <typename Fn> Fn hook(ULONG index) const {
        for (const DRVFN& entry : table()) {
            if (entry.iFunc == index) {
                return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(entry.pfn));
            }
        }
        std::abort();
    }

  private:
    DRVENABLEDATA data_{};
};

// A device instance enabled the way the engine does it, disabled when the object goes.
class device {
  public:
    device(const driver_hooks& hooks, HANDLE printer, DEVMODEW* caller)
        : hooks_(hooks), object_(engine::create_device(hooks.table())) {
        if (object_ == nullptr) {
            return;
        }
        auto enable = hooks.hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
        dhpdev_ = enable(caller, nullptr, 0, nullptr, sizeof(gdiinfo_), &gdiinfo_, sizeof(devinfo_),
                         &devinfo_, object_->handle(), nullptr, printer);
        if (dhpdev_ == nullptr) {
            return;
        }
        object_->set_dhpdev(dhpdev_);
        object_->set_devinfo(devinfo_);
        object_->set_gdiinfo(gdiinfo_);
        hooks.hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dhpdev_, object_->handle());
        surfobj_.dhpdev = dhpdev_;
    }
    ~device() {
        if (dhpdev_ == nullptr) {
            return;
        }
        if (surface_ != nullptr) {
            hooks_.hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dhpdev_);
        }
        hooks_.hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev_);
    }
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    bool enabled() const { return dhpdev_ != nullptr; }
    bool enable_surface() {
        surface_ = hooks_.hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dhpdev_);
        return surface_ != nullptr;
    }
    PDEV* pdev() const { return reinterpret_cast<PDEV*>(dhpdev_); }
    // The device surface as the engine hands it to the job hooks.
    SURFOBJ* surface() { return &surfobj_; }

  private:
    const driver_hooks& hooks_;
    engine::object_ptr<engine::device_object> object_;
    DHPDEV dhpdev_ = nullptr;
    HSURF surface_ = nullptr;
    GDIINFO gdiinfo_{};
    DEVINFO devinfo_{};
    SURFOBJ surfobj_{};
};

// Fills one rectangle of the band, taken from the input and kept inside the band, with a solid
// colour through DrvBitBlt, as the engine does for a pattern copy with a trivial clip. The
// rectangle is at most kMaxRectSide on a side: encoding a whole band reaches no code a small
// block does not, and would slow every run down.
inline void draw_rect(const driver_hooks& hooks, device& dev, input& in) {
    constexpr std::uint32_t kMaxRectSide = 64;
    const BandGeometry& band = dev.pdev()->Band;
    if (band.BandWidth <= 0 || band.BandHeight <= 0) {
        return;
    }
    const LONG left = LONG(in.below(std::uint32_t(band.BandWidth)));
    const LONG top = LONG(in.below(std::uint32_t(band.BandHeight)));
    const LONG width = 1 + LONG(in.below(kMaxRectSide));
    const LONG height = 1 + LONG(in.below(kMaxRectSide));
    RECTL target = {left, top, std::min(left + width, band.BandWidth),
                    std::min(top + height, band.BandHeight)};
    BRUSHOBJ brush{in.take<std::uint32_t>() & 0xFFFFFF, nullptr, 0};
    hooks.hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(dev.surface(), nullptr, nullptr, nullptr, nullptr,
                                               &target, nullptr, nullptr, &brush, nullptr,
                                               ROP4_PATCOPY);
}

// One page through the job hooks: a few rectangles from the input on every band.
inline void play_page(const driver_hooks& hooks, device& dev, input& in, int rects) {
    SURFOBJ* so = dev.surface();
    hooks.hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(so);
    if (!dev.pdev()->Banding) {
        for (int i = 0; i < rects; ++i) {
            draw_rect(hooks, dev, in);
        }
        hooks.hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(so);
        return;
    }
    POINTL origin{};
    if (!hooks.hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(so, &origin)) {
        return;
    }
    // A band table holds at most 128 bands; the bound keeps a faulty band walk finite.
    for (int band = 0; band < 256 && origin.x != -1; ++band) {
        for (int i = 0; i < rects; ++i) {
            draw_rect(hooks, dev, in);
        }
        if (!hooks.hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, &origin)) {
            return;
        }
    }
}

} // namespace kt739::fuzz
