// Job, band, drawing and surface hooks called out of order, as the platform can call them
// after an application's error, straight through the hook table of the loaded driver: each
// answers as its flow defines, writes only what that flow writes, leaks nothing, and the
// device prints a proper job afterwards exactly as a fresh device does.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/device_object.h"
#include "host/engine.h"
#include "kernel/kernel_control.h"
#include "output/job_fixture.h"
#include "reliability/reliability_job.h"

namespace kt739::reliability {
namespace {

// A device enabled, completed and given its surface through the library's hook table, as the
// platform does it, with the hooks at hand one call at a time.
class hooked_device {
  public:
    hooked_device(const gdi::driver_library& driver, const job_mode& mode)
        : driver_(driver), mode_(mode), printer_(mode),
          device_(engine::create_device(driver.hooks())) {
        dhpdev_ = hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            nullptr, nullptr, 0, nullptr, sizeof(gdiinfo_), &gdiinfo_, sizeof(devinfo_), &devinfo_,
            device_->handle(), nullptr, printer_.handle());
        if (dhpdev_ == nullptr) {
            ADD_FAILURE() << "DrvEnablePDEV failed";
            return;
        }
        device_->set_dhpdev(dhpdev_);
        device_->set_devinfo(devinfo_);
        device_->set_gdiinfo(gdiinfo_);
        hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dhpdev_, device_->handle());
        live_without_surface_ = kernel::live_allocations();
        enable_surface();
    }
    ~hooked_device() {
        if (dhpdev_ != nullptr) {
            disable_surface();
            hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dhpdev_);
        }
    }
    hooked_device(const hooked_device&) = delete;
    hooked_device& operator=(const hooked_device&) = delete;

    template <class Fn> Fn hook(ULONG index) const { return driver_.hook_as<Fn>(index); }

    bool enable_surface() {
        kernel::fail_allocations_larger_than(mode_.largest_allocation);
        surface_ = hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dhpdev_);
        kernel::clear_allocation_faults();
        pso_ = surface_ != nullptr ? EngLockSurface(surface_) : nullptr;
        return pso_ != nullptr;
    }
    // The platform lets go of the surface before the driver deletes it.
    void disable_surface() {
        if (pso_ != nullptr) {
            EngUnlockSurface(pso_);
            pso_ = nullptr;
            surface_ = nullptr;
        }
        hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dhpdev_);
    }
    // A second DrvEnableSurface: true when it answered the surface the device has, and
    // allocated nothing.
    bool enable_surface_again() {
        const std::size_t live = kernel::live_allocations();
        return hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dhpdev_) == surface_ &&
               surface_ != nullptr && kernel::live_allocations() == live;
    }
    bool has_surface() const { return pso_ != nullptr; }
    bool banding() const { return has_surface() && engine::find_surface(surface_)->banding(); }
    std::size_t live_without_surface() const { return live_without_surface_; }

    // What the job hooks receive: the device surface, or once it is gone a surface that
    // still names the device.
    SURFOBJ* target() {
        stand_in_.dhpdev = dhpdev_;
        return pso_ != nullptr ? pso_ : &stand_in_;
    }
    // A black rectangle in band coordinates, recorded as drawn.
    BOOL draw(RECTL rect) {
        return hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(target(), nullptr, nullptr, nullptr, nullptr,
                                                    &rect, nullptr, nullptr, nullptr, nullptr,
                                                    0x0000);
    }

    // A document of one page with one rectangle, as the platform plays it; its bytes.
    std::vector<std::uint8_t> proper_job(bool with_rectangle = true) {
        printer_.clear();
        SURFOBJ* so = target();
        EXPECT_TRUE(hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, nullptr, 1));
        EXPECT_TRUE(hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(so));
        const RECTL on_page = {20, 30, 60, 50};
        if (!banding()) {
            EXPECT_TRUE(!with_rectangle || draw(on_page));
            EXPECT_TRUE(hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(so));
        } else {
            POINTL origin{};
            EXPECT_TRUE(hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(so, &origin));
            for (int band = 0; band < MAX_BANDS && !(origin.x == -1 && origin.y == -1); ++band) {
                const RECTL in_band = {on_page.left - origin.x, on_page.top - origin.y,
                                       on_page.right - origin.x, on_page.bottom - origin.y};
                EXPECT_TRUE(!with_rectangle || draw(in_band));
                EXPECT_TRUE(hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, &origin));
            }
        }
        EXPECT_TRUE(hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0));
        return printer_.bytes();
    }

    std::vector<std::uint8_t> bytes() const { return printer_.bytes(); }
    void clear() { printer_.clear(); }

  private:
    const gdi::driver_library& driver_;
    job_mode mode_;
    job_printer printer_;
    engine::object_ptr<engine::device_object> device_;
    DHPDEV dhpdev_ = nullptr;
    GDIINFO gdiinfo_{};
    DEVINFO devinfo_{};
    HSURF surface_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    SURFOBJ stand_in_{};
    std::size_t live_without_surface_ = 0;
};

enum class op {
    start_doc,
    start_page,
    send_page,
    end_doc,
    draw,
    start_banding,
    next_band,
    bands_to_end, // DrvNextBand until it answers the end of the page
    disable_surface,
    enable_surface_again,
};

struct step {
    op what;
    BOOL answer = TRUE;
    std::optional<POINTL> origin = std::nullopt; // the band origin a band hook answers
};

constexpr POINTL kPageEnd = {-1, -1};
constexpr POINTL kFirstBand = {0, 0};

// The printed stream as pieces of an empty page's stream: J the start-of-job byte, H the page
// header, T the page trailer.
struct order_case {
    const char* name;
    bool banded;
    std::vector<step> steps;
    const char* printed;
};

const std::vector<order_case>& order_cases() {
    using enum op;
    static const std::vector<order_case> cases = {
        // Ending a page that never started still closes it with its trailer.
        {"SendPageWithoutAnything", false, {{send_page}}, "T"},
        {"SendPageWithoutStartPage", false, {{start_doc}, {send_page}, {end_doc}}, "T"},
        {"EndDocWithoutStartDoc", false, {{end_doc}}, ""},
        {"EndDocTwice",
         false,
         {{start_doc}, {start_page}, {send_page}, {end_doc}, {end_doc}},
         "JHT"},
        {"StartDocTwice",
         false,
         {{start_doc}, {start_doc}, {start_page}, {send_page}, {end_doc}},
         "JHT"},
        // A page's start erases what was drawn before it; drawing after it prints nothing.
        {"DrawingBeforeAnyPage",
         false,
         {{draw}, {start_doc}, {start_page}, {send_page}, {end_doc}},
         "JHT"},
        {"DrawingAfterThePage",
         false,
         {{start_doc}, {start_page}, {send_page}, {draw}, {end_doc}},
         "JHT"},
        // The second start of a page writes a second page header; only the first page of a
        // document has the start-of-job byte.
        {"StartPageTwice",
         false,
         {{start_doc}, {start_page}, {start_page}, {send_page}, {end_doc}},
         "JHHT"},
        // An unbanded page is one band: its next band is the end of the page, which writes the
        // header of the band's page and its trailer.
        {"NextBandOnAnUnbandedSurface", false, {{next_band, TRUE, kPageEnd}}, "HT"},
        {"NextBandInsideAnUnbandedPage",
         false,
         {{start_doc}, {start_page}, {next_band, TRUE, kPageEnd}, {send_page}, {end_doc}},
         "JHJHTT"},
        {"StartBandingOnAnUnbandedSurface",
         false,
         {{start_doc}, {start_page}, {start_banding, TRUE, kFirstBand}, {send_page}, {end_doc}},
         "JHT"},
        {"DisableSurfaceTwice", false, {{disable_surface}, {disable_surface}}, ""},
        // Enabling the surface again inside a page changes nothing of the page.
        {"EnableSurfaceInsideAPage",
         false,
         {{start_doc}, {start_page}, {enable_surface_again}, {send_page}, {end_doc}},
         "JHT"},
        // Without a surface there is nothing to draw on; the job's commands go straight to
        // the spooler.
        {"PageWithoutASurface",
         false,
         {{disable_surface}, {start_doc}, {start_page}, {draw, FALSE}, {send_page}, {end_doc}},
         "JHT"},
        // A banded page writes its header when its first band ends (with the start-of-job byte
        // only on a started first page), and again when band 0
        // ends a second time.
        {"SendPageOnABandedSurface", true, {{start_doc}, {start_page}, {send_page}, {end_doc}}, ""},
        {"BandsWithoutStartBanding", true, {{bands_to_end}}, "HT"},
        {"BandsWithoutStartPage",
         true,
         {{start_doc}, {start_banding, TRUE, kFirstBand}, {bands_to_end}, {end_doc}},
         "HT"},
        {"StartBandingTwice",
         true,
         {{start_doc},
          {start_page},
          {start_banding, TRUE, kFirstBand},
          {next_band},
          {start_banding, TRUE, kFirstBand},
          {bands_to_end},
          {end_doc}},
         "JHJHT"},
        {"DisableSurfaceTwiceWhileBanding",
         true,
         {{start_doc}, {start_page}, {disable_surface}, {disable_surface}, {end_doc}},
         ""},
    };
    return cases;
}

// One step's answer, with the origin a band hook gave.
BOOL run_step(hooked_device& device, const step& s, POINTL* origin) {
    SURFOBJ* so = device.target();
    switch (s.what) {
    case op::start_doc:
        return device.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, nullptr, 7);
    case op::start_page:
        return device.hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(so);
    case op::send_page:
        return device.hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(so);
    case op::end_doc:
        return device.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, gdi::ED_ABORTDOC);
    case op::draw:
        return device.draw({5, 5, 25, 25});
    case op::start_banding:
        return device.hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(so, origin);
    case op::next_band:
        return device.hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, origin);
    case op::bands_to_end: {
        BOOL all = TRUE;
        *origin = {};
        for (int band = 0; band < MAX_BANDS && !(origin->x == -1 && origin->y == -1); ++band) {
            all = device.hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, origin) && all;
        }
        EXPECT_EQ(origin->x, -1);
        EXPECT_EQ(origin->y, -1);
        return all;
    }
    case op::enable_surface_again:
        return device.enable_surface_again();
    case op::disable_surface:
        device.disable_surface();
        EXPECT_EQ(kernel::live_allocations(), device.live_without_surface());
        return TRUE;
    }
    return FALSE;
}

std::vector<std::uint8_t> pieces(const char* names, const std::vector<std::uint8_t>& empty_page) {
    const std::vector<std::uint8_t> trailer = test::text_bytes("\x1bN0001\x03");
    std::vector<std::uint8_t> out;
    for (const char* p = names; *p; ++p) {
        auto first = empty_page.begin();
        auto last = empty_page.end();
        if (*p == 'J') {
            last = first + 1;
        } else if (*p == 'H') {
            first += 1;
            last -= std::ptrdiff_t(trailer.size());
        } else {
            first = last - std::ptrdiff_t(trailer.size());
        }
        out.insert(out.end(), first, last);
    }
    return out;
}

class HookOrder : public testing::TestWithParam<order_case> {};

TEST_P(HookOrder, AnswersAsDefinedAndTheDeviceStillPrints) {
    const order_case& c = GetParam();
    const job_mode& mode = c.banded ? kJobModes[2] : kJobModes[0];
    gdi::driver_library driver(KT739_DRIVER_PATH);
    const std::size_t live = kernel::live_allocations();

    std::vector<std::uint8_t> empty_page, proper;
    {
        hooked_device fresh(driver, mode);
        ASSERT_TRUE(fresh.has_surface());
        ASSERT_EQ(fresh.banding(), c.banded);
        empty_page = fresh.proper_job(false);
        fresh.clear();
        proper = fresh.proper_job();
    }
    ASSERT_EQ(complete_pages(empty_page), 1u);
    ASSERT_EQ(empty_page.front(), 0x02); // the start-of-job byte
    ASSERT_EQ(complete_pages(proper), 1u);
    ASSERT_NE(proper, empty_page);

    {
        hooked_device device(driver, mode);
        ASSERT_TRUE(device.has_surface());
        device.clear();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const step& s = c.steps[i];
            POINTL origin{-7, -7};
            EXPECT_EQ(run_step(device, s, &origin), s.answer);
            if (s.origin) {
                EXPECT_EQ(origin.x, s.origin->x);
                EXPECT_EQ(origin.y, s.origin->y);
            }
        }
        EXPECT_EQ(device.bytes(), pieces(c.printed, empty_page));
        if (!device.has_surface()) {
            ASSERT_TRUE(device.enable_surface());
        }
        EXPECT_EQ(device.proper_job(), proper);
    }
    EXPECT_EQ(kernel::live_allocations(), live);
}

INSTANTIATE_TEST_SUITE_P(Cases, HookOrder, testing::ValuesIn(order_cases()),
                         [](const testing::TestParamInfo<order_case>& info) {
                             return std::string(info.param.name);
                         });

// A surface that names no device: every job and band hook refuses it and writes nothing.
TEST(HookOrder, HooksRefuseASurfaceWithoutADevice) {
    gdi::driver_library driver(KT739_DRIVER_PATH);
    const std::vector<std::uint8_t> fresh_job = hooked_device(driver, kJobModes[0]).proper_job();
    hooked_device device(driver, kJobModes[0]);
    device.clear();
    SURFOBJ none{};
    POINTL origin{3, 4};
    struct refusal {
        const char* hook;
        std::function<BOOL()> call;
    };
    const refusal refusals[] = {
        {"DrvStartDoc",
         [&] { return device.hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&none, nullptr, 1); }},
        {"DrvStartPage", [&] { return device.hook<PFN_DrvStartPage>(INDEX_DrvStartPage)(&none); }},
        {"DrvSendPage", [&] { return device.hook<PFN_DrvSendPage>(INDEX_DrvSendPage)(&none); }},
        {"DrvEndDoc", [&] { return device.hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&none, 0); }},
        {"DrvStartBanding",
         [&] { return device.hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&none, &origin); }},
        {"DrvNextBand",
         [&] { return device.hook<PFN_DrvNextBand>(INDEX_DrvNextBand)(&none, &origin); }},
    };
    for (const refusal& r : refusals) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(r.call()) << r.hook;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << r.hook;
    }
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 4);
    EXPECT_TRUE(device.bytes().empty());
    EXPECT_EQ(device.proper_job(), fresh_job);
}

} // namespace
} // namespace kt739::reliability
