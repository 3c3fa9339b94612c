// An enabled device in the middle of a page, for tests that call the drawing hooks directly.
#pragma once

#include <gtest/gtest.h>

#include "engine/brush_object.h"
#include "engine/surface_object.h"
#include "output/job_fixture.h"

namespace kt739::test {

// The page is started and its first band erased. With `bands` above one the card is played in
// that many bands, whatever its format, as if one bitmap could hold no more than that share of
// it; the page then stands at the second band, so band coordinates differ from the page's.
struct page_in_progress {
    explicit page_in_progress(const DRVDEVMODE& settings, LONG bands = 0) : device(settings) {
        pdev = device.pdev();
        if (bands > 1) {
            pdev->Plan.InitialBands = bands;
            pdev->Plan.MaxBands = bands;
        }
        EXPECT_NE(device.enable_surface(), nullptr);
        so = device_surfobj(device);
        DrvStartDoc(&so, nullptr, 1);
        DrvStartPage(&so);
        if (pdev->Banding) {
            POINTL origin;
            EXPECT_TRUE(DrvStartBanding(&so, &origin));
            EXPECT_TRUE(DrvNextBand(&so, &origin));
        }
        band = engine::find_surface(pdev->BandSurfObj);
    }
    ~page_in_progress() {
        if (pdev->Banding) {
            POINTL origin{};
            while (origin.y >= 0 && DrvNextBand(&so, &origin)) {
            }
        } else {
            DrvSendPage(&so);
        }
        DrvEndDoc(&so, 0);
    }
    page_in_progress(const page_in_progress&) = delete;
    page_in_progress& operator=(const page_in_progress&) = delete;

    BYTE* band_row(LONG y) const {
        return static_cast<BYTE*>(pdev->BandSurfObj->pvScan0) + y * pdev->BandSurfObj->lDelta;
    }
    engine::object_ptr<engine::brush_object> brush(ULONG rgb) const {
        return engine::make_solid_brush(rgb, *band);
    }

    enabled_device device;
    SURFOBJ so{};
    PDEV* pdev = nullptr;
    engine::surface_object* band = nullptr;
};

} // namespace kt739::test
