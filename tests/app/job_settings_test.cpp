// IPP job attributes onto the driver's settings record, through the program's options.
#include <gtest/gtest.h>

#include "jobs/job_settings.h"
#include "options/settings_options.h"

namespace kt739::app {
namespace {

// Takes the request through settings_for and printer_setup to the finished record, so the tests
// below check what the driver would be given and not the options in between.
DRVDEVMODE resolved(const job_request& request) {
    return tools::printer_setup(settings_for(request)).resolved();
}

// Automatic is expected to give the same ColorMode as color, 3; monochrome alone gives 0.
TEST(job_settings, color_modes_select_the_one_bit_or_the_24_bit_rendering) {
    const struct {
        color_request color;
        DWORD color_mode;
    } cases[] = {
        {color_request::monochrome, 0}, {color_request::automatic, 3}, {color_request::color, 3}};
    for (const auto& c : cases) {
        job_request request;
        request.color = c.color;
        EXPECT_EQ(resolved(request).Private.ColorMode, c.color_mode) << int(c.color);
    }
}

TEST(job_settings, print_quality_chooses_the_halftone_method_unless_one_is_named) {
    // With "auto" the quality decides: draft 1, normal 2, high 3. A known method wins over the
    // quality, so draft with "ordered-b" still gives 3 and normal with "threshold" gives 1. An
    // unknown name counts as "auto": high gives 3.
    const struct {
        quality_request quality;
        const char* method;
        DWORD mode;
    } cases[] = {
        {quality_request::draft, "auto", 1},         {quality_request::normal, "auto", 2},
        {quality_request::high, "auto", 3},          {quality_request::draft, "ordered-b", 3},
        {quality_request::high, "running-sum", 4},   {quality_request::normal, "threshold", 1},
        {quality_request::high, "no-such-method", 3}};
    for (const auto& c : cases) {
        job_request request;
        request.quality = c.quality;
        request.halftone_method = c.method;
        EXPECT_EQ(resolved(request).Private.HalftoneMode, c.mode) << c.method;
    }
}

TEST(job_settings, print_darkness_moves_threshold_the_way_that_prints_more_dots) {
    // Darkness 100 spans 127 threshold steps down from 128, and the fraction is dropped: 50 gives
    // 128 - 63 = 65, -50 gives 128 + 63 = 191. Values past 100 either way are held at the ends, 1
    // and 255.
    const struct {
        int darkness;
        LONG threshold;
    } cases[] = {{0, 128}, {100, 1}, {-100, 255}, {50, 65}, {-50, 191}, {300, 1}, {-300, 255}};
    for (const auto& c : cases) {
        job_request request;
        request.darkness = c.darkness;
        EXPECT_EQ(resolved(request).Private.Threshold, c.threshold) << c.darkness;
    }
}

TEST(job_settings, offsets_in_hundredths_of_a_millimetre_become_tenths_within_ten_millimetres) {
    // Division by ten drops the remainder toward zero, so -155 gives -15 and not -16; 5000 is held
    // at 100 tenths.
    const struct {
        int given;
        LONG field;
    } cases[] = {{0, 0}, {150, 15}, {-155, -15}, {1000, 100}, {5000, 100}, {-5000, -100}};
    for (const auto& c : cases) {
        job_request request;
        request.offset_first = c.given;
        // The second offset gets the opposite sign, so swapped offsets would fail the test.
        request.offset_second = -c.given;
        const DRVDEVMODE record = resolved(request);
        EXPECT_EQ(record.Private.OffsetFirst, c.field) << c.given;
        EXPECT_EQ(record.Private.OffsetSecond, -c.field) << c.given;
    }
}

TEST(job_settings, orientation_and_landscape_rotation_reach_the_record) {
    job_request request;
    request.landscape = true;
    request.landscape_rotation = 1;
    const DRVDEVMODE record = resolved(request);
    EXPECT_EQ(record.Private.Orientation, DWORD(DMORIENT_LANDSCAPE));
    EXPECT_EQ(record.Private.LandscapeRotation, 1u);
    // A request left at its defaults must come out portrait, which shows that landscape above came
    // from the request.
    EXPECT_EQ(resolved(job_request{}).Private.Orientation, DWORD(DMORIENT_PORTRAIT));
}

} // namespace
} // namespace kt739::app
