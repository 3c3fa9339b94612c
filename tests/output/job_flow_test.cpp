// Whole jobs through the job hooks: framing, bands, flushes, failures and instance resets.
#include <gtest/gtest.h>

#include <vector>

#include "output/job_fixture.h"
#include "render/drawn_region.h"

namespace {

using kt739::test::bytes_of;
using kt739::test::default_settings;
using kt739::test::device_surfobj;
using kt739::test::enabled_device;
using kt739::test::printed_bytes;
using kt739::test::settings_with;
using kt739::test::text_bytes;
namespace spooler = kt739::spooler;
using Bytes = std::vector<std::uint8_t>;

// Plays jobs through the Drv hooks on an enabled device and compares what a memory sink received,
// byte for byte, with streams put together from a job header, page headers and page trailers. The
// usual order is to enable the surface, start the document, start a page, draw, send the page and
// end the document. Output is held back until a page ends, so the counts of spooler calls show
// where flushes happen. Other cases use bands, make the spooler fail, reset from one instance to
// another or pass instances that must be refused. The job state is kept in the PDEV that the
// surface's dhpdev leads to.
Bytes concat(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const Bytes& p : pieces) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A page header also begins with 02 but follows it with 18, so a job with a page opens with 02 02
// 18.
const Bytes kJobHeader = bytes_of({0x02});
// With the default settings this is 24 bytes: 2 for 02 18, 13 for the offsets, 4 for the dollar
// command and 5 for the percent command.
const Bytes kPageHeader =
    concat({bytes_of({0x02, 0x18}), text_bytes("\x1B!+0000,+0000\x1B$10\x1B%080")});
// Seven bytes: ESC N, the copy count in four digits, then the closing 03.
const Bytes kPageTrailer = concat({text_bytes("\x1BN0001"), bytes_of({0x03})});

// Paints a black rectangle (exclusive edges) on the band bitmap as the engine would and records
// it as a drawing hook does.
void draw_black(PDEV* pdev, RECTL r) {
    EngEraseSurface(pdev->BandSurfObj, &r, 0);
    // The tracker takes inclusive corners, so {100, 200, 116, 203} is recorded as (100, 200) to
    // (115, 202).
    TrackDrawnRegion(pdev, r.left, r.top, r.right - 1, r.bottom - 1);
}

// The 71 bytes are 25 of job and page header, 39 for one block and 7 of trailer. The card is
// turned, so the block's position is 0827,0100: 1027 - 200 = 827 comes first and x = 100 second.
// The 16 x 3 rectangle needs 2 bytes a row, giving three rows of FF FF, and five rows of 00 01
// fill up the group of eight.
TEST(Job, TheWorkedExampleGivesItsSeventyOneBytes) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    SURFOBJ so = device_surfobj(device);
    ASSERT_TRUE(DrvStartDoc(&so, nullptr, 1));
    ASSERT_TRUE(DrvStartPage(&so));
    draw_black(device.pdev(), {100, 200, 116, 203});
    ASSERT_TRUE(DrvSendPage(&so));
    ASSERT_TRUE(DrvEndDoc(&so, 0));
    const Bytes expected = bytes_of(
        {0x02, 0x02, 0x18, 0x1B, 0x21, 0x2B, 0x30, 0x30, 0x30, 0x30, 0x2C, 0x2B, 0x30, 0x30, 0x30,
         0x30, 0x1B, 0x24, 0x31, 0x30, 0x1B, 0x25, 0x30, 0x38, 0x30, 0x1B, 0x52, 0x33, 0x1B, 0x40,
         0x30, 0x38, 0x32, 0x37, 0x2C, 0x30, 0x31, 0x30, 0x30, 0x1B, 0x66, 0x30, 0x30, 0x32, 0x2C,
         0x30, 0x30, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
         0x00, 0x01, 0x00, 0x01, 0x1B, 0x4E, 0x30, 0x30, 0x30, 0x31, 0x03});
    ASSERT_EQ(expected.size(), 71u);
    EXPECT_EQ(printed_bytes(device), expected);
}

TEST(Job, TwoPagesShareOneJobHeaderAndFlushAtEveryPageEnd) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    SURFOBJ so = device_surfobj(device);
    auto handle = device.printer().handle();
    DrvStartDoc(&so, nullptr, 1);
    EXPECT_EQ(spooler::write_calls(handle), 0u);
    for (int page = 0; page < 2; ++page) {
        DrvStartPage(&so);
        EXPECT_EQ(device.pdev()->PageNumber, page + 1);
        DrvSendPage(&so);
        // One call per page: header and trailer gather in the buffer and leave together when the
        // page is sent.
        EXPECT_EQ(spooler::write_calls(handle), std::uint64_t(page + 1));
        EXPECT_TRUE(device.pdev()->JobStatus & JOB_TRAILER_WRITTEN);
        EXPECT_FALSE(device.pdev()->JobStatus & JOB_PAGE_OPEN);
    }
    DrvEndDoc(&so, 0);
    EXPECT_EQ(device.pdev()->PageNumber, 0);
    // The cleared bits include JOB_HEADER_WRITTEN, so the next document writes its own job header.
    EXPECT_EQ(device.pdev()->JobStatus, 0u);
    EXPECT_EQ(printed_bytes(device),
              concat({kJobHeader, kPageHeader, kPageTrailer, kPageHeader, kPageTrailer}));

    // The next document starts with a job header again.
    kt739::test::forget_printed_bytes(device);
    DrvStartDoc(&so, nullptr, 2);
    DrvStartPage(&so);
    DrvSendPage(&so);
    DrvEndDoc(&so, 0);
    EXPECT_EQ(printed_bytes(device), concat({kJobHeader, kPageHeader, kPageTrailer}));
}

// The job header is tied to the first page, not to DrvStartDoc, so there is nothing for DrvEndDoc
// to flush here.
TEST(Job, ADocumentWithoutPagesWritesNothing) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    SURFOBJ so = device_surfobj(device);
    EXPECT_TRUE(DrvStartDoc(&so, nullptr, 1));
    EXPECT_TRUE(DrvEndDoc(&so, 0));
    EXPECT_TRUE(printed_bytes(device).empty());
    EXPECT_EQ(spooler::write_calls(device.printer().handle()), 0u);
}

TEST(Job, ABandedPageWritesItsHeaderWithTheFirstBandAndItsTrailerAfterTheLast) {
    enabled_device device(settings_with(1, 1));
    PDEV* pdev = device.pdev();
    // This must come before enable_surface, which turns the planned count into BandCount and
    // Banding.
    pdev->Plan.InitialBands = 3; // as if a third of the card were all one bitmap could hold
    ASSERT_NE(device.enable_surface(), nullptr);
    ASSERT_EQ(pdev->BandCount, 3);
    ASSERT_TRUE(pdev->Banding);
    SURFOBJ so = device_surfobj(device);
    DrvStartDoc(&so, nullptr, 1);
    DrvStartPage(&so);
    EXPECT_TRUE(printed_bytes(device).empty());
    // Starting from nonzero values shows that the hook sets the origin itself.
    POINTL origin{7, 7};
    ASSERT_TRUE(DrvStartBanding(&so, &origin));
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    // Bands are 343 rows high, so their tops are 0, 343 and 686. After the third, the origin (-1,
    // -1) says that the page has no more bands.
    const LONG tops[] = {343, 686, -1};
    for (LONG top : tops) {
        ASSERT_TRUE(DrvNextBand(&so, &origin));
        EXPECT_EQ(origin.y, top);
        EXPECT_EQ(origin.x, top < 0 ? -1 : 0);
    }
    EXPECT_TRUE(DrvSendPage(&so)); // nothing left to do
    DrvEndDoc(&so, 0);
    EXPECT_EQ(printed_bytes(device), concat({kJobHeader, kPageHeader, kPageTrailer}));
}

TEST(Job, AFailedSpoolerWriteSilencesTheJobButEveryHookSucceeds) {
    enabled_device device(default_settings());
    ASSERT_NE(device.enable_surface(), nullptr);
    SURFOBJ so = device_surfobj(device);
    spooler::set_write_script(device.printer().handle(), {SIZE_MAX, 1, true});
    EXPECT_TRUE(DrvStartDoc(&so, nullptr, 1));
    EXPECT_TRUE(DrvStartPage(&so));
    draw_black(device.pdev(), {0, 0, 8, 8});
    EXPECT_TRUE(DrvSendPage(&so));
    EXPECT_TRUE(DrvStartPage(&so));
    EXPECT_TRUE(DrvSendPage(&so));
    // Two pages were sent but the spooler was called once: the first failure is remembered and
    // later flushes skip the spooler.
    EXPECT_EQ(spooler::write_calls(device.printer().handle()), 1u);
    EXPECT_TRUE(DrvEndDoc(&so, 0));
    EXPECT_TRUE(printed_bytes(device).empty());

    // The next document works again once the script no longer fails.
    spooler::set_write_script(device.printer().handle(), {});
    DrvStartDoc(&so, nullptr, 2);
    DrvStartPage(&so);
    DrvSendPage(&so);
    DrvEndDoc(&so, 0);
    EXPECT_EQ(printed_bytes(device), concat({kJobHeader, kPageHeader, kPageTrailer}));
}

// The reset finishes the page still open on the old instance, so that stream ends with a proper
// trailer. The new instance then writes a job header of its own, although DrvStartDoc was not
// called for it.
TEST(Job, ResetInTheMiddleOfAPageClosesTheOldPage) {
    enabled_device old_device(default_settings());
    enabled_device new_device(default_settings());
    ASSERT_NE(old_device.enable_surface(), nullptr);
    ASSERT_NE(new_device.enable_surface(), nullptr);
    SURFOBJ old_so = device_surfobj(old_device);
    SURFOBJ new_so = device_surfobj(new_device);
    DrvStartDoc(&old_so, nullptr, 1);
    DrvStartPage(&old_so);
    ASSERT_TRUE(DrvResetPDEV(old_device.dhpdev(), new_device.dhpdev()));
    EXPECT_EQ(printed_bytes(old_device), concat({kJobHeader, kPageHeader, kPageTrailer}));
    EXPECT_FALSE(old_device.pdev()->JobStatus & JOB_HEADER_WRITTEN);
    DrvStartPage(&new_so);
    DrvSendPage(&new_so);
    EXPECT_EQ(printed_bytes(new_device), concat({kJobHeader, kPageHeader, kPageTrailer}));
}

TEST(Job, ResetBetweenDocumentsOnlyFlushes) {
    enabled_device old_device(default_settings());
    enabled_device new_device(default_settings());
    ASSERT_NE(old_device.enable_surface(), nullptr);
    EXPECT_TRUE(DrvResetPDEV(old_device.dhpdev(), new_device.dhpdev()));
    EXPECT_TRUE(printed_bytes(old_device).empty());
    PDEV bogus{};
    // Clearing the code first keeps an error left by an earlier call from passing for this one.
    SetLastError(0);
    EXPECT_FALSE(DrvResetPDEV(old_device.dhpdev(), reinterpret_cast<DHPDEV>(&bogus)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Job, HooksRefuseAnInvalidInstance) {
    PDEV bogus{};
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(&bogus);
    POINTL origin{};
    // The cast gives both items the type SURFOBJ*, without which the element type of the list
    // could not be deduced.
    for (SURFOBJ* surface : {&so, static_cast<SURFOBJ*>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(DrvStartDoc(surface, nullptr, 0));
        EXPECT_FALSE(DrvStartPage(surface));
        EXPECT_FALSE(DrvSendPage(surface));
        EXPECT_FALSE(DrvEndDoc(surface, 0));
        EXPECT_FALSE(DrvStartBanding(surface, &origin));
        EXPECT_FALSE(DrvNextBand(surface, &origin));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

} // namespace
