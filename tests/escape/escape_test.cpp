// The escape interface: which escapes are supported, and the copy count an escape sets.
#include <gtest/gtest.h>

#include <string>

#include "output/job_fixture.h"

namespace {

using kt739::test::default_settings;
using kt739::test::device_surfobj;
using kt739::test::enabled_device;
using kt739::test::printed_bytes;

// Drives DrvEscape on an enabled device from support query to printed output. The copy count lives
// in the PDEV, so a value set by one escape is seen by later calls and by the page printed
// afterwards. The surface has to be enabled before the SURFOBJ is made from the device.
TEST(Escape, CopyCountAndItsQuery) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    SURFOBJ so = device_surfobj(device);
    WORD asked = SETCOPYCOUNT;
    EXPECT_EQ(DrvEscape(&so, QUERYESCSUPPORT, 2, &asked, 0, nullptr), 1u);
    asked = QUERYESCSUPPORT;
    EXPECT_EQ(DrvEscape(&so, QUERYESCSUPPORT, 2, &asked, 0, nullptr), 1u);
    for (WORD other : {WORD(19), WORD(20)}) {
        EXPECT_EQ(DrvEscape(&so, QUERYESCSUPPORT, 2, &other, 0, nullptr), 0u);
    }
    EXPECT_EQ(DrvEscape(&so, QUERYESCSUPPORT, 1, &asked, 0, nullptr), 0u);
    EXPECT_EQ(DrvEscape(&so, QUERYESCSUPPORT, 2, nullptr, 0, nullptr), 0u);

    LONG in = 3;
    LONG out = 0;
    EXPECT_EQ(DrvEscape(&so, SETCOPYCOUNT, 4, &in, 4, &out), 1u);
    EXPECT_EQ(out, 3);
    out = 0;
    // With no input the call only reports: the count stays 3 and is copied to out.
    EXPECT_EQ(DrvEscape(&so, SETCOPYCOUNT, 0, nullptr, 4, &out), 1u);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(DrvEscape(&so, SETCOPYCOUNT, 2, &in, 3, &out), 1u); // short buffers are ignored
    EXPECT_EQ(DrvEscape(&so, 99, 4, &in, 4, &out), 0u);
    EXPECT_EQ(device.pdev()->CopyCount, 3);

    DrvStartDoc(&so, nullptr, 1);
    DrvStartPage(&so);
    DrvSendPage(&so);
    auto bytes = printed_bytes(device);
    // The job's last seven bytes carry the count as four digits: ESC, N, 0003, then the byte 3.
    EXPECT_EQ(std::string(bytes.end() - 7, bytes.end()), "\x1BN0003\x03");

    in = 0;
    DrvEscape(&so, SETCOPYCOUNT, 4, &in, 0, nullptr);
    EXPECT_EQ(device.pdev()->CopyCount, 0);

    PDEV bogus{};
    SURFOBJ bad{};
    bad.dhpdev = reinterpret_cast<DHPDEV>(&bogus);
    SetLastError(0);
    // A zeroed PDEV is refused with an error code, not used.
    EXPECT_EQ(DrvEscape(&bad, SETCOPYCOUNT, 4, &in, 4, &out), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
