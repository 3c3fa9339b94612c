// Settings changes in the middle of a job: a new instance enabled, DrvResetPDEV (old, new),
// the old surface and PDEV disabled, the new surface enabled, and the job carried on.
#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using ResetTest = FrontTest;

constexpr ULONG red = 0x0000FF;

// #1 and #2 are the old and new driver instances. The new PDEV must be complete before
// DrvResetPDEV can carry state over to it, and the old surface and PDEV are gone before the new
// surface is enabled.
TEST_F(ResetTest, ResetInTheMiddleOfAPageFollowsThePlatformsOrder) {
    device_context dc = open();
    dc.start_doc(u"card");
    const DWORD job = dc.job_id();
    dc.start_page();
    dc.fill_rect(RECTL{0, 0, 8, 8}, red);
    clear_log();
    fixture::options banded;
    banded.bands = 3;
    dc.reset(fixture::devmode_with(banded));
    EXPECT_TRUE(dc.in_document());
    // The reset drops the open page but keeps the document and its job id, so the caller has to
    // start the page again and redraw it.
    EXPECT_FALSE(dc.in_page());
    EXPECT_TRUE(dc.banding());
    EXPECT_EQ(dc.job_id(), job);
    dc.start_page();
    dc.fill_rect(RECTL{0, 0, 8, 8}, red);
    dc.end_page();
    dc.end_doc();
    const log_lines lines = log();
    // The first six lines are the reset itself; what follows belongs to the continued job.
    const log_lines reset_order(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(reset_order, (log_lines{
                               "DrvEnablePDEV #2 patterns=6 devmode=yes printer=yes",
                               "DrvCompletePDEV #2",
                               "DrvResetPDEV #1 #2",
                               "DrvDisableSurface #1",
                               "DrvDisablePDEV #1",
                               "DrvEnableSurface #2 bands=3 hooks=0x511 device-managed",
                           }));
    EXPECT_EQ(log_of("DrvStartPage"), (log_lines{"DrvStartPage #2"}));
    EXPECT_EQ(log_of("DrvStartBanding"), (log_lines{"DrvStartBanding #2 origin=(0,0)"}));
    // One call also shows that the rectangle drawn before the reset is not replayed on the new
    // page.
    EXPECT_EQ(log_of("DrvBitBlt").size(), 1u) << "the first band alone holds the rectangle";
    EXPECT_EQ(log_of("DrvEndDoc"), (log_lines{"DrvEndDoc #2 flags=0x0"}));
    EXPECT_EQ(log_of("DrvStartDoc"), log_lines{}) << "the document carries on";
}

// The option sits in the old instance's devmode, as DrvResetPDEV is answered by #1. The new PDEV
// is then disabled, without a DrvDisableSurface because its surface was not yet enabled.
TEST_F(ResetTest, RefusedResetKeepsTheOldInstance) {
    fixture::options refusing;
    refusing.failing_hook = INDEX_DrvResetPDEV;
    device_context dc = open(refusing);
    const DHPDEV old = dc.dhpdev();
    dc.start_doc(u"card");
    clear_log();
    try {
        dc.reset(fixture::devmode_with({}));
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "reset: DrvResetPDEV failed (last error 31)");
    }
    EXPECT_EQ(dc.dhpdev(), old);
    // Proves that the old instance is still usable: the document is open as before and the page
    // starts on #1.
    dc.start_page();
    EXPECT_EQ(log(), (log_lines{
                         "DrvEnablePDEV #2 patterns=6 devmode=yes printer=yes",
                         "DrvCompletePDEV #2",
                         "DrvResetPDEV #1 #2",
                         "DrvResetPDEV #1 fails",
                         "DrvDisablePDEV #2",
                         "DrvStartPage #1",
                     }));
}

TEST_F(ResetTest, ResetBetweenDocumentsNeedsNoDocument) {
    device_context dc = open();
    clear_log();
    // Empty bytes mean no devmode, so #2 is enabled with devmode=no and one band. No document
    // hooks are called.
    dc.reset({});
    EXPECT_FALSE(dc.in_document());
    EXPECT_EQ(log(), (log_lines{
                         "DrvEnablePDEV #2 patterns=6 devmode=no printer=yes",
                         "DrvCompletePDEV #2",
                         "DrvResetPDEV #1 #2",
                         "DrvDisableSurface #1",
                         "DrvDisablePDEV #1",
                         "DrvEnableSurface #2 bands=1 hooks=0x511 device-managed",
                     }));
}

} // namespace
} // namespace kt739::gdi::test
