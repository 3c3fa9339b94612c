// The CSV reader against RFC 4180's cases and what files from spreadsheets hold: a case per
// row, the text beside the header and fields it gives, or the message it is refused with.
#include <gtest/gtest.h>

#include "base/command_error.h"
#include "merge/csv_table.h"

namespace kt739::tools {
namespace {

using fields = std::vector<std::string>;

// Rows and lines run in parallel: lines[i] is the line on which rows[i] begins. The test checks
// only the number of rows before it indexes both, so a new case needs exactly one line number for
// each row.
struct read_case {
    const char* name;
    std::string text;
    fields columns;
    std::vector<fields> rows;
    std::vector<std::size_t> lines; // each row's first line
};

class CsvReads : public testing::TestWithParam<read_case> {};

TEST_P(CsvReads, TheHeaderAndEveryField) {
    const csv_table table = parse_csv(GetParam().text, "people.csv");
    EXPECT_EQ(table.name, "people.csv");
    EXPECT_EQ(table.columns, GetParam().columns);
    // A fatal check, because the loop indexes the expected rows by the table's count; with a
    // surplus row it would read beyond them.
    ASSERT_EQ(table.rows.size(), GetParam().rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        EXPECT_EQ(table.rows[i].fields, GetParam().rows[i]) << "row " << i + 1;
        EXPECT_EQ(table.rows[i].line, GetParam().lines[i]) << "row " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReads,
    testing::Values(
        read_case{"LineFeeds", "a,b\n1,2\n3,4\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}, {2, 3}},
        read_case{"CarriageReturnLineFeeds",
                  "a,b\r\n1,2\r\n3,4\r\n",
                  {"a", "b"},
                  {{"1", "2"}, {"3", "4"}},
                  {2, 3}},
        read_case{"CarriageReturnsAlone", "a,b\r1,2\r", {"a", "b"}, {{"1", "2"}}, {2}},
        read_case{"NoLineBreakAtTheEnd", "a,b\n1,2", {"a", "b"}, {{"1", "2"}}, {2}},
        read_case{"ByteOrderMark", "\xEF\xBB\xBFname\nJo\n", {"name"}, {{"Jo"}}, {2}},
        read_case{"QuotedComma",
                  "name,town\n\"Smith, Jo\",Leeds\n",
                  {"name", "town"},
                  {{"Smith, Jo", "Leeds"}},
                  {2}},
        read_case{"QuotesWrittenTwice",
                  "a,b\n\"say \"\"hi\"\"\",\"\"\"\"\n",
                  {"a", "b"},
                  {{"say \"hi\"", "\""}},
                  {2}},
        read_case{"LineBreaksInQuotesBecomeNewLines",
                  "a,b\n\"one\ntwo\",\"three\r\nfour\"\n5,6\n",
                  {"a", "b"},
                  {{"one\ntwo", "three\nfour"}, {"5", "6"}},
                  {2, 5}},
        read_case{"EmptyFields",
                  "a,b,c\n,,\n\"\",x,\n",
                  {"a", "b", "c"},
                  {{"", "", ""}, {"", "x", ""}},
                  {2, 3}},
        read_case{"BlankLinesAreSkipped",
                  "\na,b\n\n1,2\r\n\r\n3,4\n\n\n",
                  {"a", "b"},
                  {{"1", "2"}, {"3", "4"}},
                  {4, 6}},
        read_case{"SpacesAreKeptInFieldsAndTrimmedFromNames",
                  " first name ,b\n  Jo , 2\n",
                  {"first name", "b"},
                  {{"  Jo ", " 2"}},
                  {2}},
        read_case{
            "Utf8", "名前,ville\nÅsa,Zürich 🚲\n", {"名前", "ville"}, {{"Åsa", "Zürich 🚲"}}, {2}},
        read_case{"HeaderOnly", "a,b\n", {"a", "b"}, {}, {}}),
    [](const auto& info) { return info.param.name; });

struct refusal_case {
    const char* name;
    // A std::string so that a text can hold a NUL byte: NulByte passes its length, 10, since the
    // literal alone would end after "Jo".
    std::string text;
    const char* message;
};

class CsvRefuses : public testing::TestWithParam<refusal_case> {};

TEST_P(CsvRefuses, NamingRowColumnAndLine) {
    try {
        parse_csv(GetParam().text, "people.csv");
        // Reached only if parse_csv returned. An exception of another type passes the handler by,
        // and GoogleTest reports it as a failure.
        FAIL() << "read without an error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_EQ(error.message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRefuses,
    testing::Values(
        refusal_case{"Empty", "",
                     "people.csv: the file is empty; its first line names the columns"},
        refusal_case{"BlankLinesOnly", "\r\n\n",
                     "people.csv: the file is empty; its first line "
                     "names the columns"},
        refusal_case{"TooFewFields", "name,photo,id\nJo,jo.png,1\nAl,al.png\n",
                     "people.csv: row 2 (line 3): 2 fields, but the header has 3 columns (name, "
                     "photo, id)"},
        refusal_case{"TooManyFields", "name,photo\nJo,jo.png,1\n",
                     "people.csv: row 1 (line 2): 3 fields, but the header has 2 columns (name, "
                     "photo)"},
        refusal_case{"TrailingCommaIsAField", "name\nJo,\n",
                     "people.csv: row 1 (line 2): 2 fields, but the header has 1 column (name)"},
        refusal_case{"QuoteInsideAPlainField", "name,note\nJo,say \"hi\"\n",
                     "people.csv: row 1, column \"note\" (line 2): a quote inside a field that "
                     "does not start with one; put the field in quotes and write the quote twice "
                     "(\"say \"\"hello\"\"\")"},
        refusal_case{"TextAfterTheClosingQuote", "name,note\n\"Jo\"x,1\n",
                     "people.csv: row 1, column \"name\" (line 2): text after the closing quote; "
                     "a quote inside a quoted field is written twice"},
        refusal_case{"UnclosedQuote", "name,note\nJo,1\nAl,\"open\n\nstill open\n",
                     "people.csv: row 2, column \"note\" (line 3): the quoted field is not closed "
                     "before the end of the file"},
        refusal_case{"LinesCountedThroughQuotedLineBreaks", "name,note\n\"A\nB\nC\",1\nJo\n",
                     "people.csv: row 2 (line 5): 1 field, but the header has 2 columns (name, "
                     "note)"},
        refusal_case{"NameMissing", "name,,id\n",
                     "people.csv: the header, column 2 (line 1): the column has no name"},
        refusal_case{"NameOfSpaces", "name, \n",
                     "people.csv: the header, column 2 (line 1): the column has no name"},
        refusal_case{"NameTwice", "name,id, name\n",
                     "people.csv: the header, column 3 (line 1): \"name\" names two columns"},
        refusal_case{"NulByte", std::string("name\nJo\0e\n", 10),
                     "people.csv: row 1, column \"name\" (line 2): holds a NUL byte, which no text "
                     "or file name can"},
        refusal_case{"Latin1", "name\nJos\xE9\n",
                     "people.csv: row 1, column \"name\" (line 2): \\xe9 is not UTF-8; save the "
                     "file as UTF-8"},
        refusal_case{"OverlongUtf8", "name\n\xC0\xAF\n",
                     "people.csv: row 1, column \"name\" (line 2): \\xc0 is not UTF-8; save the "
                     "file as UTF-8"},
        refusal_case{"Utf8Surrogate", "name\n\xED\xA0\x80\n",
                     "people.csv: row 1, column \"name\" (line 2): \\xed is not UTF-8; save the "
                     "file as UTF-8"},
        refusal_case{"TruncatedUtf8", "name\nab\xE2\x82",
                     "people.csv: row 1, column \"name\" (line 2): \\xe2 is not UTF-8; save the "
                     "file as UTF-8"},
        refusal_case{"Utf16", "\xFF\xFEn\0a\0m\0e\0",
                     "people.csv: the text is UTF-16 (its byte order mark says so); save the "
                     "file as UTF-8"}),
    [](const auto& info) { return info.param.name; });

// Columns are indexed from 0 and matched with their case, with no value for an unknown name, while
// row_where takes row numbers from 1, as messages show them. The second column is therefore 1, and
// so is the first row.
TEST(CsvTable, FindsColumnsByNameAndNamesRows) {
    const csv_table table = parse_csv("name,photo\nJo,jo.png\n", "people.csv");
    EXPECT_EQ(table.column("photo"), 1u);
    EXPECT_EQ(table.column("Photo"), std::nullopt);
    EXPECT_EQ(table.row_where(1), "people.csv: row 1");
}

} // namespace
} // namespace kt739::tools
