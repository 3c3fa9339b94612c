// The annotated listing of a stream.
#include <gtest/gtest.h>

#include "printer/listing.h"
#include "printer/stream_builder.h"

namespace kt739::printer {
namespace {

using test::bytes;
using test::make_shape;
using test::stream_builder;

// Feeds byte streams to list_stream and compares the whole text it returns: a decimal offset, the
// first bytes in hex and a description for each command. Streams come from the shared worked
// example or from a builder that appends blocks, headers and trailers. A fault does not throw; the
// lines before it are kept, an error line is added and the error is also returned. The offsets can
// be checked by adding up command lengths, since a line starts where the one before it ended.
TEST(StreamListing, WorkedExampleOneLinePerCommand) {
    const stream_listing listing = list_stream(test::worked_example);
    EXPECT_FALSE(listing.error.has_value());
    EXPECT_EQ(listing.text,
              "000000  02               start of job\n"
              "000001  02 18 1B 21 ...  page 1 header: offsets +0000,+0000 dollar 10 percent 080\n"
              "000025  1B 52 33         block 1: rotation R3\n"
              "000028  1B 40 30 38 ...  position 0827,0100\n"
              "000039  1B 66 30 30 ...  size 002 bytes x 001 groups\n"
              "000048  FF FF FF FF ...  8 rows in 16 bytes, 3 with dots, 48 dots\n"
              "000064  1B 4E 30 30 ...  page 1 trailer: copies 0001\n");
}

// The stream starts directly with a block, and the listing still counts it as page 1. The shape is
// 10 dots wide, so a row is 2 bytes before packing, and its 2 rows are filled up to a group of 8.
TEST(StreamListing, EachRowOnItsOwnLine) {
    stream_builder s;
    s.block(1, -12, 640, make_shape({"X.XX......", ".........X"})).trailer(10000);
    const stream_listing listing = list_stream(s.data(), listing_options{true});
    EXPECT_FALSE(listing.error.has_value());
    EXPECT_EQ(listing.text, "000000  1B 52 31         block 1: rotation R1\n"
                            "000003  1B 40 2D 30 ...  position -012,0640\n"
                            "000014  1B 66 30 30 ...  size 002 bytes x 001 groups\n"
                            "000023  B0 00 00         row 0: 3 bytes, 3 dots\n"
                            "000026  00 00 40         row 1: 3 bytes, 1 dots\n"
                            "000029  00 01            row 2: 2 bytes, 0 dots\n"
                            "000031  00 01            row 3: 2 bytes, 0 dots\n"
                            "000033  00 01            row 4: 2 bytes, 0 dots\n"
                            "000035  00 01            row 5: 2 bytes, 0 dots\n"
                            "000037  00 01            row 6: 2 bytes, 0 dots\n"
                            "000039  00 01            row 7: 2 bytes, 0 dots\n"
                            "000041  1B 4E 31 30 ...  page 1 trailer: copies 10000\n");
}

// The page number moves on after a trailer, so the second header belongs to page 2. Both headers
// are 25 bytes here: the first has a five-digit offset, the second a three-digit dollar value,
// each one digit over the minimum.
TEST(StreamListing, PagesCountAndHeadersShowTheirSigns) {
    stream_builder s;
    s.page_header(-6, 12000, 5, "100").trailer(1).page_header(0, 0, 123, "060").trailer(2);
    const stream_listing listing = list_stream(s.data());
    EXPECT_EQ(listing.text,
              "000000  02 18 1B 21 ...  page 1 header: offsets -0006,+12000 dollar 05 percent 100\n"
              "000025  1B 4E 30 30 ...  page 1 trailer: copies 0001\n"
              "000032  02 18 1B 21 ...  page 2 header: offsets +0000,+0000 dollar 123 percent 060\n"
              "000057  1B 4E 30 30 ...  page 2 trailer: copies 0002\n");
}

TEST(StreamListing, StopsAtTheFaultAndKeepsIt) {
    // The cut at 30 falls just after ESC @, so the position command has begun but has no digits.
    const bytes cut(test::worked_example.begin(), test::worked_example.begin() + 30);
    const stream_listing listing = list_stream(cut);
    ASSERT_TRUE(listing.error.has_value());
    // The offset is the length of the stream, where the missing byte would have been; the error
    // line has no hex column for it.
    EXPECT_EQ(listing.error->offset(), 30u);
    EXPECT_EQ(listing.text,
              "000000  02               start of job\n"
              "000001  02 18 1B 21 ...  page 1 header: offsets +0000,+0000 dollar 10 percent 080\n"
              "000025  1B 52 33         block 1: rotation R3\n"
              "000030                   error: stream ends, expected a digit of the first "
              "coordinate (at least 4 digits)\n");
}

TEST(StreamListing, FaultInsideTheStreamShowsItsByte) {
    stream_builder s;
    s.trailer(1).text("Z");
    const stream_listing listing = list_stream(s.data());
    ASSERT_TRUE(listing.error.has_value());
    EXPECT_EQ(listing.error->offset(), 7u);
    // The trailer fills offsets 0 to 6, so Z is at 7. The leading line break in the search proves
    // that the error has its own line.
    EXPECT_NE(listing.text.find("\n000007  5A               error: found 5A 'Z', expected"),
              std::string::npos)
        << listing.text;
}

} // namespace
} // namespace kt739::printer
