// The stream parser: the values it keeps, the grammar it accepts and the faults it names.
#include <gtest/gtest.h>

#include <random>

#include "printer/stream.h"
#include "printer/stream_builder.h"

namespace kt739::printer {
namespace {

using test::bytes;
using test::make_shape;
using test::stream_builder;
using test::worked_example;

// The error a stream gives, or a failure if it parses.
stream_error error_of(const bytes& stream) {
    // The error is returned by value so that callers can compare its offset and text after the
    // parse has unwound.
    try {
        parse_stream(stream);
    } catch (const stream_error& error) {
        return error;
    }
    ADD_FAILURE() << "stream parsed without an error";
    // ADD_FAILURE does not leave the function, so something must be returned. SIZE_MAX matches no
    // real offset, which makes the caller's offset check fail as well.
    return stream_error(SIZE_MAX, "none");
}

TEST(StreamParser, WorkedExampleKeepsEveryValue) {
    const document doc = parse_stream(worked_example);
    EXPECT_TRUE(doc.job_header);
    ASSERT_EQ(doc.pages.size(), 1u);
    const page& p = doc.pages[0];
    EXPECT_TRUE(p.starts_job);
    // Byte 0 is the start-of-job byte, so the page itself begins at byte 1 with the 02 of its
    // header. The page and its header therefore share an offset.
    EXPECT_EQ(p.offset, 1u);
    ASSERT_TRUE(p.header.has_value());
    EXPECT_EQ(p.header->offset, 1u);
    EXPECT_EQ(p.header->offset_first, 0);
    EXPECT_EQ(p.header->offset_second, 0);
    EXPECT_EQ(p.header->dollar, 10);
    EXPECT_EQ(p.header->percent, 80);
    ASSERT_EQ(p.blocks.size(), 1u);
    const raster_block& b = p.blocks[0];
    // The header takes bytes 1 to 24: 2 for 02 18, 13 for ESC !, 4 for ESC $ and 5 for ESC %. ESC
    // R starts at 25, ESC @ at 28 and ESC f at 39, which puts the first row byte at 48.
    EXPECT_EQ(b.offset, 25u);
    EXPECT_EQ(b.rows_offset, 48u);
    EXPECT_EQ(b.rotation, 3);
    EXPECT_EQ(b.first, 827);
    EXPECT_EQ(b.second, 100);
    EXPECT_EQ(b.bytes_per_row, 2u);
    EXPECT_EQ(b.row_groups, 1u);
    // Decoded rows include the padding: 2 bytes per row times 8 rows is 16 bytes, three black rows
    // and five of zeros. In the stream each zero row is the pair 00 01.
    const bytes rows = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(b.rows, rows);
    EXPECT_TRUE(b.dot(0, 0));
    // Column 15 of row 2 is the last dot of the rectangle, and row 3 is the first padding row, so
    // a swapped argument order or a wrong bit order would show up here.
    EXPECT_TRUE(b.dot(15, 2));
    EXPECT_FALSE(b.dot(0, 3));
    // The three black rows take 6 bytes and the five zero rows 10, so the trailer follows at 48 +
    // 16 = 64.
    EXPECT_EQ(p.trailer_offset, 64u);
    EXPECT_EQ(p.copies, 1);
}

TEST(StreamParser, EmptyStreamIsADocumentWithoutPages) {
    const document doc = parse_stream(bytes{});
    EXPECT_FALSE(doc.job_header);
    EXPECT_TRUE(doc.pages.empty());
}

TEST(StreamParser, ProcessorMismatchPageHasNoJobOrPageHeader) {
    stream_builder s;
    s.block(0, 289, 200, make_shape({"XX.X"})).trailer(1);
    const document doc = parse_stream(s.data());
    EXPECT_FALSE(doc.job_header);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_FALSE(doc.pages[0].starts_job);
    EXPECT_FALSE(doc.pages[0].header.has_value());
    ASSERT_EQ(doc.pages[0].blocks.size(), 1u);
    EXPECT_EQ(doc.pages[0].blocks[0].offset, 0u);
    EXPECT_EQ(doc.pages[0].blocks[0].rows[0], 0xD0);
    EXPECT_EQ(doc.pages[0].copies, 1);
}

TEST(StreamParser, ProcessorMismatchPagesWithoutBlocksAreTrailersOnly) {
    stream_builder s;
    // A trailer alone closes a page. The first takes 7 bytes (ESC, N, four digits, 03), hence the
    // second page's offset of 7.
    s.trailer(2).trailer(3).block(2, 5, 6, make_shape({"X"})).trailer(4);
    const document doc = parse_stream(s.data());
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_EQ(doc.pages[0].copies, 2);
    EXPECT_EQ(doc.pages[1].copies, 3);
    EXPECT_EQ(doc.pages[1].offset, 7u);
    EXPECT_TRUE(doc.pages[0].blocks.empty());
    EXPECT_TRUE(doc.pages[1].blocks.empty());
    ASSERT_EQ(doc.pages[2].blocks.size(), 1u);
    EXPECT_EQ(doc.pages[2].blocks[0].rotation, 2);
}

TEST(StreamParser, MultiPageDocumentKeepsEachPage) {
    stream_builder s;
    s.job_start().page_header(0, 0, 10).block(3, 827, 100, make_shape({"XX"})).trailer(1);
    // Taken before the second header is appended, so it is the offset of that header's 02. No
    // start-of-job byte precedes it, which is why starts_job is false for this page.
    const std::size_t second_page = s.size();
    s.page_header(-6, 8, 5, "060").block(1, 0, 648, make_shape({"X", "X"}));
    s.block(0, 189, 0, make_shape({"X"})).trailer(2);
    const document doc = parse_stream(s.data());
    EXPECT_TRUE(doc.job_header);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_TRUE(doc.pages[0].starts_job);
    EXPECT_FALSE(doc.pages[1].starts_job);
    EXPECT_EQ(doc.pages[1].offset, second_page);
    ASSERT_TRUE(doc.pages[1].header.has_value());
    EXPECT_EQ(doc.pages[1].header->offset_first, -6);
    EXPECT_EQ(doc.pages[1].header->offset_second, 8);
    EXPECT_EQ(doc.pages[1].header->dollar, 5);
    EXPECT_EQ(doc.pages[1].header->percent, 60);
    ASSERT_EQ(doc.pages[1].blocks.size(), 2u);
    EXPECT_EQ(doc.pages[1].blocks[0].rotation, 1);
    EXPECT_EQ(doc.pages[1].blocks[1].rotation, 0);
    EXPECT_EQ(doc.pages[1].copies, 2);
}

// A device instance that takes a job over writes the start-of-job byte before its first page.
TEST(StreamParser, StartOfJobBeforeALaterPageIsAccepted) {
    stream_builder s;
    s.job_start().page_header(0, 0, 10).trailer(1);
    // The stream now has 02 02 18 in its middle. The second 02 is what tells a start of job from a
    // page header, which has 18 straight after a single 02.
    s.job_start().page_header(0, 0, 10, "100").trailer(1);
    const document doc = parse_stream(s.data());
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_TRUE(doc.pages[1].starts_job);
    EXPECT_EQ(doc.pages[1].header->percent, 100);
}

struct number_case {
    const char* name;
    long long first, second; // page header offsets
    int dollar;
    int copies;
};

TEST(StreamParser, NumbersGrowPastTheirWidthAndMayBeNegative) {
    // The printf widths are minimums: 12000 is written with five digits, a dollar of -5 as "-5"
    // and copies of -1 as "-001". The offsets of 2576980377 do not fit 32 bits, so they must be
    // kept in a wider type, while dollar and copies go up to the largest int.
    const number_case cases[] = {
        {"wide offsets", 12000, -12000, 10, 10000},
        {"narrow", -6, 8, 5, 1},
        {"negative dollar and copies", 0, 0, -5, -1},
        {"large", 2576980377LL, -2576980377LL, 2147483647, 2147483647},
        {"dollar of three digits", 0, 0, 123, 9999},
    };
    for (const number_case& c : cases) {
        stream_builder s;
        s.page_header(c.first, c.second, c.dollar).trailer(c.copies);
        const document doc = parse_stream(s.data());
        ASSERT_EQ(doc.pages.size(), 1u) << c.name;
        EXPECT_EQ(doc.pages[0].header->offset_first, c.first) << c.name;
        EXPECT_EQ(doc.pages[0].header->offset_second, c.second) << c.name;
        EXPECT_EQ(doc.pages[0].header->dollar, c.dollar) << c.name;
        EXPECT_EQ(doc.pages[0].copies, c.copies) << c.name;
    }
}

TEST(StreamParser, NegativePositionsParse) {
    stream_builder s;
    // The driver's format gives "-001" and "-120", with the minus counted in the width of four.
    // The parser must accept three digits after a minus although it refuses "027".
    s.block(0, -1, -120, make_shape({"X"})).trailer(1);
    const document doc = parse_stream(s.data());
    EXPECT_EQ(doc.pages[0].blocks[0].first, -1);
    EXPECT_EQ(doc.pages[0].blocks[0].second, -120);
}

// Row bytes that are ASCII digits follow the row groups directly.
TEST(StreamParser, RowGroupsAreExactlyThreeDigitsBeforeDigitRowBytes) {
    stream_builder s;
    s.block(0, 0, 0, make_shape({"..XX..X.", "..XX...X"})).trailer(1); // 0x32, 0x31
    // ESC R takes 3 bytes, ESC @ 11 and ESC f 9, so byte 22 is the last digit of "001" and byte 23
    // is the first row byte, 0x32, which is also the character '2'. Reading digits greedily would
    // take "00121" as 121 row groups.
    ASSERT_EQ(s.data()[22], '1');
    ASSERT_EQ(s.data()[23], '2');
    const document doc = parse_stream(s.data());
    const raster_block& b = doc.pages[0].blocks[0];
    EXPECT_EQ(b.row_groups, 1u);
    EXPECT_EQ(b.rows[0], 0x32);
    EXPECT_EQ(b.rows[1], 0x31);
}

TEST(StreamParser, BytesPerRowReadsAllItsDigits) {
    stream_builder s;
    // Four digits before the comma still mean 1. The comma ends this number, so unlike the row
    // groups it needs no fixed length. Eight bytes of 0x80 are then one group of one-byte rows.
    s.esc("R0").esc("@0000,0000").esc("f0001,001").append(bytes(8, 0x80)).trailer(1);
    const document doc = parse_stream(s.data());
    EXPECT_EQ(doc.pages[0].blocks[0].bytes_per_row, 1u);
    EXPECT_EQ(doc.pages[0].blocks[0].rows, bytes(8, 0x80));
}

struct row_case {
    const char* name;
    bytes encoded;
    std::size_t bytes_per_row;
    bytes decoded;
};

TEST(RowDecoder, DecodesDataBytesAndZeroRuns) {
    // The byte after a 00 is the run's length less one: 00 00 is one zero, 00 02 is three, and 300
    // zeros take two runs, 256 from 00 FF and 44 from 00 2B.
    const row_case cases[] = {
        {"data only", {0xFF, 0x01}, 2, {0xFF, 0x01}},
        {"single zero", {0xFF, 0x00, 0x00, 0xFF}, 3, {0xFF, 0x00, 0xFF}},
        {"two zeros", {0x00, 0x01}, 2, {0, 0}},
        {"300 zeros", {0x00, 0xFF, 0x00, 0x2B}, 300, bytes(300, 0)},
        {"run then data", {0x00, 0x02, 0x7F}, 4, {0, 0, 0, 0x7F}},
    };
    for (const row_case& c : cases) {
        // The byte already in the output must survive, which shows that decode_row appends. A
        // block's rows can thus be decoded one after another into the same vector.
        bytes out = {0xAA};
        const std::size_t end = decode_row(c.encoded, 0, c.bytes_per_row, out);
        EXPECT_EQ(end, c.encoded.size()) << c.name;
        bytes expected = {0xAA};
        expected.insert(expected.end(), c.decoded.begin(), c.decoded.end());
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(RowDecoder, RoundTripsTheEncoderOnRandomRows) {
    // The fixed seed makes every run use the same rows, so a failing trial can be repeated.
    std::mt19937 random(739);
    for (int trial = 0; trial < 200; ++trial) {
        bytes row(1 + random() % 600);
        for (std::uint8_t& byte : row) {
            byte = random() % 4 == 0 ? static_cast<std::uint8_t>(random()) : 0;
        }
        const bytes encoded = test::compress_row(row);
        bytes out;
        EXPECT_EQ(decode_row(encoded, 0, row.size(), out), encoded.size());
        EXPECT_EQ(out, row);
    }
}

TEST(RowDecoder, RunThatOvershootsTheRowIsAnError) {
    // FF fills one of the three bytes, and the run 00 02 then brings three zeros where two are
    // left. The error names the 00 that opens the run, not its length byte.
    const bytes encoded = {0xFF, 0x00, 0x02};
    bytes out;
    try {
        decode_row(encoded, 0, 3, out);
        FAIL() << "overshooting run decoded";
    } catch (const stream_error& error) {
        EXPECT_EQ(error.offset(), 1u);
        EXPECT_NE(error.detail().find("overshoots"), std::string::npos) << error.what();
    }
}

struct fault_case {
    const char* name;
    bytes stream;
    std::size_t offset;
    const char* detail; // a part of the error's text
};

// The start-of-job byte and the header take 25 bytes, so a fault at the first byte of the rest is
// expected at offset 25.
bytes with_header(const stream_builder& rest) {
    stream_builder s;
    s.job_start().page_header(0, 0, 10).append(rest.data());
    return s.data();
}

TEST(StreamParser, FaultsNameTheirOffset) {
    // A value that is out of range is reported at its first character, as with percent code 090 at
    // 21. A character that is missing or wrong is reported where it was expected: in "@027,0000"
    // the fourth digit is missed at the comma, byte 8.
    const fault_case cases[] = {
        {"unknown command", with_header(stream_builder().esc("X")), 25, "unknown command ESC 58"},
        {"bad percent code", stream_builder().page_header(0, 0, 10, "090").trailer(1).data(), 21,
         "bad percent code 90"},
        {"percent code not digits", stream_builder().page_header(0, 0, 10, "08x").data(), 23,
         "percent code"},
        {"bad rotation code", stream_builder().esc("R4").data(), 2, "bad rotation code"},
        {"overshooting row",
         stream_builder().esc("R0").esc("@0000,0000").esc("f001,001").append({0, 1}).data(), 23,
         "overshoots"},
        {"trailing garbage", stream_builder().trailer(1).text("X").data(), 7, "end of the stream"},
        {"job byte then garbage", bytes{0x02, 0x41}, 1, "18 after the 02"},
        {"page header without 18", bytes{0x02, 0x02, 0x19}, 2, "18 after the 02"},
        {"offset without sign", stream_builder().byte(2).byte(0x18).esc("!0000").data(), 4,
         "'+' or '-'"},
        {"dollar of one digit",
         stream_builder().byte(2).byte(0x18).esc("!+0000,+0000").esc("$5").esc("%080").data(), 18,
         "at least 2 digits"},
        {"position too short", stream_builder().esc("R0").esc("@027,0000").data(), 8,
         "at least 4 digits"},
        {"position past 32 bits", stream_builder().esc("R0").esc("@2147483648,0000").data(), 5,
         "outside"},
        {"number past 64 bits", stream_builder().esc("R0").esc("@99999999999999999999,0000").data(),
         5, "does not fit 64 bits"},
        {"no digits after minus", stream_builder().esc("R0").esc("@-,0000").data(), 6, "a digit"},
        {"zero row groups", stream_builder().esc("R0").esc("@0000,0000").esc("f001,000").data(), 20,
         "row groups 000"},
        {"zero bytes per row", stream_builder().esc("R0").esc("@0000,0000").esc("f000,001").data(),
         16, "bytes per row 0"},
        {"row groups too short",
         stream_builder().esc("R0").esc("@0000,0000").esc("f001,01").esc("N0001").data(), 22,
         "row groups"},
        {"missing end of page", stream_builder().esc("N0001").byte(0x04).data(), 6, "03"},
        {"size before position", stream_builder().esc("R0").esc("f001,001").data(), 4,
         "@ after ESC"},
        {"job byte inside a page", with_header(stream_builder().byte(2).byte(2).byte(0x18)), 25,
         "ESC R"},
        {"position comma missing", stream_builder().esc("R0").esc("@0000;0000").data(), 9, "','"},
    };
    for (const fault_case& c : cases) {
        const stream_error error = error_of(c.stream);
        EXPECT_EQ(error.offset(), c.offset) << c.name << ": " << error.what();
        EXPECT_NE(error.detail().find(c.detail), std::string::npos)
            << c.name << ": " << error.what();
        // The text from what() is the offset and the detail joined, so a change to that wording
        // has to be made here too.
        EXPECT_EQ(std::string(error.what()),
                  "byte " + std::to_string(c.offset) + ": " + error.detail())
            << c.name;
    }
}

// A page of several blocks in every rotation with rows of data, short and long zero runs.
bytes generated_page(std::uint32_t seed, bool with_job_header) {
    std::mt19937 random(seed);
    stream_builder s;
    if (with_job_header) {
        s.job_start().page_header(-7, 12000, 10);
    }
    for (int block = 0; block < 8; ++block) {
        test::shape shape;
        // Whole bytes are drawn, so the width is set to the full row and no bits are left unused.
        // The shape is filled by hand since make_shape takes text.
        shape.bytes_per_row = 1 + random() % 40;
        shape.width = shape.bytes_per_row * 8;
        // Heights of 1 to 20 rarely end on a group of eight, so the builder's padding rows are
        // parsed as well.
        const std::size_t height = 1 + random() % 20;
        for (std::size_t row = 0; row < height; ++row) {
            test::bytes bits(shape.bytes_per_row, 0);
            for (std::uint8_t& byte : bits) {
                byte = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
            }
            shape.rows.push_back(bits);
        }
        // Eight blocks take the rotations 0 to 3 twice, and the growing positions keep the blocks
        // distinct.
        s.block(block % 4, 100 + block, 200 + block, shape);
    }
    s.trailer(1);
    return s.data();
}

void expect_every_cut_is_truncation(const bytes& stream) {
    // The loop leaves out 0, as an empty stream is a valid document, and the full length, which
    // parses. The stream must hold a single page, because a cut at the end of an earlier page
    // would parse too.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        const bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        const stream_error error = error_of(prefix);
        // The fault lies at the first byte that is not there, which is the length of the prefix.
        // This holds inside a number too: a cut after "@08" must be reported as the end of the
        // stream, not as too few digits.
        EXPECT_EQ(error.offset(), cut) << error.what();
        EXPECT_NE(error.detail().find("stream ends"), std::string::npos) << error.what();
    }
}

TEST(StreamParser, WorkedExampleCutAtEveryOffsetIsTruncated) {
    expect_every_cut_is_truncation(worked_example);
}

TEST(StreamParser, GeneratedPageCutAtEveryOffsetIsTruncated) {
    const bytes stream = generated_page(17, true);
    // These two checks make sure the stream is long and has all its blocks before the cuts are
    // tried, so that the loop below covers what it is meant to.
    ASSERT_GT(stream.size(), 500u);
    ASSERT_EQ(parse_stream(stream).pages[0].blocks.size(), 8u);
    expect_every_cut_is_truncation(stream);
    expect_every_cut_is_truncation(generated_page(18, false));
}

// Cut at the end of a page, a multi-page stream is a shorter document; anywhere else, truncated.
TEST(StreamParser, MultiPageStreamCutsAreTruncatedExceptAtPageEnds) {
    bytes stream = worked_example;
    const bytes second = generated_page(5, false);
    stream.insert(stream.end(), second.begin(), second.end());
    // The start-of-job byte is dropped, so the third page begins directly with the 02 18 of its
    // header.
    stream.insert(stream.end(), worked_example.begin() + 1, worked_example.end());
    // Only the ends of the first two pages are listed, because the loop stops before the full
    // length. That one is checked after the loop.
    const std::size_t page_ends[] = {worked_example.size(), worked_example.size() + second.size()};
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        const bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        if (cut == page_ends[0] || cut == page_ends[1]) {
            EXPECT_EQ(parse_stream(prefix).pages.size(), cut == page_ends[0] ? 1u : 2u);
            continue;
        }
        const stream_error error = error_of(prefix);
        EXPECT_EQ(error.offset(), cut) << error.what();
    }
    EXPECT_EQ(parse_stream(stream).pages.size(), 3u);
}

// Corrupted streams either parse or fail inside the input; the sanitizers watch the reads.
TEST(StreamParser, FlippedBytesNeverReadPastTheInput) {
    const bytes streams[] = {worked_example, generated_page(23, true)};
    const std::uint8_t masks[] = {0x01, 0x02, 0x10, 0x20, 0x80, 0xFF};
    for (const bytes& stream : streams) {
        for (std::size_t at = 0; at < stream.size(); ++at) {
            for (const std::uint8_t mask : masks) {
                bytes corrupt = stream;
                corrupt[at] ^= mask;
                try {
                    const document doc = parse_stream(corrupt);
                    // The input is never empty here, so a stream that still parses must hold at
                    // least one page.
                    EXPECT_FALSE(doc.pages.empty());
                } catch (const stream_error& error) {
                    // Equality is allowed because a truncated stream is reported at its own
                    // length, one past the last byte.
                    EXPECT_LE(error.offset(), corrupt.size());
                }
            }
        }
    }
}

TEST(StreamParser, RandomBytesNeverReadPastTheInput) {
    std::mt19937 random(4242);
    const std::uint8_t alphabet[] = {0x00, 0x01, 0x02, 0x03, 0x18, 0x1B, '!', '$', '%', '+',
                                     '-',  ',',  '0',  '1',  '8',  'R',  '@', 'f', 'N', 0xFF};
    for (int trial = 0; trial < 3000; ++trial) {
        bytes stream(random() % 64);
        for (std::uint8_t& byte : stream) {
            // The bytes come from the command letters, digits and control codes of the grammar, so
            // more streams get past the first check than evenly random bytes would. The elements
            // are one byte each, so sizeof gives their number.
            byte = alphabet[random() % sizeof alphabet];
        }
        try {
            // The result is not checked, since a length of 0 is possible and gives a document
            // without pages.
            parse_stream(stream);
        } catch (const stream_error& error) {
            EXPECT_LE(error.offset(), stream.size());
        }
    }
}

struct size_case {
    const char* name;
    const char* size;   // the characters of ESC f
    std::size_t offset; // of the fault
    const char* detail; // the fault's text
};

// The size command is checked before any row is decoded: a block too large for the frame is
// refused at its number whatever rows follow.
TEST(StreamParser, BlocksLargerThanTheFrameAreRefused) {
    // A frame of 1027 dots needs (1027 + 7) / 8 = 129 bytes or groups, so 130 is the first value
    // refused. The bytes per row start at byte 16 of the stream and the row groups at byte 20.
    const size_case cases[] = {
        {"a row one byte wider than the frame", "f130,001", 16,
         "bytes per row 130 is wider than the printer's frame of 1027 dots, expected at most 129"},
        {"rows of sixteen mebibytes", "f16777216,001", 16,
         "bytes per row 16777216 is wider than the printer's frame of 1027 dots, expected at "
         "most 129"},
        {"one group more than the frame", "f001,130", 20,
         "row groups 130 is taller than the printer's frame of 1027 dots, expected at most 129"},
        {"the most row groups written", "f001,999", 20,
         "row groups 999 is taller than the printer's frame of 1027 dots, expected at most 129"},
    };
    for (const size_case& c : cases) {
        stream_builder s;
        // The zeros supply enough row data for the three smaller blocks: 999 groups are 7992
        // one-byte rows, 15984 bytes as pairs of 00 00. Those cases are therefore refused for
        // their size and not because the stream ends.
        s.esc("R0").esc("@0000,0000").esc(c.size).append(bytes(1 << 16, 0)).trailer(1);
        const stream_error error = error_of(s.data());
        EXPECT_EQ(error.offset(), c.offset) << c.name << ": " << error.what();
        EXPECT_EQ(error.detail(), c.detail) << c.name;
    }
}

TEST(StreamParser, BlockFillingTheFrameParses) {
    stream_builder s;
    s.esc("R0").esc("@0000,0000").esc("f129,129");
    for (int row = 0; row < 129 * 8; ++row) {
        // The pair 00 80 is a run of 0x80 + 1 = 129 zeros, exactly one row. There are 129 * 8 =
        // 1032 such rows, so this is the largest block allowed in both directions.
        s.append({0x00, 0x80});
    }
    s.trailer(1);
    const document doc = parse_stream(s.data());
    const raster_block& block = doc.pages.at(0).blocks.at(0);
    EXPECT_EQ(block.rows, bytes(129 * 129 * 8, 0));
}

// What an observer of follow_stream is shown, and what the page holds at each item.
struct followed_item {
    stream_item_kind kind;
    std::size_t offset;
    std::size_t blocks; // in the page the observer is shown
    bytes rows;         // of the block just read, for kind rows
};

struct follower : stream_observer {
    std::vector<followed_item> items;
    void item_read(const stream_item& item, const page& current) override {
        // The rows are copied while the call lasts, because the page shown holds just the block
        // being read and has dropped it by the next one. The blocks may be looked at with back()
        // only for a kind that lies inside a block.
        items.push_back(
            {item.kind, item.offset, current.blocks.size(),
             item.kind == stream_item_kind::rows ? current.blocks.back().rows : bytes()});
    }
};

TEST(FollowStream, ShowsEveryBlockWhileHoldingOnlyTheOneBeingRead) {
    bytes stream = generated_page(31, true);
    const bytes second = generated_page(32, false);
    stream.insert(stream.end(), second.begin(), second.end());
    const document doc = parse_stream(stream);
    follower seen;
    follow_stream(stream, seen);
    // The pointers lead into doc, which has to stay unchanged while they are used. They put the
    // blocks of both pages in one row, in stream order, to be matched by count.
    std::vector<const raster_block*> blocks;
    for (const page& p : doc.pages) {
        for (const raster_block& block : p.blocks) {
            blocks.push_back(&block);
        }
    }
    std::size_t rows_seen = 0;
    std::size_t trailers = 0;
    for (const followed_item& item : seen.items) {
        const bool in_block =
            item.kind == stream_item_kind::rotation || item.kind == stream_item_kind::position ||
            item.kind == stream_item_kind::size || item.kind == stream_item_kind::row ||
            item.kind == stream_item_kind::rows;
        // From the rotation to the finished rows the page holds one block. At other items, such as
        // the trailer, it holds none, even after eight blocks have been read.
        EXPECT_EQ(item.blocks, in_block ? 1u : 0u) << "item at byte " << item.offset;
        if (item.kind == stream_item_kind::rows) {
            // This stops the test before the index below could run past the list if too many
            // blocks were shown.
            ASSERT_LT(rows_seen, blocks.size());
            EXPECT_EQ(item.offset, blocks[rows_seen]->rows_offset);
            EXPECT_EQ(item.rows, blocks[rows_seen]->rows);
            ++rows_seen;
        }
        if (item.kind == stream_item_kind::trailer) {
            EXPECT_EQ(item.offset, doc.pages.at(trailers).trailer_offset);
            ++trailers;
        }
    }
    // Two pages of eight blocks each. Without this count, a follower that was shown nothing would
    // pass the loop.
    EXPECT_EQ(rows_seen, 16u);
    EXPECT_EQ(trailers, 2u);
}

TEST(FollowStream, StopsAtTheFaultParseStreamNames) {
    bytes stream = generated_page(33, true);
    // The last byte is the 03 that ends the page, so the trailer is incomplete while all the
    // blocks before it are whole.
    stream.pop_back();
    follower seen;
    try {
        follow_stream(stream, seen);
        FAIL() << "truncated stream followed to its end";
    } catch (const stream_error& error) {
        EXPECT_EQ(error.offset(), error_of(stream).offset());
        EXPECT_EQ(error.detail(), error_of(stream).detail());
    }
    // The unfinished trailer must not be shown, which leaves the rows of the eighth block as the
    // last item.
    EXPECT_EQ(seen.items.back().kind, stream_item_kind::rows);
}

} // namespace
} // namespace kt739::printer
