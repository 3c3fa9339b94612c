// Device contexts through the fixture driver: the calling order of a whole job, what each call
// hands to the hooks, hook failures and calls made out of order, escapes.
#include <functional>

#include "front_test_support.h"

namespace kt739::gdi::test {
namespace {

using JobFlowTest = FrontTest;

// Colours hold red in the low byte, so this value shows up in the hook lines as brush=0xFF.
constexpr ULONG red = 0x0000FF;
constexpr ULONG white = 0xFFFFFF;

// The whole log is compared in order, so one extra, missing or misplaced hook call fails the test.
// The context lives in an inner block because the last two lines, DrvDisableSurface and
// DrvDisablePDEV, are logged only when it is destroyed.
TEST_F(JobFlowTest, RecordedJobShowsThePlatformsCallingOrder) {
    DWORD job = 0;
    {
        device_context dc = open();
        EXPECT_FALSE(dc.banding());
        // These four flags add up to the hooks=0x511 of the DrvEnableSurface line: 0x1 + 0x10 +
        // 0x400 + 0x100.
        EXPECT_EQ(dc.hooks(), HOOK_BITBLT | HOOK_PAINT | HOOK_COPYBITS | HOOK_LINETO);
        dc.start_doc(u"card");
        // The id is kept outside the block because the expected DrvStartDoc line is built from it
        // after the context is gone.
        job = dc.job_id();
        dc.start_page();
        // A solid fill needs neither source nor mask, hence src=- and mask=- with rop=0xF0F0,
        // which copies the brush alone.
        dc.fill_rect(RECTL{4, 4, 20, 20}, red);
        dc.end_page();
        // A page with nothing drawn on it must still be started and sent.
        dc.start_page();
        dc.end_page();
        dc.end_doc();
    }
    EXPECT_NE(job, 0u);
    EXPECT_EQ(log(), (log_lines{
                         "DrvEnablePDEV #1 patterns=6 devmode=yes printer=yes",
                         "DrvCompletePDEV #1",
                         "DrvEnableSurface #1 bands=1 hooks=0x511 device-managed",
                         "DrvStartDoc #1 doc=card job=" + std::to_string(job),
                         "DrvStartPage #1",
                         "DrvBitBlt #1 trg=(4,4,20,20) src=- mask=- clip=trivial(4,4,20,20) "
                         "rop=0xF0F0 brush=0xFF org=(0,0)",
                         "DrvSendPage #1",
                         "DrvStartPage #1",
                         "DrvSendPage #1",
                         "DrvEndDoc #1 flags=0x0",
                         "DrvDisableSurface #1",
                         "DrvDisablePDEV #1",
                     }));
}

// The driver's answers are checked twice, through the context and through the engine's device
// object found by its HDEV, because both views must describe the same instance.
TEST_F(JobFlowTest, EnableRecordsTheDriversAnswersInTheDevice) {
    fixture::options chosen;
    chosen.page_width = 40;
    chosen.page_height = 30;
    device_context dc = open(chosen);
    EXPECT_EQ(dc.gdiinfo().ulHorzRes, 40u);
    EXPECT_EQ(dc.gdiinfo().ulVertRes, 30u);
    EXPECT_EQ(dc.gdiinfo().ulTechnology, DT_RASPRINTER);
    EXPECT_NE(dc.palette(), nullptr);
    EXPECT_EQ(dc.devinfo().iDitherFormat, BMF_24BPP);
    const engine::device_object* device = engine::find_device(dc.hdev());
    // Asserted rather than expected, since the lines below dereference the pointer.
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->dhpdev(), dc.dhpdev());
    EXPECT_EQ(device->palette(), dc.palette());
    EXPECT_EQ(device->gdiinfo().ulHorzRes, 40u);
    ASSERT_NE(dc.surfobj(), nullptr);
    EXPECT_EQ(dc.surfobj()->dhpdev, dc.dhpdev());
    // STYPE_DEVICE means that the driver manages the surface itself, the same thing the log calls
    // device-managed.
    EXPECT_EQ(dc.surfobj()->iType, STYPE_DEVICE);
    EXPECT_EQ(dc.surface_size().cx, 40);
    EXPECT_EQ(dc.surface_size().cy, 30);
}

// The context is made from driver and printer alone and dropped at once. Only the enabling line
// matters here, so the log is filtered by hook name.
TEST_F(JobFlowTest, ContextWithoutDevmodePassesNone) {
    { const device_context dc(driver(), printer()); }
    EXPECT_EQ(log_of("DrvEnablePDEV"),
              (log_lines{"DrvEnablePDEV #1 patterns=6 devmode=no printer=yes"}));
}

TEST_F(JobFlowTest, DevmodeShorterThanItsSizeFieldsIsRefused) {
    std::vector<BYTE> bytes = fixture::devmode_with({});
    // One byte less than the size fields promise is enough to make the buffer too short to read.
    bytes.resize(bytes.size() - 1);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments. The log stays empty because the refusal comes before the first hook is called.
    EXPECT_THROW((device_context{driver(), printer(), bytes}), gdi_error);
    EXPECT_TRUE(log().empty());
}

TEST_F(JobFlowTest, DriverPrintsWhatTheCallsDrew) {
    device_context dc = open();
    dc.start_doc(u"card");
    dc.start_page();
    dc.fill_rect(RECTL{4, 4, 20, 20}, red);
    dc.end_page();
    dc.end_doc();
    // The page is read while the context is still alive.
    const SURFOBJ* printed = page(dc);
    EXPECT_EQ(pixel_of(printed, 4, 4), red);
    // Right and bottom edges are exclusive: a rectangle from 4 to 20 paints 4 to 19, so pixel 19
    // is red and pixel 20 is still white.
    EXPECT_EQ(pixel_of(printed, 19, 19), red);
    EXPECT_EQ(pixel_of(printed, 20, 19), white);
    EXPECT_EQ(pixel_of(printed, 3, 4), white);
}

// The destructor has to close what the caller left open. The document is ended with flag 0x1,
// which marks it as aborted, before the surface and then the PDEV are disabled. The unfinished
// page is not sent: no DrvSendPage stands among the last three lines.
TEST_F(JobFlowTest, DestroyingAContextInADocumentAbandonsIt) {
    {
        device_context dc = open();
        dc.start_doc(u"card");
        dc.start_page();
    }
    const log_lines lines = log();
    // Without this check, stepping back three from the end of a shorter log would be undefined.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(log_lines(lines.end() - 3, lines.end()),
              (log_lines{"DrvEndDoc #1 flags=0x1", "DrvDisableSurface #1", "DrvDisablePDEV #1"}));
}

// Aborting is allowed with a page open, unlike end_doc, and clears both the page and the document
// state.
TEST_F(JobFlowTest, AbortDocEndsTheDocumentAsAbandoned) {
    device_context dc = open();
    dc.start_doc(u"card");
    dc.start_page();
    dc.abort_doc();
    EXPECT_FALSE(dc.in_document());
    EXPECT_FALSE(dc.in_page());
    EXPECT_EQ(log_of("DrvEndDoc"), (log_lines{"DrvEndDoc #1 flags=0x1"}));
}

// One row per hook that is made to fail. The message pairs the public call that reports the
// failure with the hook that caused it.
struct failure_case {
    const char* name;
    ULONG failing_hook;
    // The two banding rows need 3, because a surface with a single band is printed without the
    // banding hooks.
    ULONG bands;
    std::function<void(device_context&)> run; // ends with the call that fails
    const char* message;
};

// Shared by both tables below, for rows whose failing call needs an open page.
void open_page(device_context& dc) {
    dc.start_doc(u"card");
    dc.start_page();
}

const failure_case failure_cases[] = {
    {"DrvStartDoc", INDEX_DrvStartDoc, 1, [](device_context& dc) { dc.start_doc(u"card"); },
     "start_doc: DrvStartDoc failed (last error 31)"},
    {"DrvStartPage", INDEX_DrvStartPage, 1,
     [](device_context& dc) {
         dc.start_doc(u"card");
         dc.start_page();
     },
     "start_page: DrvStartPage failed (last error 31)"},
    {"DrvSendPage", INDEX_DrvSendPage, 1,
     [](device_context& dc) {
         open_page(dc);
         dc.end_page();
     },
     "end_page: DrvSendPage failed (last error 31)"},
    {"DrvEndDoc", INDEX_DrvEndDoc, 1,
     [](device_context& dc) {
         dc.start_doc(u"card");
         dc.end_doc();
     },
     "end_doc: DrvEndDoc failed (last error 31)"},
    {"DrvStartBanding", INDEX_DrvStartBanding, 3,
     [](device_context& dc) {
         open_page(dc);
         // On a banded surface the bands are started when the page ends, not when it begins, so
         // the failure carries the name end_page.
         dc.end_page();
     },
     "end_page: DrvStartBanding failed (last error 31)"},
    {"DrvNextBand", INDEX_DrvNextBand, 3,
     [](device_context& dc) {
         open_page(dc);
         // DrvStartBanding succeeds in this row, so end_page gets as far as asking for the
         // following band.
         dc.end_page();
     },
     "end_page: DrvNextBand failed (last error 31)"},
    {"DrvBitBlt", INDEX_DrvBitBlt, 1,
     [](device_context& dc) {
         open_page(dc);
         dc.fill_rect(RECTL{0, 0, 8, 8}, red);
     },
     "fill_rect: DrvBitBlt failed (last error 31)"},
    {"DrvPaint", INDEX_DrvPaint, 1,
     [](device_context& dc) {
         open_page(dc);
         dc.paint(engine::region(RECTL{0, 0, 8, 8}), red);
     },
     "paint: DrvPaint failed (last error 31)"},
    {"DrvLineTo", INDEX_DrvLineTo, 1,
     [](device_context& dc) {
         open_page(dc);
         dc.line(0, 0, 8, 8, red);
     },
     "line: DrvLineTo failed (last error 31)"},
};

// Every row gets a new context whose driver fails one hook. The context is destroyed at the end of
// each round, often with a document or page still open, so cleaning up after a failed call is
// exercised as well.
TEST_F(JobFlowTest, HookAnsweringFalseIsReported) {
    for (const failure_case& c : failure_cases) {
        SCOPED_TRACE(c.name);
        fixture::options chosen;
        chosen.failing_hook = c.failing_hook;
        chosen.bands = c.bands;
        device_context dc = open(chosen);
        try {
            c.run(dc);
            // Reached only if nothing was thrown. Without it, a row whose hook failure went
            // unnoticed would pass.
            ADD_FAILURE() << "no error";
        } catch (const gdi_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The constructor fails halfway, so it must undo just what succeeded: the PDEV is disabled, but
// there is no DrvDisableSurface for a surface that was not enabled. The message has no call name
// in front because the error comes from construction.
TEST_F(JobFlowTest, FailedEnableSurfaceStillDisablesThePdev) {
    fixture::options chosen;
    chosen.failing_hook = INDEX_DrvEnableSurface;
    try {
        const device_context dc = open(chosen);
        ADD_FAILURE() << "no error";
    } catch (const gdi_error& e) {
        EXPECT_STREQ(e.what(), "DrvEnableSurface failed (last error 31)");
    }
    EXPECT_EQ(log(), (log_lines{"DrvEnablePDEV #1 patterns=6 devmode=yes printer=yes",
                                "DrvCompletePDEV #1",
                                "DrvEnableSurface #1 bands=1 hooks=0x511 device-managed",
                                "DrvEnableSurface #1 fails", "DrvDisablePDEV #1"}));
}

// With no PDEV there is nothing to complete or disable, so the log ends at the failure.
TEST_F(JobFlowTest, FailedEnablePdevLeavesNothingToDisable) {
    fixture::options chosen;
    chosen.failing_hook = INDEX_DrvEnablePDEV;
    EXPECT_THROW(open(chosen), gdi_error);
    EXPECT_EQ(log(), (log_lines{"DrvEnablePDEV #1 patterns=6 devmode=yes printer=yes",
                                "DrvEnablePDEV #1 fails"}));
}

// Here no hook is told to fail; the context refuses the call because of its own document and page
// state.
struct order_case {
    const char* name;
    std::function<void(device_context&)> run;
    const char* message;
};

const order_case order_cases[] = {
    {"page outside a document", [](device_context& dc) { dc.start_page(); },
     "start_page: no document is open"},
    {"second document",
     [](device_context& dc) {
         dc.start_doc(u"a");
         dc.start_doc(u"b");
     },
     "start_doc: a document is already open"},
    {"second page",
     [](device_context& dc) {
         open_page(dc);
         dc.start_page();
     },
     "start_page: a page is already open"},
    {"end of a page never started",
     [](device_context& dc) {
         dc.start_doc(u"a");
         dc.end_page();
     },
     "end_page: no page is open"},
    {"end of a document with its page open",
     [](device_context& dc) {
         open_page(dc);
         dc.end_doc();
     },
     "end_doc: a page is still open"},
    {"end of no document", [](device_context& dc) { dc.end_doc(); },
     "end_doc: no document is open"},
    {"drawing outside a page",
     [](device_context& dc) {
         // No document is open either, but drawing calls report the missing page.
         dc.fill_rect(RECTL{0, 0, 1, 1}, red);
     },
     "fill_rect: no page is open"},
    {"a source that is no bitmap",
     [](device_context& dc) {
         open_page(dc);
         // The context's own surface is device-managed and so is not an engine bitmap. The page is
         // opened first, since otherwise the missing page would be reported instead.
         dc.copy_bits(RECTL{0, 0, 4, 4}, bitmap_ref(dc.surface()));
     },
     "copy_bits: the source is not an engine bitmap"},
};

TEST_F(JobFlowTest, CallsOutOfOrderAreRefused) {
    for (const order_case& c : order_cases) {
        SCOPED_TRACE(c.name);
        device_context dc = open();
        try {
            c.run(dc);
            ADD_FAILURE() << "no error";
        } catch (const gdi_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Escapes need no document. The echo escape returns the number of bytes it wrote, 3, and the
// fourth output byte keeps its 0xEE, which shows that nothing was written past the answer.
TEST_F(JobFlowTest, EscapeHandsTheBytesToTheDriver) {
    device_context dc = open();
    const std::vector<BYTE> in{1, 2, 3};
    std::vector<BYTE> out(4, 0xEE);
    EXPECT_EQ(dc.escape(fixture::echo_escape, in, out), 3u);
    EXPECT_EQ(out, (std::vector<BYTE>{1, 2, 3, 0xEE}));
    // Left out, both buffers reach the driver as empty, in=0 and out=0. The result 0 is handed
    // back as an answer, not raised as an error.
    EXPECT_EQ(dc.escape(SETCOPYCOUNT), 0u);
    EXPECT_EQ(log_of("DrvEscape"), (log_lines{"DrvEscape #1 code=0x1000 in=3 out=4",
                                              "DrvEscape #1 code=0x11 in=0 out=0"}));
}

} // namespace
} // namespace kt739::gdi::test
