// The records the platform and the driver exchange, as 32-bit Windows lays them out, checked
// while the program runs beside the build's compile-time checks: their sizes and where their
// last fields lie.
#include <gtest/gtest.h>

#include <cstddef>

#include "host/ddi_types.h"

namespace {

struct layout_case {
    const char* record;
    std::size_t size;
    std::size_t expected_size;
    std::size_t last_field;
    std::size_t expected_last_field;
};

const layout_case layout_cases[] = {
    {"DRVENABLEDATA", sizeof(DRVENABLEDATA), 12, offsetof(DRVENABLEDATA, pdrvfn), 8},
    {"GDIINFO", sizeof(GDIINFO), 304, offsetof(GDIINFO, ulPhysicalPixelGamma), 300},
    {"DEVINFO", sizeof(DEVINFO), 300, offsetof(DEVINFO, flGraphicsCaps2), 296},
};

TEST(RecordLayout, ThirtyTwoBitWindowsSizesAndLastFields) {
    for (const layout_case& c : layout_cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(c.size, c.expected_size);
        EXPECT_EQ(c.last_field, c.expected_last_field);
    }
}

} // namespace
