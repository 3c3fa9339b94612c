// The shape of IPP messages: what libcups writes passes, in one piece or byte by byte; a
// message with an unknown group tag, an attribute outside a group or collections nested too
// deep is malformed from the byte that shows it.
#include <gtest/gtest.h>

#include "checks/ipp_shape.h"
#include "raw_http.h"

namespace kt739::app {
namespace {

// A request as a client builds it, with collections `depth` deep in one attribute.
std::vector<std::uint8_t> request_bytes(int depth) {
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/ipp/print/card");
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "print-color-mode", nullptr, "color");
    ipp_t* inner = ippNew();
    ippAddInteger(inner, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", 5398);
    for (int level = 1; level < depth; ++level) {
        ipp_t* outer = ippNew();
        ippAddCollection(outer, IPP_TAG_ZERO, "media-size", inner);
        ippDelete(inner);
        inner = outer;
    }
    if (depth > 0) {
        ippAddCollection(request, IPP_TAG_JOB, "media-col", inner);
    }
    ippDelete(inner);
    std::vector<std::uint8_t> bytes = test::ipp_bytes(request);
    ippDelete(request);
    return bytes;
}

TEST(ipp_shape_test, takes_what_libcups_writes_whole_or_byte_by_byte) {
    for (const int depth : {0, 1, 3, max_collection_depth}) {
        const std::vector<std::uint8_t> bytes = request_bytes(depth);
        EXPECT_TRUE(ipp_shape().take(bytes)) << depth;
        ipp_shape shape;
        for (const std::uint8_t byte : bytes) {
            ASSERT_TRUE(shape.take({&byte, 1})) << depth;
        }
    }
}

TEST(ipp_shape_test, stops_at_collections_deeper_than_the_limit) {
    const std::vector<std::uint8_t> bytes = request_bytes(max_collection_depth + 1);
    EXPECT_FALSE(ipp_shape().take(bytes));
}

TEST(ipp_shape_test, leaves_the_document_after_the_end_tag_alone) {
    std::vector<std::uint8_t> bytes = request_bytes(1);
    bytes.insert(bytes.end(), 1000, 0x0f);
    EXPECT_TRUE(ipp_shape().take(bytes));
}

struct shape_case {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const shape_case& c, std::ostream* out) {
    *out << c.name;
}

class malformed_shape_test : public testing::TestWithParam<shape_case> {};

TEST_P(malformed_shape_test, is_malformed_and_stays_so) {
    ipp_shape shape;
    EXPECT_FALSE(shape.take(GetParam().bytes));
    EXPECT_FALSE(shape.take(request_bytes(1)));
}

// The header: version 2.0, Get-Printer-Attributes, request 1.
#define HEADER 2, 0, 0, 0x0b, 0, 0, 0, 1

INSTANTIATE_TEST_SUITE_P(
    app, malformed_shape_test,
    testing::Values(shape_case{"group_tag_0", {HEADER, 0x00}},
                    shape_case{"group_tag_0b", {HEADER, 0x0b}},
                    shape_case{"group_tag_0f", {HEADER, 0x0f}},
                    shape_case{"attribute_before_any_group", {HEADER, 0x47, 0, 1, 'a', 0, 0}},
                    shape_case{"collection_ended_twice",
                               {HEADER, 0x01, 0x37, 0, 0, 0, 0, 0x37, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<shape_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kt739::app
