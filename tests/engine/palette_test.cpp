// Palettes and colour translation: creation and refusal, colours of indices in each mode, the
// byte order of 24-bit pixels, nearest colours, translation tables and palette queries.
#include <random>
#include <vector>

#include "blit_test_support.h"

namespace kt739::engine::test {
namespace {

using PaletteTest = EngineTest;
using XlateTest = EngineTest;

// Entry i has the level i in all three colour bytes, for example 100 gives 0x646464. The index of
// a gray is therefore its level, which lets the tests below write expected indices directly.
std::vector<ULONG> gray_ramp() {
    std::vector<ULONG> ramp(256);
    for (ULONG i = 0; i < 256; ++i) {
        ramp[i] = i * 0x010101;
    }
    return ramp;
}

// The rows cover the entry count, the entry pointer, the mode and the channel masks. Each refusal
// must return null and set the same error code.
TEST_F(PaletteTest, CreationRefusesWhatItCannotDescribe) {
    ULONG colours[] = {0x000000, 0xFFFFFF};
    const struct {
        const char* name;
        ULONG mode;
        ULONG count;
        // The row without colours still passes a real pointer, so it is the count of 0 that is
        // refused there. The row without entries has a count of 2 and a null pointer instead.
        ULONG* entries;
        // Channel masks for the bitfield rows. 0xF0F000 has a gap at bits 16 to 19, and 0x1FF00
        // shares bit 16 with the red mask 0xFF0000.
        FLONG red, green, blue;
    } refused[] = {
        {"indexed without colours", PAL_INDEXED, 0, colours, 0, 0, 0},
        {"indexed without entries", PAL_INDEXED, 2, nullptr, 0, 0, 0},
        {"no mode", 0, 2, colours, 0, 0, 0},
        {"two modes", PAL_RGB | PAL_BGR, 0, nullptr, 0, 0, 0},
        {"unknown mode", 0x10, 0, nullptr, 0, 0, 0},
        {"bitfields with a zero mask", PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0},
        {"bitfields with a broken mask", PAL_BITFIELDS, 0, nullptr, 0xF0F000, 0xFF00, 0xFF},
        {"bitfields overlapping", PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0x1FF00, 0xFF},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Cleared for each row, so an error left by an earlier row cannot pass for this one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(EngCreatePalette(r.mode, r.count, r.entries, r.red, r.green, r.blue), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(PaletteTest, IndexedPaletteCopiesItsEntries) {
    std::vector<ULONG> colours = gray_ramp();
    colours[3] = 0xFF000102; // the top byte carries no colour
    palette_handle pal(EngCreatePalette(PAL_INDEXED, 256, colours.data(), 0, 0, 0));
    ASSERT_NE(pal, nullptr);
    colours[0] = 0x123456; // the engine kept its own copy
    // A reference into the engine's palette object, so it can be used only while the handle is
    // alive.
    const palette& p = find_palette(pal.get())->colours;
    EXPECT_EQ(p.mode(), PAL_INDEXED);
    ASSERT_EQ(p.entries().size(), 256u);
    EXPECT_EQ(p.entries()[0], 0x000000u);
    // The entry was given as 0xFF000102; the top byte is dropped when the entries are copied.
    EXPECT_EQ(p.entries()[3], 0x000102u);
    EXPECT_EQ(p.entries()[255], 0xFFFFFFu);
}

TEST_F(PaletteTest, DeletingTwiceOrAForeignHandleFails) {
    // A raw handle rather than the owning wrapper, because the test deletes the palette itself and
    // needs the stale value for the second attempt.
    HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    ASSERT_NE(pal, nullptr);
    EXPECT_TRUE(EngDeletePalette(pal));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(EngDeletePalette(pal));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(EngDeletePalette(nullptr));
    surface_handle bitmap = make_bitmap(1, 1, 1, BMF_8BPP);
    // A live handle of another kind. The lookup must tell surfaces from palettes, or this call
    // would delete the bitmap that its owner still holds.
    EXPECT_FALSE(EngDeletePalette(reinterpret_cast<HPALETTE>(bitmap.get())));
    EXPECT_EQ(find_palette(pal), nullptr);
}

struct colour_case {
    const char* name;
    // The pixel value as stored. In the direct colour modes it is the packed colour itself, in an
    // indexed palette the position of an entry.
    ULONG index;
    ULONG colour; // 0x00BBGGRR
};

TEST_F(PaletteTest, ColourOfAnIndexInEachMode) {
    const palette rgb = palette::rgb();
    const palette bgr = palette::bgr();
    // The result of bitfields is dereferenced without a check, which relies on these masks being
    // contiguous and disjoint.
    const palette bgra = *palette::bitfields(0xFF0000, 0x00FF00, 0x0000FF);
    // Fields narrower than eight bits are widened to the full range: the largest 5-bit red,
    // 0xF800, must read as 0xFF and not as 0xF8.
    const palette r5g6b5 = *palette::bitfields(0xF800, 0x07E0, 0x001F);
    const palette mono = palette::indexed(std::vector<ULONG>{0x000000, 0xFFFFFF});

    const struct {
        // Points at the palettes above, which must therefore outlive the table.
        const palette* pal;
        colour_case c;
    } cases[] = {
        {&rgb, {"rgb: red in the low byte", 0x00332211, make_rgb(0x11, 0x22, 0x33)}},
        {&rgb, {"rgb ignores the top byte", 0xFF332211, make_rgb(0x11, 0x22, 0x33)}},
        {&bgr, {"bgr: blue in the low byte", 0x00112233, make_rgb(0x11, 0x22, 0x33)}},
        {&bgra, {"32-bit fields with alpha", 0x80112233, make_rgb(0x11, 0x22, 0x33)}},
        {&r5g6b5, {"5-6-5 red", 0xF800, make_rgb(0xFF, 0, 0)}},
        {&r5g6b5, {"5-6-5 green", 0x07E0, make_rgb(0, 0xFF, 0)}},
        {&r5g6b5, {"5-6-5 blue", 0x001F, make_rgb(0, 0, 0xFF)}},
        {&mono, {"indexed entry", 1, 0xFFFFFF}},
        {&mono, {"indexed beyond the entries is black", 2, 0x000000}},
    };
    for (const auto& [pal, c] : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pal->colour_of(c.index), c.colour);
    }
}

// The reverse of the previous test: a colour is packed into the index each mode stores. For 5-6-5,
// full red and full blue give 0xF800 | 0x001F = 0xF81F.
TEST_F(PaletteTest, IndexOfAColourInEachMode) {
    const ULONG colour = make_rgb(0x11, 0x22, 0x33);
    EXPECT_EQ(palette::rgb().index_of(colour), 0x00332211u);
    EXPECT_EQ(palette::bgr().index_of(colour), 0x00112233u);
    EXPECT_EQ(palette::bitfields(0xFF0000, 0xFF00, 0xFF)->index_of(colour), 0x00112233u);
    EXPECT_EQ(palette::bitfields(0xF800, 0x07E0, 0x001F)->index_of(make_rgb(0xFF, 0, 0xFF)),
              0xF81Fu);
}

TEST_F(PaletteTest, TwentyFourBitPixelsStoreTheIndexLittleEndian) {
    // Red 0x11, green 0x22, blue 0x33: R, G, B in memory with PAL_RGB and B, G, R with PAL_BGR.
    const ULONG colour = make_rgb(0x11, 0x22, 0x33);
    const struct {
        palette pal;
        std::vector<BYTE> bytes;
    } cases[] = {{palette::rgb(), {0x11, 0x22, 0x33}}, {palette::bgr(), {0x33, 0x22, 0x11}}};
    for (const auto& c : cases) {
        // One 24-bit pixel takes three bytes and the stride is four, so the last byte is padding
        // and is left out of the comparison.
        std::vector<BYTE> bits(4, 0);
        surface_handle bitmap = make_bitmap(1, 1, 4, BMF_24BPP, BMF_TOPDOWN, bits.data());
        SURFOBJ* so = EngLockSurface(bitmap.get());
        const std::optional<bitmap_view> view = view_of_surface(so);
        ASSERT_TRUE(view);
        // The colour becomes an index through the palette and the index is stored low byte first.
        // With PAL_RGB the index is 0x00332211, which gives 11 22 33 in memory; with PAL_BGR it is
        // 0x00112233, which gives 33 22 11.
        view->set_colour(0, 0, c.pal, colour);
        EXPECT_EQ(std::vector<BYTE>(bits.begin(), bits.begin() + 3), c.bytes);
        EXPECT_EQ(view->colour(0, 0, c.pal), colour);
        EngUnlockSurface(so);
    }
}

// The distance is the sum of the squared channel differences. For 0x808080 white is at 3 * 127² =
// 48387 and black at 3 * 128² = 49152, so white wins. Pure red is at 255² from black but at twice
// that from white.
TEST_F(PaletteTest, NearestEntryBySquaredDistanceFirstWinsTies) {
    const palette mono = palette::indexed(std::vector<ULONG>{0x000000, 0xFFFFFF});
    // Red level 1 is at distance 1 from both level 0 and level 2, so the tie must go to entry 0.
    // Level 2 matches entries 1 and 2 equally, and the first of them must be returned.
    const palette twins = palette::indexed(std::vector<ULONG>{0x000000, 0x000002, 0x000002});
    const std::vector<ULONG> ramp_entries = gray_ramp();
    const palette ramp = palette::indexed(ramp_entries);
    const struct {
        const char* name;
        const palette* pal;
        ULONG colour;
        ULONG index;
    } cases[] = {
        {"just above the middle is white", &mono, 0x808080, 1},
        {"just below the middle is black", &mono, 0x7F7F7F, 0},
        {"pure red is nearer black", &mono, make_rgb(0xFF, 0, 0), 0},
        {"a tie goes to the first entry", &twins, make_rgb(1, 0, 0), 0},
        {"equal entries: the first", &twins, make_rgb(2, 0, 0), 1},
        {"gray ramp: the mean level", &ramp, make_rgb(10, 20, 30), 20},
        {"gray ramp: exact", &ramp, 0x646464, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pal->index_of(c.colour), c.index);
    }
    EXPECT_EQ(ramp.exact_index_of(0x141414), std::optional<ULONG>(20));
    // The low byte is one higher than the other two, so the colour is no gray and an exact search
    // finds nothing, although a nearest entry exists.
    EXPECT_EQ(ramp.exact_index_of(0x141415), std::nullopt);
    EXPECT_EQ(palette::rgb().exact_index_of(0x123456), std::optional<ULONG>(0x123456));
    // Five bits cannot hold a red level of 1: the nearest values they can show are 0 and about 8.
    // The colour has no exact index.
    EXPECT_EQ(palette::bitfields(0xF800, 0x07E0, 0x001F)->exact_index_of(make_rgb(1, 0, 0)),
              std::nullopt);
}

TEST_F(PaletteTest, RememberedNearestEntriesAnswerAsTheSearchEvenWhenDisplaced) {
    // A fixed seed, so that a failure repeats with the same entries and colours.
    std::mt19937 random(739);
    std::vector<ULONG> entries(256);
    for (ULONG& entry : entries) {
        entry = random() & 0x00FFFFFF;
    }
    const palette pal = palette::indexed(entries);
    // Taken before any lookup, so the copy starts with no answers remembered from the searches
    // below.
    const palette copy = pal;
    // Far more colours than the table has slots, each asked for again after the others have
    // displaced it, from the palette and from its copy; the top byte carries no colour.
    std::vector<ULONG> colours(8 * nearest_cache::slot_count);
    for (ULONG& colour : colours) {
        colour = random();
    }
    // The first pass asks the palette and the second its copy, with the same colours in the same
    // order.
    for (int pass = 0; pass < 2; ++pass) {
        for (const ULONG colour : colours) {
            // The reference search gets the colour without its top byte while index_of gets it
            // whole, which checks that the palette ignores that byte itself.
            const ULONG expected = reference_nearest(entries, colour & 0x00FFFFFF);
            ASSERT_EQ((pass == 0 ? pal : copy).index_of(colour), expected) << std::hex << colour;
        }
    }
}

// The first allocation is made to fail, then the second and so on, until a creation needs fewer
// allocations than the one chosen and succeeds. The bound of 10 only keeps the loop finite.
TEST_F(PaletteTest, EveryAllocationOfAPaletteCanFailCleanly) {
    std::vector<ULONG> colours = gray_ramp();
    const std::size_t live = kernel::live_allocations();
    int failures = 0;
    for (std::uint64_t n = 1; n < 10; ++n) {
        kernel::fail_nth_allocation(n);
        SetLastError(ERROR_SUCCESS);
        HPALETTE pal = EngCreatePalette(PAL_INDEXED, 256, colours.data(), 0, 0, 0);
        // Cleared straight after the call, so that the deletion and the checks below run without
        // injected faults.
        kernel::clear_allocation_faults();
        if (pal != nullptr) {
            EXPECT_TRUE(EngDeletePalette(pal));
            break;
        }
        ++failures;
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        // A refused creation must give back whatever it had already allocated; comparing in each
        // round shows which failing step leaks.
        EXPECT_EQ(kernel::live_allocations(), live);
    }
    EXPECT_GE(failures, 2); // the entries and the object
    EXPECT_EQ(kernel::live_allocations(), live);
}

// A null record and a record the engine did not make both leave the index as it is. Asking either
// for palette entries returns 0 and writes nothing.
TEST_F(XlateTest, NullAndForeignTranslationsAreTheIdentity) {
    EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0x123456), 0x123456u);
    XLATEOBJ made_up{};
    // Claims to have a table while its table pointer is null, so an engine that believed the flag
    // would read through null.
    made_up.flXlate = XO_TABLE;
    EXPECT_EQ(XLATEOBJ_iXlate(&made_up, 77), 77u);
    // Filled with a value that is no palette entry here, to show that the refused queries leave
    // the buffer alone.
    ULONG out[2] = {9, 9};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(XLATEOBJ_cGetPalette(nullptr, XO_SRCPALETTE, 2, out), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(XLATEOBJ_cGetPalette(&made_up, XO_SRCPALETTE, 2, out), 0u);
    EXPECT_EQ(out[0], 9u);
}

TEST_F(XlateTest, IdentityTranslationIsTrivialWithoutPalettes) {
    object_ptr<xlate_object> identity = make_identity_xlate();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->xo.flXlate, XO_TRIVIAL);
    EXPECT_EQ(XLATEOBJ_iXlate(&identity->xo, 0xABCDEF), 0xABCDEFu);
    ULONG out[2];
    EXPECT_EQ(XLATEOBJ_cGetPalette(&identity->xo, XO_SRCPALETTE, 2, out), 0u);
}

// The source palette is white then black and the destination is the gray ramp, so the table built
// in advance is 255, 0.
TEST_F(XlateTest, IndexedSourceGetsATable) {
    palette_handle mono = make_indexed_palette({0xFFFFFF, 0x000000});
    const std::vector<ULONG> ramp_entries = gray_ramp();
    palette_handle ramp(
        EngCreatePalette(PAL_INDEXED, 256, const_cast<ULONG*>(ramp_entries.data()), 0, 0, 0));
    object_ptr<xlate_object> x = make_xlate(mono.get(), ramp.get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->xo.flXlate, XO_TABLE);
    EXPECT_EQ(x->xo.iSrcType, PAL_INDEXED);
    EXPECT_EQ(x->xo.iDstType, PAL_INDEXED);
    ASSERT_EQ(x->xo.cEntries, 2u);
    ASSERT_NE(x->xo.pulXlate, nullptr);
    EXPECT_EQ(x->xo.pulXlate[0], 255u);
    EXPECT_EQ(x->xo.pulXlate[1], 0u);
    EXPECT_EQ(XLATEOBJ_iXlate(&x->xo, 0), 255u);
    EXPECT_EQ(XLATEOBJ_iXlate(&x->xo, 1), 0u);
    // An index beyond the source's entries is black.
    EXPECT_EQ(XLATEOBJ_iXlate(&x->xo, 7), 0u);
}

// Two separate handles with equal entries must count as the same palette, so the comparison is by
// content. An indexed source still gets its table beside the trivial flag, whereas two RGB
// palettes get the flag alone.
TEST_F(XlateTest, SamePalettesTranslateTrivially) {
    palette_handle a = make_indexed_palette({0x000000, 0x808080, 0xFFFFFF});
    palette_handle b = make_indexed_palette({0x000000, 0x808080, 0xFFFFFF});
    object_ptr<xlate_object> x = make_xlate(a.get(), b.get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->xo.flXlate, XO_TRIVIAL | XO_TABLE);
    EXPECT_EQ(x->xo.pulXlate[2], 2u);
    EXPECT_EQ(XLATEOBJ_iXlate(&x->xo, 2), 2u);
    object_ptr<xlate_object> rgb = make_xlate(palette::rgb(), palette::rgb());
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->xo.flXlate, XO_TRIVIAL);
    EXPECT_EQ(rgb->xo.pulXlate, nullptr);
}

// A direct colour source has too many indices for a table, so no flag is set and each index is
// turned into a colour and looked up when asked. 0xC0C0C0 is 63 levels from white and 192 from
// black, hence index 1.
TEST_F(XlateTest, DirectColourSourcesTranslateByColour) {
    const palette mono = palette::indexed(std::vector<ULONG>{0x000000, 0xFFFFFF});
    object_ptr<xlate_object> to_mono = make_xlate(palette::rgb(), mono);
    object_ptr<xlate_object> to_bgr = make_xlate(palette::rgb(), palette::bgr());
    object_ptr<xlate_object> from_bgr = make_xlate(palette::bgr(), palette::rgb());
    ASSERT_TRUE(to_mono && to_bgr && from_bgr);
    EXPECT_EQ(to_mono->xo.flXlate, 0u);
    EXPECT_EQ(to_mono->xo.cEntries, 0u);
    EXPECT_EQ(to_mono->xo.pulXlate, nullptr);
    EXPECT_EQ(to_mono->xo.iSrcType, PAL_RGB);
    EXPECT_EQ(XLATEOBJ_iXlate(&to_mono->xo, 0xC0C0C0), 1u);
    EXPECT_EQ(XLATEOBJ_iXlate(&to_mono->xo, 0x202020), 0u);
    EXPECT_EQ(XLATEOBJ_iXlate(&to_bgr->xo, 0x00332211), 0x00112233u);
    EXPECT_EQ(XLATEOBJ_iXlate(&from_bgr->xo, 0x00112233), 0x00332211u);
}

TEST_F(XlateTest, RememberedNearestColoursMatchTheSearch) {
    const std::vector<ULONG> ramp_entries = gray_ramp();
    const palette ramp = palette::indexed(ramp_entries);
    object_ptr<xlate_object> x = make_xlate(palette::rgb(), ramp);
    ASSERT_NE(x, nullptr);
    std::mt19937 random(739);
    // 4000 draws from 600 colours ask for most of them several times, so both first answers and
    // repeated ones are compared with the palette's own lookup.
    for (int i = 0; i < 4000; ++i) {
        // Few distinct colours, so slots are both reused and overwritten.
        const ULONG colour = random() % 600 * 0x1F3D;
        ASSERT_EQ(x->translate(colour & 0xFFFFFF), ramp.index_of(colour & 0xFFFFFF)) << colour;
    }
}

TEST_F(XlateTest, GetPaletteCopiesUpToTheCountAsked) {
    palette_handle mono = make_indexed_palette({0xFFFFFF, 0x000000});
    object_ptr<xlate_object> x = make_xlate(find_palette(mono.get())->colours, palette::rgb());
    ASSERT_NE(x, nullptr);

    ULONG two[2] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_SRCPALETTE, 2, two), 2u);
    EXPECT_EQ(two[0], 0x00FFFFFFu);
    EXPECT_EQ(two[1], 0x00000000u);

    // Both places start at 5. Asking for one entry must fill the first and leave the second.
    ULONG one[2] = {5, 5};
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_SRCPALETTE, 1, one), 1u);
    EXPECT_EQ(one[0], 0x00FFFFFFu);
    EXPECT_EQ(one[1], 5u);

    // Asking for more than the palette holds returns the number copied, 2, not the number asked
    // for.
    ULONG many[5] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_SRCPALETTE, 5, many), 2u);

    // The destination is not indexed, an unknown palette selector, no buffer.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_DESTPALETTE, 2, two), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, 3, 2, two), 0u);
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_SRCPALETTE, 2, nullptr), 0u);
}

// The mirror of the previous case: here the destination has entries and the source is direct
// colour, so the query for the source returns 0.
TEST_F(XlateTest, DestinationPaletteCanBeQueried) {
    object_ptr<xlate_object> x =
        make_xlate(palette::bgr(), palette::indexed(std::vector<ULONG>{0x112233, 0x445566}));
    ASSERT_NE(x, nullptr);
    ULONG out[2] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_DESTPALETTE, 2, out), 2u);
    EXPECT_EQ(out[1], 0x445566u);
    EXPECT_EQ(XLATEOBJ_cGetPalette(&x->xo, XO_SRCPALETTE, 2, out), 0u);
}

TEST_F(XlateTest, OutlivesThePalettesItWasMadeFrom) {
    palette_handle mono = make_indexed_palette({0x000000, 0xFFFFFF});
    palette_handle bgr(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0));
    object_ptr<xlate_object> x = make_xlate(mono.get(), bgr.get());
    ASSERT_NE(x, nullptr);
    // The raw value is kept because the wrapper gives it up on reset. It is then used to show that
    // a deleted palette cannot make a new translation.
    const HPALETTE gone = mono.get();
    mono.reset();
    // The source palette is gone by now, so this answer must come from data the translation holds
    // itself.
    EXPECT_EQ(XLATEOBJ_iXlate(&x->xo, 1), 0xFFFFFFu);
    EXPECT_EQ(make_xlate(gone, bgr.get()), nullptr);
}

TEST_F(XlateTest, DestroyedTranslationIsNoLongerFound) {
    object_ptr<xlate_object> x = make_identity_xlate();
    ASSERT_NE(x, nullptr);
    // After the reset this pointer dangles; from then on the test hands it over as an address to
    // look up and does not read through it.
    const XLATEOBJ* record = &x->xo;
    EXPECT_EQ(find_xlate(record), x.get());
    x.reset();
    EXPECT_EQ(find_xlate(record), nullptr);
}

// The same stepping through allocations as for palettes, with two palettes given as objects so
// that only the translation's own allocations are counted.
TEST_F(XlateTest, EveryAllocationOfATranslationCanFailCleanly) {
    const std::vector<ULONG> ramp_entries = gray_ramp();
    const palette ramp = palette::indexed(ramp_entries);
    const palette mono = palette::indexed(std::vector<ULONG>{0x000000, 0xFFFFFF});
    const std::size_t live = kernel::live_allocations();
    int failures = 0;
    for (std::uint64_t n = 1; n < 10; ++n) {
        kernel::fail_nth_allocation(n);
        object_ptr<xlate_object> x = make_xlate(ramp, mono);
        kernel::clear_allocation_faults();
        if (x) {
            // Gray 200 is 55 levels from white and 200 from black, so its table entry must be
            // index 1.
            EXPECT_EQ(x->xo.pulXlate[200], 1u);
            break;
        }
        ++failures;
        EXPECT_EQ(kernel::live_allocations(), live);
    }
    EXPECT_GE(failures, 3); // the object, the two palette copies and the table
    EXPECT_EQ(kernel::live_allocations(), live);
}

} // namespace
} // namespace kt739::engine::test
