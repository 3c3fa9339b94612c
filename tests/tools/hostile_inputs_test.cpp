// The kt739 program given hostile inputs: images that claim more pixels than they hold or stop
// early, JSON nested without end or too large to read, lengths far off any card, negative sizes,
// huge texts and layouts, printer streams claiming blocks beyond the frame, expanding many times
// or holding many pages. Each is refused with its status and a message naming the place, or,
// when it is only large, printed; a refusal leaves nothing under the output's name, and a
// stream's refusal takes little memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "commands/preview_command.h"
#include "files/file_read.h"
#include "printer/stream_builder.h"
#include "program_runner.h"
#include "tools_test_support.h"

namespace kt739::tools::test {
namespace {

// The temporary stream is flushed and closed at the end of the statement, so the bytes are in the
// file before the program under test is started on it.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A well-formed PNG header claiming the size, then a little pixel data.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height) {
    // The header alone carries the claimed size. For 100000 x 100000 it promises ten billion
    // pixels, while the one data chunk inflates to 1000 bytes, so a reader that allocated by the
    // header would ask for memory the file never justifies.
    std::vector<std::uint8_t> bytes = kt739::test::png_head(width, height, 8, 2);
    kt739::test::append_png_chunk(bytes, "IDAT",
                                  kt739::test::zlib_stream(std::vector<std::uint8_t>(1000, 0), 6));
    // With the end chunk in place the file is complete as a sequence of chunks: what is refused is
    // the claimed size, not a cut.
    kt739::test::append_png_chunk(bytes, "IEND", {});
    return bytes;
}

// Cuts at half the length, rounded down. The start of the file stays whole, so its format and size
// can still be read and the fault shows up later, in the pixel data.
std::vector<std::uint8_t> first_half(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes = read_file_bytes(path);
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// A progressive JPEG whose frame header claims the size: the decoder would buffer it whole.
std::vector<std::uint8_t> progressive_jpeg_claiming(std::uint16_t width, std::uint16_t height) {
    // A real 16 x 16 image is encoded first and its size changed afterwards, so everything but the
    // four size bytes is what an encoder writes. The last argument asks for the progressive form,
    // whose frame header the search below depends on.
    std::vector<std::uint8_t> bytes = encode_jpeg(16, 16, gray_ramp(16, 16), 95, true);
    // The walk starts behind the two-byte start marker. Each segment is FF, a marker byte and a
    // big-endian length that counts its own two bytes but not the marker, hence the extra 2: a
    // segment with length bytes 00 10 moves the position from 2 to 20. It stops at marker C2, the
    // progressive frame header.
    std::size_t at = 2;
    while (at + 9 < bytes.size() && bytes[at + 1] != 0xC2) {
        at += 2 + std::size_t(bytes[at + 2] << 8 | bytes[at + 3]);
    }
    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    // The failure is therefore recorded here, and the condition below repeats the test to keep the
    // writes inside the buffer.
    EXPECT_LT(at + 9, bytes.size()) << "no progressive frame header";
    if (at + 9 < bytes.size()) {
        // Behind the marker, the length and the sample precision come the height and then the
        // width, each with its high byte first. 65000 is FD E8, which still fits the 16 bits.
        bytes[at + 5] = std::uint8_t(height >> 8);
        bytes[at + 6] = std::uint8_t(height);
        bytes[at + 7] = std::uint8_t(width >> 8);
        bytes[at + 8] = std::uint8_t(width);
    }
    return bytes;
}

// The properties are pasted in as JSON text, without a check or escaping, so a case can pass
// duplicate keys, bad UTF-8 or unclosed brackets through to the parser.
std::string rect(const std::string& properties) {
    return "{\"type\": \"rect\", " + properties + "}";
}

// Both arguments are JSON text, not numbers: "1e12", "NaN" and a quoted "\"1e12dot\"" each arrive
// as written. The fixed y and height are harmless values, so a refusal concerns x or width.
std::string box(const std::string& x, const std::string& width) {
    return "\"x\": " + x + ", \"y\": 0, \"width\": " + width + ", \"height\": 1";
}

std::string image_layout(const std::string& source) {
    return one_card("{\"type\": \"image\", \"src\": \"" + source + "\"}");
}

// A layout of about `bytes` bytes whose one long value is a string or an array.
std::string huge_layout(std::size_t bytes, bool array) {
    // The bytes argument counts the value alone; the JSON around it comes on top. For the 50 MiB
    // string that is 52428800 characters, 2 quotes and 60 characters of layout, the 52428862 bytes
    // its message names.
    std::string filler;
    if (array) {
        filler.reserve(bytes);
        filler += "[";
        // Each pair adds 8 characters after the opening bracket, and one last pair closes the list
        // without a comma. At 80000 bytes the loop stops after 10000 pairs (80001 characters),
        // which makes 10001 points, one above the polygon's limit.
        while (filler.size() < bytes) {
            filler += "[1, 2], ";
        }
        filler += "[1, 2]]";
    } else {
        filler = "\"" + std::string(bytes, 'a') + "\"";
    }
    return one_card("{\"type\": \"polygon\", \"points\": " + filler + "}");
}

// Printer streams: blocks that claim rows of 16 MiB, blocks of the frame's size whose rows are
// zero runs (64 bytes decoded for each byte read), pages without blocks.
std::vector<std::uint8_t> rows_claiming_sixteen_mebibytes() {
    // The two commands before the size take 3 and 11 bytes, and ESC f two more, so the width's
    // first digit is byte 16, the place the expected message names. A change to these commands
    // moves it.
    kt739::test::stream_builder s;
    s.esc("R0").esc("@0000,0000").esc("f16777216,001");
    // The data claimed is really there: each pair stands for 256 zero bytes, and 2^19 of them make
    // 2^27, the eight rows of 2^24 bytes of one group. About 1 MiB of input would unpack to 128
    // MiB, so the refusal has to come from the size command.
    for (int run = 0; run < (1 << 19); ++run) {
        s.append({0x00, 0xFF});
    }
    return s.trailer(1).data();
}

// Blocks of one size repeated until the stream holds `bytes` bytes or more, every row the two
// bytes of a zero run, and no trailer: the stream ends where another block or a trailer is due.
struct blocks_cut_short {
    // Two other parts restrict the values: a row is one zero run whose length less one must fit a
    // byte, so this runs from 1 to 256, and block_length() counts three digits for each number, so
    // groups may not exceed 999.
    std::size_t bytes_per_row;
    std::size_t groups;
    std::size_t bytes;

    // ESC R0, ESC @0000,0000 and ESC fBBB,GGG take 23 bytes.
    std::size_t block_length() const { return 23 + groups * 8 * 2; }
    // Rounds up to whole blocks, since stream() checks its size only before it starts a block. For
    // wide_blocks a block takes 23 + 129 * 16 = 2087 bytes; 4 MiB needs 2010 of them, and the
    // stream is 4194870 bytes long. This must agree with stream(), because fault() reports it as
    // the place of the end.
    std::size_t length() const {
        return (bytes + block_length() - 1) / block_length() * block_length();
    }

    // The blocks are complete and in range, so a reader works through all of them before it meets
    // the fault at the very end. A reader that kept what it decoded would have the whole expansion
    // in memory by then.
    std::vector<std::uint8_t> stream() const {
        char size[16];
        std::snprintf(size, sizeof size, "f%03zu,%03zu", bytes_per_row, groups);
        // A run of bytes_per_row zeros: 00 and the run's length less one.
        const kt739::test::bytes row = {0x00, std::uint8_t(bytes_per_row - 1)};
        kt739::test::stream_builder s;
        // Each block goes to the same place on the page, so the size of the input grows without a
        // coordinate ever leaving the frame.
        while (s.size() < bytes) {
            s.esc("R0").esc("@0000,0000").esc(size);
            for (std::size_t i = 0; i < groups * 8; ++i) {
                s.append(row);
            }
        }
        return s.data();
    }
    // The expected end of the message, with its line break. The cases put the command's own
    // opening words before it, which differ between preview and dump.
    std::string fault() const {
        return "byte " + std::to_string(length()) +
               ": stream ends, expected ESC R (raster block) or ESC N (page trailer)\n";
    }
};

// The first expands by width: 129 bytes and 1032 rows a block, 2010 blocks, some 267 million bytes
// once decoded, far above the 32 MB allowed. The second expands by count: one byte a row, 1024
// rows a block, 1013 blocks, over a million rows, which would show in whatever is kept for each
// row rather than in the dots.
const blocks_cut_short wide_blocks{129, 129, 4 << 20};
const blocks_cut_short narrow_blocks{1, 128, 2 << 20};

// A trailer alone ends a page, so a page costs a few bytes. The case using this asks for one page
// above preview_page_limit, and its message spells out 1001 and 1000: a new limit needs new text
// there.
std::vector<std::uint8_t> empty_pages(std::size_t count) {
    kt739::test::stream_builder s;
    for (std::size_t i = 0; i < count; ++i) {
        s.trailer(1);
    }
    return s.data();
}

// A good first page, then a page whose block lies beyond the frame.
std::vector<std::uint8_t> bad_second_page() {
    // The first page is sound so that the message has to count pages, and so that a preview which
    // wrote page by page would leave an out file behind for the test to find.
    kt739::test::stream_builder s;
    s.append(kt739::test::worked_example).esc("R0").esc("@2000,0000").esc("f001,001");
    // One byte a row and one group of eight rows: 0x80 sets the leftmost dot of each. The block
    // stands at column 2000, so its first dot is already outside the 1027 columns, and the message
    // can name column 0, row 0.
    return s.append(kt739::test::bytes(8, 0x80)).trailer(1).data();
}

// Holds the function that makes the stream, not its bytes. The list of cases is built before the
// first one runs, so megabytes are made only within the case that uses them and do not raise the
// test process's memory for the others.
std::function<void(const scratch_folder&)> stream(std::function<std::vector<std::uint8_t>()> make) {
    return [make = std::move(make)](const scratch_folder& folder) {
        write_bytes(folder / "in.prn", make());
    };
}

// The names are relative to the case's folder, where the program has to run. Messages quote a path
// as it was given, so the expected texts begin with "in.prn" and not with the folder.
const std::vector<std::string> preview_stream = {"preview", "in.prn", "-o", "out.png"};
const std::vector<std::string> dump_stream = {"dump", "in.prn"};
const std::vector<std::string> dump_stream_rows = {"dump", "--rows", "in.prn"};
// A row of 1027 dots takes 1027 / 8 = 128.4 bytes, rounded up to 129, the most the message allows.
// Like fault(), this leaves out the words each command puts first.
const std::string too_wide = "byte 16: bytes per row 16777216 is wider than the printer's "
                             "frame of 1027 dots, expected at most 129\n";

// The most a stream's refusal may take: the program itself (about 6 MB), its input (4 MB at
// most here), a few card bitmaps and room to spare.
constexpr long stream_memory_mb = 32;

// The sanitizers hold freed memory back and shadow what is in use: peak memory is measured in
// the plain build only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool peak_memory_measured = false;
#else
constexpr bool peak_memory_measured = true;
#endif

// The cases are filled in by position, so the order of these fields is the order of every entry in
// the list; a new field belongs at the end, with a default.
struct hostile_case {
    // Becomes part of the test's name, where GoogleTest takes letters, digits and underscores and
    // refuses duplicates.
    const char* name;
    std::function<void(const scratch_folder&)> make; // writes the inputs into the folder
    std::vector<std::string> arguments;
    int status;
    // Compared as a prefix. A text that ends in a line break fixes the whole first line; one that
    // stops earlier leaves the rest open, as for a list of expected types or a decoder's own
    // wording.
    std::string message;     // how standard error starts, after "kt739: "
    long peak_memory_mb = 0; // when set, the most the run may take, with what started it
};

// The text is built with the list of cases and kept by it until the end. That suits texts of some
// hundred thousand characters; the 50 MiB layouts are made inside their own lambdas instead.
std::function<void(const scratch_folder&)> layout(std::string text) {
    return [text = std::move(text)](const scratch_folder& folder) {
        write_text(folder / "card.json", text);
    };
}

std::function<void(const scratch_folder&)> one_element(std::string element) {
    return layout(one_card(element));
}

// A layout of one rectangle, and beside it what the other makers add.
std::function<void(const scratch_folder&)>
rect_layout_and(std::function<void(const scratch_folder&)> more) {
    // The layout is sound by itself, so the refusal can come only from the other file or from the
    // choice of output.
    return [more = std::move(more)](const scratch_folder& folder) {
        write_text(folder / "card.json",
                   one_card("{\"type\": \"rect\", \"x\": 0, \"y\": 0, \"width\": 1, "
                            "\"height\": 1}"));
        more(folder);
    };
}

std::function<void(const scratch_folder&)> directory(std::string name) {
    return [name = std::move(name)](const scratch_folder& folder) {
        // A directory can be opened for reading like a file on Linux, and the error comes with the
        // first read, so a successful open alone does not show that there is a file to read.
        std::filesystem::create_directory(folder / name);
    };
}

// A layout whose one image is `name`, made by `make`.
std::function<void(const scratch_folder&)>
image_layout_and(const std::string& name, std::function<void(const scratch_folder&)> make) {
    // The name is written into the layout and has to match the one the maker creates; nothing ties
    // the two together but the caller.
    return [name, make = std::move(make)](const scratch_folder& folder) {
        write_text(folder / "card.json", image_layout(name));
        make(folder);
    };
}

// A printed stream of one card.
void write_stream(const scratch_folder& folder) {
    // A stream from the real driver, so that preview has no reason to refuse it but the output's
    // name.
    write_bytes(folder / "job.prn",
                print_layout(one_card("{\"type\": \"rect\", \"x\": 0, \"y\": 0, \"width\": "
                                      "1, \"height\": 1}"),
                             {}));
}

// For the cases whose input is a layout. The output's name begins with "out", which the test looks
// for afterwards.
const std::vector<std::string> print_card = {"print", "card.json", "-o", "out.prn"};
// Cards and elements are counted from 1. The entries go on with the element's type in brackets, or
// without it where the type itself was not understood.
const std::string element_1 = "card.json: card 1, element 1 ";

const std::string far_x = "\"x\" must be from -1000 to 1000 mm, not ";

// Each entry gives the name, the maker, the arguments, the status, the start of the message and,
// for streams, the memory limit. The status is 2 where an input or the choice of output is
// refused, and 3 where the output cannot be written.
std::vector<hostile_case> hostile_cases() {
    const std::string ten_thousand_and_one(10001, 'x');
    return {
        {"PngClaimingTenBillionPixels",
         [](const scratch_folder& f) { write_bytes(f / "huge.png", png_claiming(100000, 100000)); },
         {"print", "huge.png", "-o", "out.prn"},
         2,
         "huge.png: the image is too large: 100000 x 100000 pixels, above the limit of 64 "
         "million\n"},
        {"PngClaimingTenBillionPixelsInALayout",
         [](const scratch_folder& f) {
             write_bytes(f / "huge.png", png_claiming(100000, 100000));
             // The same image as in the case before, now reached through an element: the refusal
             // keeps its words and gains the card and element in front.
             write_text(f / "card.json", image_layout("huge.png"));
         },
         print_card, 2,
         element_1 + "(image): huge.png: the image is too large: 100000 x 100000 pixels"},
        {"TruncatedPng",
         [](const scratch_folder& f) {
             std::vector<std::uint8_t> pixels(64 * 64 * 3);
             // The values step by 31 and wrap at 256 (0, 31, ... 248, 23), which compresses less
             // than a blank image would and leaves pixel data on both sides of the middle of the
             // file.
             for (std::size_t i = 0; i < pixels.size(); ++i) {
                 pixels[i] = std::uint8_t(i * 31);
             }
             write_png(f / "whole.png", 64, 64, false, pixels);
             write_bytes(f / "cut.png", first_half(f / "whole.png"));
         },
         {"print", "cut.png", "-o", "out.prn"},
         2,
         "cut.png: the PNG image is corrupt: read beyond end of data\n"},
        {"TruncatedJpeg",
         [](const scratch_folder& f) {
             write_bytes(f / "whole.jpg", encode_jpeg(64, 64, gray_ramp(64, 64)));
             write_bytes(f / "cut.jpg", first_half(f / "whole.jpg"));
         },
         {"print", "cut.jpg", "-o", "out.prn"},
         2,
         "cut.jpg: the JPEG image is corrupt: "},
        {"TruncatedJpegInALayout",
         [](const scratch_folder& f) {
             // Progressive this time, where the case before cuts a baseline image, so both forms
             // meet the cut, one directly and one through a layout.
             write_bytes(f / "whole.jpg", encode_jpeg(64, 64, gray_ramp(64, 64), 95, true));
             write_bytes(f / "cut.jpg", first_half(f / "whole.jpg"));
             write_text(f / "card.json", image_layout("cut.jpg"));
         },
         print_card, 2, element_1 + "(image): cut.jpg: the JPEG image is corrupt: "},
        // Photos large enough that their rows are decoded while they are dithered: the cut is
        // found after the image is handed out, and refused in the same words.
        {"TruncatedPhotoJpeg",
         [](const scratch_folder& f) {
             write_bytes(f / "whole.jpg", encode_jpeg(700, 500, gray_ramp(700, 500)));
             write_bytes(f / "cut.jpg", first_half(f / "whole.jpg"));
         },
         {"print", "cut.jpg", "-o", "out.prn"},
         2,
         "cut.jpg: the JPEG image is corrupt: Premature end of JPEG file\n"},
        {"TruncatedPhotoPng",
         [](const scratch_folder& f) {
             std::vector<std::uint8_t> pixels(700 * 500 * 3);
             for (std::size_t i = 0; i < pixels.size(); ++i) {
                 pixels[i] = std::uint8_t(i * 31);
             }
             write_png(f / "whole.png", 700, 500, false, pixels);
             write_bytes(f / "cut.png", first_half(f / "whole.png"));
         },
         {"print", "cut.png", "-o", "out.prn"},
         2,
         "cut.png: the PNG image is corrupt: read beyond end of data\n"},
        // Only a strip across the photo's middle is shown, well above where it is cut.
        {"TruncatedPhotoJpegShownInPart",
         [](const scratch_folder& f) {
             // Scaled to cover 80 mm, 700 columns leave 2 mm of height for about 18 of the 500
             // rows. Those lie near the middle, while nine tenths of the data are present, so the
             // rows shown decode well and the refusal depends on reading on to the end.
             std::vector<std::uint8_t> jpeg = encode_jpeg(700, 500, gray_ramp(700, 500));
             jpeg.resize(jpeg.size() * 9 / 10);
             write_bytes(f / "cut.jpg", jpeg);
             write_text(f / "card.json",
                        one_card("{\"type\": \"image\", \"src\": \"cut.jpg\", \"fit\": "
                                 "\"cover\", \"x\": 0, \"y\": 0, \"width\": 80, \"height\": 2}"));
         },
         print_card, 2,
         element_1 + "(image): cut.jpg: the JPEG image is corrupt: Premature end of JPEG file\n"},
        {"ProgressiveJpegClaimingFourBillionPixels",
         [](const scratch_folder& f) {
             write_bytes(f / "huge.jpg", progressive_jpeg_claiming(65000, 65000));
         },
         {"print", "huge.jpg", "-o", "out.prn"},
         2,
         "huge.jpg: the image is too large: 65000 x 65000 pixels, above the limit of 64 "
         "million\n"},
        {"NestedAHundredThousandDeep", layout(std::string(100000, '[') + std::string(100000, ']')),
         print_card, 2, "card.json:1:101: nested more than 100 levels deep\n"},
        {"NestedDeepInsideAnElement",
         one_element(rect("\"x\": " + std::string(100000, '[') + std::string(100000, ']'))),
         print_card, 2, "card.json:1:143: nested more than 100 levels deep\n"},
        {"OpenedAHundredThousandDeep", layout(std::string(100000, '{')), print_card, 2,
         "card.json:1:101: nested more than 100 levels deep\n"},
        {"BracketsInsideStringsAreNotNesting",
         one_element("{\"type\": \"text\", \"text\": \"" + std::string(200, '[') +
                     "\", \"colour\": 1}"),
         print_card, 2, element_1 + "(text): unknown property \"colour\"\n"},
        {"DuplicateKeyInAnElement", one_element(rect(box("0", "1") + ", \"x\": 2")), print_card, 2,
         "card.json:1:84: duplicate key \"x\"\n"},
        {"DuplicateCardsList", layout(one_card(rect(box("0", "1"))).insert(1, "\"cards\": [], ")),
         print_card, 2, "card.json:1:15: duplicate key \"cards\"\n"},
        {"NulInAPropertyName", one_element(rect(box("0", "1") + ", \"x\\u0000y\": 2")), print_card,
         2, element_1 + "(rect): unknown property \"x\\u0000y\"\n"},
        {"EscapeSequenceInAnElementType", one_element("{\"type\": \"rect\\u001b[2J\"}"), print_card,
         2, "card.json: card 1, element 1: unknown element type \"rect\\u001b[2J\" (expected "},
        {"EscapeSequenceInAnImageName", layout(image_layout("\\u001b]0;x\\u0007.png")), print_card,
         2, element_1 + "(image): \\u001b]0;x\\u0007.png: cannot read it"},
        {"NulInAnImageName", layout(image_layout("photo.png\\u0000.json")), print_card, 2,
         element_1 + "(image): \"src\" holds a NUL character, which no file name can"},
        {"InvalidUtf8InAString", one_element(rect("\"fill\": \"\xff\"")), print_card, 2,
         "card.json:1:52: syntax error while parsing value - invalid string: ill-formed UTF-8 "
         "byte; last read: '\"\\xff'\n"},
        {"PrinterStreamGivenAsALayout",
         [](const scratch_folder& f) {
             // A hex escape in C++ takes in every hex digit that follows it. Here each is followed
             // by a backslash, the closing quote or a character that is no hex digit; a digit or a
             // letter from a to f placed directly behind one would change the byte.
             write_text(f / "job.prn", "\x02\x02\x18\x1b!+0000,+0000\x1b$10\x1b%080\x1bN0001\x03");
         },
         {"print", "job.prn", "-o", "out.prn"},
         2,
         "job.prn: a printer stream, not a layout\n"},
        {"JpegGivenAsAPrinterFile",
         [](const scratch_folder& f) {
             // The image is whole and the layout beside it is good, so the message can concern
             // only the kind of file given as printer file.
             write_bytes(f / "photo.jpg", encode_jpeg(16, 16, gray_ramp(16, 16)));
             write_text(f / "card.json", one_card(rect(box("0", "1"))));
         },
         {"print", "card.json", "-o", "out.prn", "--printer-file", "photo.jpg"},
         2,
         "photo.jpg: a JPEG image, not a printer file\n"},
        {"FiftyMegabyteString",
         [](const scratch_folder& f) { write_text(f / "card.json", huge_layout(50 << 20, false)); },
         print_card, 2,
         "card.json: the layout is too large: 52428862 bytes, above the limit of 16777216 "
         "bytes\n"},
        {"FiftyMegabyteArray",
         [](const scratch_folder& f) { write_text(f / "card.json", huge_layout(50 << 20, true)); },
         print_card, 2, "card.json: the layout is too large: "},
        {"PolygonOfTenThousandAndOnePoints", layout(huge_layout(80000, true)), print_card, 2,
         element_1 + "(polygon): \"points\" has 10001 points, above the limit of 10000\n"},
        {"PathOfTenThousandAndOneSegments",
         [](const scratch_folder& f) {
             // The move counts as the first segment, and the 10000 lines bring the total to 10001.
             // The coordinates stay below 50 and 80 mm, so the count is refused and not the path's
             // reach.
             std::string d = "M 0 0";
             for (int i = 0; i < 10000; ++i) {
                 d += " L " + std::to_string(i % 50) + " " + std::to_string(i % 80);
             }
             write_text(f / "card.json", one_card("{\"type\": \"path\", \"d\": \"" + d + "\"}"));
         },
         print_card, 2, element_1 + "(path): \"d\" has 10001 segments, above the limit of 10000\n"},
        {"TextOfTenThousandAndOneCharacters",
         one_element("{\"type\": \"text\", \"text\": \"" + ten_thousand_and_one + "\"}"),
         print_card, 2,
         element_1 + "(text): \"text\" has 10001 characters, above the limit of 10000\n"},
        {"XOfATrillionMillimetres", one_element(rect(box("1e12", "1"))), print_card, 2,
         element_1 + "(rect): " + far_x + "1e+12mm\n"},
        {"XOfMinusATrillionMillimetres", one_element(rect(box("-1e12", "1"))), print_card, 2,
         element_1 + "(rect): " + far_x + "-1e+12mm\n"},
        {"XJustBeyondAMetre", one_element(rect(box("\"1000.5mm\"", "1"))), print_card, 2,
         element_1 + "(rect): " + far_x + "1000.5mm\n"},
        {"XOfATrillionDots", one_element(rect(box("\"1e12dot\"", "1"))), print_card, 2,
         element_1 + "(rect): " + far_x + "1e+12dot\n"},
        {"XBeyondADouble", one_element(rect(box("1e400", "1"))), print_card, 2,
         "card.json: number overflow parsing '1e400'\n"},
        {"DotsBeyondADouble", one_element(rect(box("\"1e400dot\"", "1"))), print_card, 2,
         element_1 + "(rect): \"x\" \"1e400dot\" is not a length: a number followed by mm, dot, "
                     "pt or in\n"},
        {"NotANumber", one_element(rect(box("NaN", "1"))), print_card, 2,
         "card.json:1:48: syntax error while parsing value - invalid literal; last read: '\"x\": "
         "N'\n"},
        {"Infinity", one_element(rect(box("Infinity", "1"))), print_card, 2,
         "card.json:1:48: syntax error while parsing value - invalid literal; last read: '\"x\": "
         "I'\n"},
        {"WidthOfATrillionMillimetres", one_element(rect(box("0", "1e12"))), print_card, 2,
         element_1 + "(rect): \"width\" must be at most 1000 mm, not 1e+12mm\n"},
        {"LineEndOfATrillionMillimetres",
         one_element("{\"type\": \"line\", \"x1\": 0, \"y1\": 0, \"x2\": 1, \"y2\": 1e12}"),
         print_card, 2, element_1 + "(line): \"y2\" must be from -1000 to 1000 mm, not 1e+12mm\n"},
        {"PolygonPointOfATrillionMillimetres",
         one_element("{\"type\": \"polygon\", \"points\": [[0, 0], [1, 0], [0, -1e12]]}"),
         print_card, 2,
         element_1 + "(polygon): \"points[2]\" must be from -1000 to 1000 mm, not -1e+12mm\n"},
        {"PathToATrillionMillimetres",
         one_element("{\"type\": \"path\", \"d\": \"M 0 0 L 1e12 0 Z\"}"), print_card, 2,
         element_1 + "(path): \"d\" reaches 1e+12, 0 mm: a path must stay within 1000 mm either "
                     "way\n"},
        {"PathWalkingOffByRelativeSteps",
         one_element("{\"type\": \"path\", \"d\": \"m 0 0 h 600 h 600\"}"), print_card, 2,
         element_1 + "(path): \"d\" reaches 1200, 0 mm: a path must stay within 1000 mm either "
                     "way\n"},
        {"ArcOfAHugeRadius",
         one_element("{\"type\": \"path\", \"d\": \"M 0 0 A 1e300 1e300 0 0 1 10 10\"}"),
         print_card, 2, element_1 + "(path): \"d\" reaches "},
        // Radii too small are scaled up to a half turn of a metre's radius, not lost to a NaN.
        {"ArcOfTooSmallRadii",
         one_element("{\"type\": \"path\", \"d\": \"M 600 -1000 A 1e-200 1e-200 0 0 1 600 1000\"}"),
         print_card, 2,
         element_1 + "(path): \"d\" reaches 1152.28, -1000 mm: a path must stay within 1000 mm "
                     "either way\n"},
        {"PlusMinusInAPath", one_element("{\"type\": \"path\", \"d\": \"M 0 0 L +-1 1 Z\"}"),
         print_card, 2, element_1 + "(path): \"d\" at character 9: expected a number\n"},
        {"StrokeOfATrillionMillimetres",
         one_element(rect(box("0", "1") + ", \"stroke\": \"#000000\", \"stroke_width\": 1e12")),
         print_card, 2,
         element_1 + "(rect): \"stroke_width\" must be at most 1000 mm, not 1e+12mm\n"},
        {"RadiusOfATrillionMillimetres", one_element(rect(box("0", "1") + ", \"radius\": 1e12")),
         print_card, 2, element_1 + "(rect): \"radius\" must be at most 1000 mm, not 1e+12mm\n"},
        {"FontOfATrillionPoints",
         one_element("{\"type\": \"text\", \"text\": \"a\", \"size\": 1e12}"), print_card, 2,
         element_1 + "(text): \"size\" must be at most 100 mm, not 1e+12pt\n"},
        {"FontJustAboveATenthOfAMetre",
         one_element("{\"type\": \"text\", \"text\": \"a\", \"size\": \"100.1mm\"}"), print_card, 2,
         element_1 + "(text): \"size\" must be at most 100 mm, not 100.1mm\n"},
        {"ImageBoxOfATrillionMillimetres",
         [](const scratch_folder& f) {
             // The image has to exist and decode, so that the box's height is the one thing left
             // to refuse.
             write_half_black_png(f / "half.png");
             write_text(f / "card.json",
                        one_card("{\"type\": \"image\", \"src\": \"half.png\", "
                                 "\"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1e12}"));
         },
         print_card, 2, element_1 + "(image): \"height\" must be at most 1000 mm, not 1e+12mm\n"},
        {"NegativeWidth", one_element(rect(box("0", "-1"))), print_card, 2,
         element_1 + "(rect): \"width\" must not be negative\n"},
        {"NegativeHeight",
         one_element("{\"type\": \"ellipse\", \"x\": 0, \"y\": 0, \"width\": 1, \"height\": "
                     "\"-3dot\"}"),
         print_card, 2, element_1 + "(ellipse): \"height\" must not be negative\n"},
        {"HugeNegativeWidth", one_element(rect(box("0", "-1e12"))), print_card, 2,
         element_1 + "(rect): \"width\" must not be negative\n"},
        {"NegativeRadius", one_element(rect(box("0", "1") + ", \"radius\": -1")), print_card, 2,
         element_1 + "(rect): \"radius\" must not be negative\n"},
        {"NegativeStrokeWidth",
         one_element("{\"type\": \"line\", \"x1\": 0, \"y1\": 0, \"x2\": 1, \"y2\": 1, "
                     "\"stroke_width\": -0.5}"),
         print_card, 2, element_1 + "(line): \"stroke_width\" must not be negative\n"},
        {"NegativeFontSize", one_element("{\"type\": \"text\", \"text\": \"a\", \"size\": -10}"),
         print_card, 2, element_1 + "(text): \"size\" must be above zero\n"},
        {"NegativeTextWidth",
         one_element("{\"type\": \"text\", \"text\": \"a\", \"width\": \"-1pt\"}"), print_card, 2,
         element_1 + "(text): \"width\" must not be negative\n"},
        {"OutputInAFolderThatDoesNotExist",
         one_element(rect(box("0", "1"))),
         {"print", "card.json", "-o", "no/such/out.prn"},
         3,
         "no/such/out.prn: cannot write it: No such file or directory\n"},
        {"PreviewOfRowsOfSixteenMebibytes", stream(rows_claiming_sixteen_mebibytes), preview_stream,
         2, "in.prn: not a printable stream: " + too_wide, stream_memory_mb},
        {"DumpOfRowsOfSixteenMebibytes", stream(rows_claiming_sixteen_mebibytes), dump_stream, 2,
         "in.prn: " + too_wide, stream_memory_mb},
        {"PreviewOfFourMegabytesOfZeroRunsCutShort", stream([] { return wide_blocks.stream(); }),
         preview_stream, 2, "in.prn: not a printable stream: " + wide_blocks.fault(),
         stream_memory_mb},
        {"DumpOfFourMegabytesOfZeroRunsCutShort", stream([] { return wide_blocks.stream(); }),
         dump_stream, 2, "in.prn: " + wide_blocks.fault(), stream_memory_mb},
        {"DumpOfAMillionRowsCutShort", stream([] { return narrow_blocks.stream(); }),
         dump_stream_rows, 2, "in.prn: " + narrow_blocks.fault(), stream_memory_mb},
        {"PreviewOfMorePagesThanItWrites",
         stream([] { return empty_pages(preview_page_limit + 1); }), preview_stream, 2,
         "in.prn: the stream has 1001 pages, more than the 1000 a preview writes; --pages N "
         "writes the first N, --page N one\n"},
        {"PreviewOfABadSecondPage",
         stream(bad_second_page),
         {"preview", "in.prn", "-o", "out.png", "--frame"},
         2,
         "in.prn: page 2: byte 71: block outside the frame: its top-left pixel (column 0, row 0) "
         "lands on frame (2000, 0), outside 1027 x 1027\n"},
        {"LayoutIsADirectory", directory("card.json"), print_card, 2,
         "card.json: is a directory\n"},
        {"ImageIsADirectory",
         directory("photo.png"),
         {"print", "photo.png", "-o", "out.prn"},
         2,
         "photo.png: is a directory\n"},
        {"ImageOfALayoutIsADirectory", image_layout_and("photo.png", directory("photo.png")),
         print_card, 2, element_1 + "(image): photo.png: is a directory\n"},
        {"ImageOfALayoutIsAPipe",
         image_layout_and("photo.png",
                          [](const scratch_folder& f) {
                              // Opening a pipe for reading waits until something opens it for
                              // writing, which nothing here does. A program that opened it like a
                              // file would hang instead of failing. If the pipe cannot be made,
                              // the assertion leaves only this lambda and the test goes on to run
                              // the program.
                              ASSERT_EQ(mkfifo((f / "photo.png").c_str(), 0600), 0);
                          }),
         print_card, 2, element_1 + "(image): photo.png: is a pipe, not a file\n"},
        {"LayoutIsADevice",
         [](const scratch_folder&) {},
         {"print", "/dev/null", "-o", "out.prn"},
         2,
         "/dev/null: is a device, not a file\n"},
        {"PrinterFileIsADirectory",
         rect_layout_and(directory("printer.json")),
         {"print", "card.json", "-o", "out.prn", "--printer-file", "printer.json"},
         2,
         "printer.json: is a directory\n"},
        {"SettingsPrinterFileIsADirectory",
         directory("printer.json"),
         {"settings", "--printer-file", "printer.json"},
         2,
         "printer.json: is a directory\n"},
        {"PreviewOfADirectory",
         directory("job.prn"),
         {"preview", "job.prn", "-o", "out.png"},
         2,
         "job.prn: is a directory\n"},
        {"DumpOfADirectory",
         directory("job.prn"),
         {"dump", "job.prn"},
         2,
         "job.prn: is a directory\n"},
        {"OutputIsTheLayout",
         rect_layout_and([](const scratch_folder&) {}),
         {"print", "card.json", "-o", "card.json"},
         2,
         "card.json: is an input of the job; give another output\n"},
        {"OutputIsThePrinterFile",
         rect_layout_and(
             [](const scratch_folder& f) { write_text(f / "printer.json", "{\"name\": \"X\"}"); }),
         {"print", "card.json", "--printer-file", "printer.json", "-o", "printer.json"},
         2,
         "printer.json: is an input of the job; give another output\n"},
        {"OutputLinksToAnImageOfTheLayout",
         image_layout_and("photo.png",
                          [](const scratch_folder& f) {
                              write_half_black_png(f / "photo.png");
                              // The link's target is relative to the folder the link is in, so
                              // link.prn leads to photo.png beside it. The names differ, so the
                              // program has to compare the files themselves to see that the output
                              // would overwrite its input.
                              std::filesystem::create_symlink("photo.png", f / "link.prn");
                          }),
         {"print", "card.json", "-o", "link.prn"},
         2,
         "link.prn: is the input photo.png, the same file; give another output\n"},
        {"PreviewOverItsStream",
         write_stream,
         {"preview", "job.prn", "-o", "job.prn"},
         2,
         "job.prn: is an input of the job; give another output\n"},
    };
}

// GoogleTest builds a new fixture for each case, so each has a scratch_folder of its own and finds
// no files from another.
class HostileInput : public testing::TestWithParam<hostile_case> {
  protected:
    scratch_folder folder_;
};

TEST_P(HostileInput, IsRefusedWithItsStatusAndPlace) {
    // The inputs have to exist before the program starts. The checks that follow do not stop at
    // the first failure, so a wrong status is reported together with the message and any files
    // left behind.
    GetParam().make(folder_);
    const run_result result = run(folder_, GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // without going through the rest of a long message.
    EXPECT_EQ(result.err.rfind("kt739: " + GetParam().message, 0), 0u) << result.err;
    // Nothing is left under the output's name (out.prn, out.png, out-2.png ...), nor a
    // temporary file beside it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
        // The search goes into subfolders too. It relies on no maker giving an input a name that
        // begins with "out"; such a file would be taken for a leftover.
        EXPECT_EQ(entry.path().filename().string().rfind("out", 0), std::string::npos)
            << entry.path();
    }
    // The program's peak tells only when this process stayed below the limit before starting
    // it, as it does when the case runs on its own.
    const long limit_kb = GetParam().peak_memory_mb * 1024;
    // A limit of 0 means that the case sets none. For the streams it is 32 * 1024 = 32768 kB, and
    // a test process that had already grown beyond that would make the comparison meaningless, so
    // it is left out then.
    if (peak_memory_measured && limit_kb != 0 && result.started_from_kb < limit_kb) {
        EXPECT_LE(result.peak_memory_kb, limit_kb);
    }
    // Compared with an empty list rather than by its size, so that a failure prints the paths that
    // were found.
    EXPECT_EQ(temporary_files_in(folder_), std::vector<std::filesystem::path>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<hostile_case>& info) {
                             // With names in place of numbers a case keeps its name when others
                             // are added before it, and can be picked by a filter to run on its
                             // own, as the memory check needs.
                             return info.param.name;
                         });

// Inputs that are only large print; their pages are checked through the printer's decoder. What
// reaches off the card is warned of, and nothing else is said.
class LargeInput : public testing::Test {
  protected:
    // Runs the layout through the program and returns the page for counting dots. It returns a
    // value, so its checks are EXPECTs, and a failed run has to be handled further down.
    printer::dot_image printed(const std::string& layout) {
        write_text(folder_ / "card.json", layout);
        const run_result result = run(folder_, print_card);
        EXPECT_EQ(result.status, 0) << result.err;
        // The summary is the last thing expected on standard error, so all that comes before it
        // must be warnings. If it is not found, substr() takes the whole text and each line is
        // still checked.
        const std::size_t summary = result.err.rfind("kt739: printed 1 card, ");
        EXPECT_NE(summary, std::string::npos) << result.err;
        std::istringstream warnings(result.err.substr(0, summary));
        for (std::string line; std::getline(warnings, line);) {
            EXPECT_NE(line.find(" off the card"), std::string::npos) << line;
        }
        // After a failure there may be no out.prn to read. The empty image lets the caller's
        // checks fail in turn instead of ending in an error about a file.
        if (result.status != 0) {
            return {};
        }
        return page_view(read_file_bytes(folder_ / "out.prn"), printer::orientation::portrait);
    }
    scratch_folder folder_;
};

TEST_F(LargeInput, AHundredThousandElementsPrint) {
    // One dot each, at places of their own: every one of them shows.
    std::string elements;
    // The layout has to stay below the limit of 16777216 bytes, which leaves about 167 bytes for
    // each of the 100000 elements. A higher count or longer elements would be refused for their
    // size.
    constexpr int count = 100000;
    for (int i = 0; i < count; ++i) {
        // Places run 600 to a row, with a blank row between: element 1234 goes to column 34 of row
        // 4. No two share a dot, so one that is lost cannot be hidden by another.
        elements += (i == 0 ? "" : ",") + rect(dot_rect(i % 600, 2 * (i / 600), 1, 1));
    }
    const printer::dot_image page = printed(one_card(elements));
    EXPECT_EQ(all_dots(page), std::size_t(count));
    // The last elements are on row 2 * 166 = 332, so the box ends at 333. The same count for the
    // page and for the box shows that no dot fell outside it.
    EXPECT_EQ(dots_in(page, 0, 0, 600, 2 * (count / 600) + 1), std::size_t(count));
}

TEST_F(LargeInput, ManyImagesDecodeAFewAtATime) {
    // One file serves all the elements, so the load lies in the number of images in the layout and
    // not in files on the disk.
    write_half_black_png(folder_ / "half.png");
    std::string elements;
    // 75 boxes of 8 dots fill 600 columns, and 3000 images make 40 rows of 4 dots, so all lie on
    // the card without overlapping. Half of each box's 32 dots is black, 48000 in all.
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i) {
        // The conversion to std::string is needed: what follows is a literal, and two plain
        // character pointers cannot be added.
        elements += std::string(i == 0 ? "" : ",") +
                    "{\"type\": \"image\", \"src\": \"half.png\", " +
                    dot_rect(8 * (i % 75), 4 * (i / 75), 8, 4) + "}";
    }
    const printer::dot_image page = printed(one_card(elements));
    // The left half of each 8 x 4 image is black.
    EXPECT_EQ(all_dots(page), std::size_t(count) * 16);
}

TEST_F(LargeInput, TenThousandCharactersOfTextPrint) {
    // 10000 characters is exactly the limit; one more is refused in the cases above. Without a
    // width the text is not wrapped and runs off the right edge as a single line.
    const printer::dot_image page =
        printed(one_card("{\"type\": \"text\", \"text\": \"" + std::string(10000, 'I') + "\"}"));
    EXPECT_GT(dots_in(page, 0, 0, 648, 60), 0u);
    // Nothing below the first 60 dots, about 5 mm, shows that the text stayed on its one line.
    EXPECT_EQ(dots_in(page, 0, 60, 648, 1027), 0u);
}

// At 305 dpi 1000 mm is 12007.9 dots, so -12007dot is the last whole dot within the limit. The
// order of the elements matters: the wide black stroke and the diagonal line come before the white
// path, and only the letter drawn after it can leave dots on the card.
TEST_F(LargeInput, LengthsAtTheLimitsPrint) {
    // A metre either way, and the largest font: boxes that cover the card.
    const printer::dot_image page = printed(one_card(
        rect("\"x\": -1000, \"y\": \"-12007dot\", \"width\": 1000, \"height\": \"1000mm\"") + "," +
        rect("\"x\": \"-1000mm\", \"y\": -1000, \"width\": 1000, \"height\": 1000, \"fill\": "
             "\"#ffffff\", \"stroke\": \"#000000\", \"stroke_width\": 1000, \"radius\": 1000") +
        ",{\"type\": \"line\", \"x1\": -1000, \"y1\": -1000, \"x2\": 1000, \"y2\": 1000}" +
        ",{\"type\": \"text\", \"text\": \"Wg\", \"x\": 1000, \"size\": \"100mm\"}" +
        ",{\"type\": \"path\", \"d\": \"M -1000 -1000 H 1000 V 1000 H -1000 Z\", \"fill\": "
        "\"#ffffff\"}" +
        ",{\"type\": \"text\", \"text\": \"I\", \"x\": 0, \"y\": -30, \"size\": \"100mm\"}"));
    // The white path covers everything before it; the last letter's stem prints at the left.
    EXPECT_GT(dots_in(page, 0, 0, 648, 1027), 0u);
    // The letter stands at the left, so the columns from 600 on must be blank. Dots there would
    // mean that the white path failed to cover the stroke beneath it.
    EXPECT_EQ(dots_in(page, 600, 0, 648, 1027), 0u);
}

} // namespace
} // namespace kt739::tools::test
