// Placeholders: strings split at "{{column}}" and filled from a row, and the names refused.
#include <gtest/gtest.h>

#include "base/command_error.h"
#include "merge/placeholders.h"

namespace kt739::tools {
namespace {

// Only the header matters to these tests: it makes name column 0, photo column 1 and first name
// column 2. The fill test takes its values from `row` instead, so "Jo Smith" cannot have come from
// this table's own "Jo".
const csv_table people = parse_csv("name,photo,first name\nJo,jo.png,Joanna\n", "people.csv");
// One field for each column, in the header's order. The second is itself written like a
// placeholder and is expected to come out as it stands.
const std::vector<std::string> row = {"Jo Smith", "{{photo}}", "Joanna"};

struct fill_case {
    const char* name;
    const char* text;
    const char* filled;
    // Indexes of the columns used, each once, in order of first appearance: "{{first
    // name}}{{name}}" gives {2, 0}, not {0, 2}.
    std::vector<std::size_t> columns;
};

class PlaceholdersFill : public testing::TestWithParam<fill_case> {};

TEST_P(PlaceholdersFill, FromTheRow) {
    const text_template t = text_template::parse(GetParam().text, people, "here");
    EXPECT_EQ(t.fill(row), GetParam().filled);
    EXPECT_EQ(t.columns(), GetParam().columns);
}

// Blanks and tabs next to the marks are dropped, while the space inside "first name" belongs to
// the name. Closing marks with no opening before them are plain text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholdersFill,
    testing::Values(fill_case{"Whole", "{{name}}", "Jo Smith", {0}},
                    fill_case{"InText", "Hello {{name}}!", "Hello Jo Smith!", {0}},
                    fill_case{"SpacesAroundTheName", "{{ first name\t}}", "Joanna", {2}},
                    fill_case{"SideBySide", "{{first name}}{{name}}", "JoannaJo Smith", {2, 0}},
                    fill_case{
                        "RepeatedColumnCountedOnce", "{{name}}/{{name}}", "Jo Smith/Jo Smith", {0}},
                    fill_case{"FieldsAreNotReadAgain", "<{{photo}}>", "<{{photo}}>", {1}},
                    fill_case{"ClosingMarksAlone", "}} {name} }}", "}} {name} }}", {}},
                    fill_case{"NoPlaceholder", "plain", "plain", {}}),
    [](const auto& info) { return info.param.name; });

TEST(Placeholders, AreFoundByTheirOpeningMarks) {
    EXPECT_TRUE(text_template::has_placeholder("a {{b}}"));
    // Opening marks alone count, although parse refuses them as unclosed; this check does not look
    // for the closing ones.
    EXPECT_TRUE(text_template::has_placeholder("{{"));
    EXPECT_FALSE(text_template::has_placeholder("a {b} }}"));
}

struct refusal_case {
    const char* name;
    const char* text;
    const char* message;
};

class PlaceholdersRefused : public testing::TestWithParam<refusal_case> {};

TEST_P(PlaceholdersRefused, NamingTheElementsProperty) {
    try {
        // The last argument says where the text stands, and the error message must begin with it.
        text_template::parse(GetParam().text, people,
                             "card.json: card 1, element 2 (text): \"text\"");
        // Reached only if parse accepted the text.
        FAIL() << "no error";
    } catch (const command_error& error) {
        EXPECT_EQ(error.status(), exit_status::bad_input);
        EXPECT_EQ(error.message(), std::string("card.json: card 1, element 2 (text): \"text\" ") +
                                       GetParam().message);
    }
}

// In the unclosed case the message quotes from the opening marks that fail, not from the good
// "{{name}}" before them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholdersRefused,
    testing::Values(
        refusal_case{"UnknownColumn", "Hi {{nmae}}",
                     "\"{{nmae}}\" names no column of people.csv; its columns are name, photo, "
                     "first name"},
        refusal_case{"NamesAreExact", "{{Name}}",
                     "\"{{Name}}\" names no column of people.csv; its columns are name, photo, "
                     "first name"},
        refusal_case{"Empty", "a {{ }} b", "\"{{ }}\" names no column"},
        refusal_case{"Unclosed", "{{name}} and {{photo",
                     "\"{{photo\" opens a placeholder that no "
                     "\"}}\" closes"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace kt739::tools
