// Tables of a library's functions opened by soname: a library that is not there and one that
// lacks a function each leave an empty table and a failure naming them; a whole table calls
// through to the library.
#include <gtest/gtest.h>

#include "libraries/freetype_functions.h"

namespace kt739::libraries {
namespace {

struct probe_functions {
    decltype(&::FT_Init_FreeType) init = nullptr;
    decltype(&::FT_Done_FreeType) done = nullptr;
};

struct table_case {
    const char* name;
    const char* soname;
    const char* done_name; // the name the second entry is looked up by
    const char* failure;   // empty: loaded
};

class LibraryTable : public testing::TestWithParam<table_case> {};

TEST_P(LibraryTable, HasEveryFunctionOrSaysWhatIsMissing) {
    const table_case& c = GetParam();
    const library_table<probe_functions> table = open_table<probe_functions>(
        c.soname, [&](opened_library& library, probe_functions& functions) {
            library.find(functions.init, "FT_Init_FreeType");
            library.find(functions.done, c.done_name);
        });
    EXPECT_EQ(table.failure.rfind(c.failure, 0), 0u) << table.failure;
    EXPECT_EQ(table.loaded(), *c.failure == 0);
    if (!table.loaded()) {
        EXPECT_EQ(table.functions.init, nullptr);
        EXPECT_EQ(table.functions.done, nullptr);
        EXPECT_NE(load_failures().find(table.failure), std::string::npos) << load_failures();
        return;
    }
    FT_Library library = nullptr;
    ASSERT_EQ(table.functions.init(&library), 0);
    EXPECT_NE(library, nullptr);
    EXPECT_EQ(table.functions.done(library), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryTable,
    testing::Values(table_case{"Whole", KT739_FREETYPE_SONAME, "FT_Done_FreeType", ""},
                    table_case{"MissingLibrary", "libkt739-absent.so.1", "FT_Done_FreeType",
                               "cannot load libkt739-absent.so.1: "},
                    table_case{"MissingFunction", KT739_FREETYPE_SONAME, "FT_Done_Nothing",
                               "cannot load " KT739_FREETYPE_SONAME
                               ": it has no function FT_Done_Nothing"}),
    [](const testing::TestParamInfo<table_case>& info) { return info.param.name; });

TEST(FreetypeTable, IsTheLinkedLibrarys) {
    const library_table<freetype_functions>& table = freetype();
    ASSERT_TRUE(table.loaded()) << table.failure;
    EXPECT_EQ(table.functions.FT_Init_FreeType, &::FT_Init_FreeType);
    EXPECT_EQ(&freetype(), &table);
}

} // namespace
} // namespace kt739::libraries
