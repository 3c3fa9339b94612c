// String objects: glyph positions by advances, the STROBJ record, delivery all at once and in
// batches through STROBJ_vEnumStart and STROBJ_bEnum, UTF-8 and UTF-16 decoding, underline and
// strike-out rectangles, copies moved by whole pixels, bad arguments and allocation failures.
#include "text_test_support.h"

namespace kt739::engine::test {
namespace {

using StringTest = EngineTest;

// The size goes through unchecked, so BadArgumentsAreRefused can pass 0 and see make_string itself
// refuse it.
string_options batches_of(ULONG n) {
    return string_options{glyph_delivery::in_batches, n};
}

// The positions a driver receives by enumerating, batch by batch.
std::vector<std::vector<GLYPHPOS>> enumerate_all(STROBJ* pstro, std::vector<BOOL>& answers) {
    // One entry per call of STROBJ_bEnum, the empty ones included. The return values are appended
    // to answers in the same order, so batches[i] belongs to answers[i] as long as the caller
    // passes an empty vector.
    std::vector<std::vector<GLYPHPOS>> batches;
    STROBJ_vEnumStart(pstro);
    // An enumeration that went on answering TRUE would hang the test, so it is cut off after 1000
    // batches. The longest one here is 40 glyphs by 3, which takes 14.
    for (int guard = 0; guard < 1000; ++guard) {
        // The count starts at a value that is plainly wrong, so a call that fails to write it
        // shows up. For an empty string it must become 0, or the copy below would read from a null
        // or unrelated pointer.
        ULONG count = 0xDEAD;
        GLYPHPOS* batch = nullptr;
        const BOOL more = STROBJ_bEnum(pstro, &count, &batch);
        answers.push_back(more);
        // The positions are copied before the next call, so the result does not depend on whether
        // the string uses the same storage for its next batch.
        batches.emplace_back(batch, batch + count);
        if (!more) {
            break;
        }
    }
    return batches;
}

// Glyph data is compared by address and not by content, so two strings can match only if they were
// made from the same font object. The tests that call this make both strings from one font.
bool same_position(const GLYPHPOS& a, const GLYPHPOS& b) {
    return a.hg == b.hg && a.pgdf == b.pgdf && a.ptl.x == b.ptl.x && a.ptl.y == b.ptl.y;
}

TEST_F(StringTest, GlyphsStandOneAdvanceApartOnTheBaseline) {
    const object_ptr<font_object> font = dejavu(42);
    const freetype_reference reference(*font);
    // "AV" and "AW" are pairs that kerning would pull together, and "fi" is a common ligature. The
    // test expects neither: one glyph for each character, each placed by its plain advance.
    const std::u16string text = u"AVAWay, fiji!";
    const object_ptr<string_object> string = make_string(*font, text, POINTL{10, 50});
    ASSERT_NE(string, nullptr);
    ASSERT_EQ(string->positions().size(), text.size());
    LONG x = 10;
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected glyph index and advance come from FreeType through the reference, not from
        // the font object under test, so a mistake in the font's own metrics cannot hide itself.
        const GLYPHPOS& p = string->positions()[i];
        EXPECT_EQ(p.hg, reference.index_of(text[i]));
        EXPECT_EQ(p.ptl.x, x);
        EXPECT_EQ(p.ptl.y, 50);
        const GLYPHDATA* data = glyph_data(*font, p.hg);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(p.pgdf, &data->gdf);
        // The advance is in 64ths of a pixel; adding 32 before the shift rounds it to the nearest
        // pixel. An advance of 1702, about 26.6 pixels, gives 1734 >> 6 = 27. Each advance is
        // rounded before it is summed, so positions stay whole and the sum can differ from the
        // rounded total.
        x += static_cast<LONG>((reference.render(p.hg).advance + 32) >> 6);
    }
    // The width includes the advance of the last glyph, which no later position shows.
    EXPECT_EQ(string->width(), x - 10);
}

TEST_F(StringTest, RecordDescribesTheString) {
    const object_ptr<font_object> font = dejavu(42);
    const std::u16string text = u"Card 7";
    for (const glyph_delivery delivery :
         {glyph_delivery::all_at_once, glyph_delivery::in_batches}) {
        // The origin lies left of zero, so the background rectangle must carry a negative left
        // edge. The origin's y is the baseline: the rectangle reaches up from 80 by the ascent and
        // down by the descent.
        const object_ptr<string_object> string =
            make_string(*font, text, POINTL{-3, 80}, string_options{delivery, 4});
        ASSERT_NE(string, nullptr);
        const STROBJ& so = string->so;
        EXPECT_EQ(so.cGlyphs, text.size());
        // Zero tells a driver that the glyphs have no common increment and that it must take each
        // position from the array or the enumeration.
        EXPECT_EQ(so.ulCharInc, 0u);
        // The mask lets the string set other acceleration flags without failing the test.
        EXPECT_EQ(so.flAccel & SO_HORIZONTAL, SO_HORIZONTAL);
        const RECTL background{-3, 80 - font->metrics().ascent, -3 + string->width(),
                               80 + font->metrics().descent};
        EXPECT_EQ(so.rclBkGround, background);
        EXPECT_EQ(std::u16string(so.pwszOrg), text);
        EXPECT_EQ(string->text(), text);
        if (delivery == glyph_delivery::all_at_once) {
            EXPECT_EQ(so.pgp, string->positions().data());
        } else {
            // With a null pgp a driver has no array to read and must enumerate. The positions
            // still exist on the engine's side, which is where the test for all-at-once delivery
            // finds its pointer.
            EXPECT_EQ(so.pgp, nullptr);
        }
        // The engine gets from the record a driver hands back to the object that owns it. This
        // works by the identity of the record: BadArgumentsAreRefused shows that a copy with equal
        // fields is not found.
        EXPECT_EQ(find_string(&string->so), string.get());
    }
}

TEST_F(StringTest, BatchesHoldAtMostTheirSizeAndTheLastAnswersFalse) {
    const object_ptr<font_object> font = dejavu(12);
    const std::u16string alphabet = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct row {
        std::size_t length;
        ULONG batch;
    };
    // The lengths lie around the batch size: none, one, one less, exactly one batch and one more.
    // Then come a remainder (40 by 3), single glyphs, and a batch larger than the string.
    const std::vector<row> rows = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 16},
                                   {40, 3}, {5, 1},  {52, 52}, {52, 100}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.length << " glyphs in batches of " << r.batch);
        const std::u16string text = alphabet.substr(0, r.length);
        const object_ptr<string_object> whole = make_string(*font, text, POINTL{4, 20});
        const object_ptr<string_object> batched =
            make_string(*font, text, POINTL{4, 20}, batches_of(r.batch));
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(batched, nullptr);
        std::vector<BOOL> answers;
        const auto batches = enumerate_all(&batched->so, answers);
        std::vector<GLYPHPOS> joined;
        for (std::size_t b = 0; b < batches.size(); ++b) {
            // Full batches come first and the rest last. For 17 glyphs by 16, batch 0 holds
            // min(16, 17) = 16 and batch 1 holds min(16, 1) = 1. An empty string gives one batch
            // of min(16, 0) = 0.
            const std::size_t expected =
                std::min<std::size_t>(r.batch, r.length - b * std::size_t{r.batch});
            EXPECT_EQ(batches[b].size(), expected) << "batch " << b;
            // TRUE means that more follows, so a string that fills its last batch exactly, such as
            // 16 by 16, must answer FALSE with that batch and not send an empty one after it.
            EXPECT_EQ(answers[b], b + 1 < batches.size() ? TRUE : FALSE) << "batch " << b;
            joined.insert(joined.end(), batches[b].begin(), batches[b].end());
        }
        // The division rounds up: 40 by 3 is 42 / 3 = 14 batches. For no glyphs it gives 15 / 16 =
        // 0, raised to 1 because a driver has to call once to learn that there is nothing.
        EXPECT_EQ(batches.size(), std::max<std::size_t>(1, (r.length + r.batch - 1) / r.batch));
        ASSERT_EQ(joined.size(), r.length);
        for (std::size_t i = 0; i < r.length; ++i) {
            EXPECT_TRUE(same_position(joined[i], whole->so.pgp[i])) << "glyph " << i;
        }
        // Past the end nothing more comes; a new start gives the first batch again.
        ULONG count = 99;
        GLYPHPOS* batch = nullptr;
        EXPECT_EQ(STROBJ_bEnum(&batched->so, &count, &batch), FALSE);
        EXPECT_EQ(count, 0u);
        std::vector<BOOL> again;
        // enumerate_all starts over with STROBJ_vEnumStart, which is what rewinds the finished
        // string. The first batch is copied out, since front() refers into a temporary that is
        // gone after this statement.
        const std::vector<GLYPHPOS> first = enumerate_all(&batched->so, again).front();
        ASSERT_EQ(first.size(), batches.front().size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_TRUE(same_position(first[i], batches.front()[i])) << "glyph " << i;
        }
    }
}

TEST_F(StringTest, PositionsGivenAtOnceEnumerateAsOneBatch) {
    const object_ptr<font_object> font = dejavu(12);
    const object_ptr<string_object> string = make_string(*font, u"all of it at once", POINTL{});
    ASSERT_NE(string, nullptr);
    STROBJ_vEnumStart(&string->so);
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    // The first call already delivers everything, so it answers FALSE, and it hands out the
    // record's own array instead of a copy.
    EXPECT_EQ(STROBJ_bEnum(&string->so, &count, &batch), FALSE);
    EXPECT_EQ(count, string->so.cGlyphs);
    EXPECT_EQ(batch, string->so.pgp);
}

TEST_F(StringTest, DriverWritesIntoABatchLeaveTheStringAsItWas) {
    const object_ptr<font_object> font = dejavu(12);
    const object_ptr<string_object> string =
        make_string(*font, u"overwritten", POINTL{}, batches_of(4));
    ASSERT_NE(string, nullptr);
    STROBJ_vEnumStart(&string->so);
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    // Four of the eleven positions are handed out. If the batch were the string's own array, the
    // null pointers written next would show up in positions() and spoil later enumerations.
    STROBJ_bEnum(&string->so, &count, &batch);
    for (ULONG i = 0; i < count; ++i) {
        batch[i].pgdf = nullptr;
    }
    for (const GLYPHPOS& p : string->positions()) {
        EXPECT_NE(p.pgdf, nullptr);
    }
}

TEST_F(StringTest, Utf8AndUtf16GiveTheSameGlyphs) {
    const object_ptr<font_object> font = dejavu(20);
    const object_ptr<string_object> wide = make_string(*font, u"Grüße, 5 € — ÅΩЖ", POINTL{});
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow it,
    // and the next letter, "e", is one. The text mixes sequences of one, two and three bytes.
    const object_ptr<string_object> narrow =
        make_string_utf8(*font,
                         "Gr\xC3\xBC\xC3\x9F"
                         "e, 5 \xE2\x82\xAC \xE2\x80\x94 \xC3\x85\xCE\xA9\xD0\x96",
                         POINTL{});
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    ASSERT_EQ(wide->positions().size(), narrow->positions().size());
    for (std::size_t i = 0; i < wide->positions().size(); ++i) {
        EXPECT_TRUE(same_position(wide->positions()[i], narrow->positions()[i])) << i;
        // Glyph 0 is the font's missing glyph. Without this check two strings decoded to nothing
        // but unknown characters would compare equal.
        EXPECT_NE(wide->positions()[i].hg, 0u) << i;
    }
    EXPECT_EQ(narrow->text(), wide->text());
}

TEST_F(StringTest, CodePointsBecomeGlyphsAndBrokenSequencesReplacementCharacters) {
    const object_ptr<font_object> font = dejavu(20);
    const HGLYPH fffd = font->glyph_index(0xFFFD);
    const HGLYPH a = font->glyph_index(U'a');
    const HGLYPH astral = font->glyph_index(0x1D400);
    struct row {
        std::string name;
        std::u16string utf16;
        std::string utf8;
        std::vector<HGLYPH> glyphs;
    };
    const std::vector<row> rows = {
        {"SurrogatePair",
         u"a\U0001D400a",
         "a\xF0\x9D\x90\x80"
         "a",
         {a, astral, a}},
        {"LoneHighSurrogate", std::u16string{u'a', char16_t(0xD800), u'a'}, "", {a, fffd, a}},
        {"LoneLowSurrogate", std::u16string{char16_t(0xDC00), u'a'}, "", {fffd, a}},
        {"HighAtTheEnd", std::u16string{u'a', char16_t(0xDBFF)}, "", {a, fffd}},
        {"Overlong",
         u"",
         "\xC0\xAF"
         "a",
         {fffd, fffd, a}},
        {"Truncated", u"", "\xE2\x82", {fffd, fffd}},
        {"EncodedSurrogate", u"", "\xED\xA0\x80", {fffd, fffd, fffd}},
        {"PastTheLastCodePoint", u"", "\xF4\x90\x80\x80", {fffd, fffd, fffd, fffd}},
        {"StrayContinuation", u"", "a\x80", {a, fffd}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const object_ptr<string_object> string = r.utf8.empty()
                                                     ? make_string(*font, r.utf16, POINTL{})
                                                     : make_string_utf8(*font, r.utf8, POINTL{});
        ASSERT_NE(string, nullptr);
        std::vector<HGLYPH> glyphs;
        for (const GLYPHPOS& p : string->positions()) {
            glyphs.push_back(p.hg);
        }
        EXPECT_EQ(glyphs, r.glyphs);
    }
}

TEST_F(StringTest, UnderlineAndStrikeOutSpanTheBackground) {
    const object_ptr<font_object> font = dejavu(42);
    const object_ptr<string_object> string = make_string(*font, u"Lined", POINTL{7, 100});
    ASSERT_NE(string, nullptr);
    const font_metrics& m = font->metrics();
    const RECTL& bg = string->so.rclBkGround;
    // Offsets run down from the baseline at 100, and the bottom is exclusive. An underline_top of
    // 3 and a thickness of 2 would cover rows 103 and 104. Left and right are the background's, so
    // the lines run under the last advance too.
    const RECTL under{bg.left, 100 + m.underline_top, bg.right,
                      100 + m.underline_top + m.underline_thickness};
    const RECTL strike{bg.left, 100 + m.strikeout_top, bg.right,
                       100 + m.strikeout_top + m.strikeout_thickness};
    // A rectangle of zeros ends the list, as a driver that is given the pointer has no count to go
    // by. When both lines are wanted, the underline comes first.
    const RECTL end{0, 0, 0, 0};
    struct row {
        bool underline;
        bool strike_out;
        std::vector<RECTL> rects;
    };
    const std::vector<row> rows = {
        {true, false, {under, end}},
        {false, true, {strike, end}},
        {true, true, {under, strike, end}},
    };
    for (const row& r : rows) {
        text_decorations d = decorations_for(*font, *string, r.underline, r.strike_out);
        ASSERT_NE(d.extra(), nullptr);
        for (std::size_t i = 0; i < r.rects.size(); ++i) {
            EXPECT_EQ(d.extra()[i], r.rects[i]) << i;
        }
    }
    // With neither line there is no list at all, not one that holds just its end mark.
    EXPECT_EQ(decorations_for(*font, *string, false, false).extra(), nullptr);
}

TEST_F(StringTest, BadArgumentsAreRefused) {
    const object_ptr<font_object> font = dejavu(42);
    struct row {
        std::string name;
        POINTL origin;
        ULONG batch;
    };
    constexpr LONG most = std::numeric_limits<LONG>::max();
    constexpr LONG least = std::numeric_limits<LONG>::min();
    // Apart from the first row, each origin fits a LONG but the background rectangle does not: at
    // this size the text is wider than 30 pixels, its ascent is more than 5 and its descent more
    // than 2.
    const std::vector<row> rows = {
        {"NoBatchSize", {0, 0}, 0},
        {"RunsPastTheRight", {most - 30, 0}, 16},
        {"AscentAboveTheTop", {0, least + 5}, 16},
        {"DescentBelowTheBottom", {0, most - 2}, 16},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The error is cleared before the call, so a value left by an earlier row cannot pass for
        // this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(make_string(*font, u"wide text", r.origin, batches_of(r.batch)), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    const object_ptr<string_object> string = make_string(*font, u"x", POINTL{});
    // The copy has the same field values as a real record, so a refusal shows that records are
    // recognised by identity. Reading through it as if it were part of a string object would run
    // into unrelated stack memory.
    STROBJ foreign = string->so;
    ULONG count = 7;
    GLYPHPOS* batch = nullptr;
    SetLastError(ERROR_SUCCESS);
    STROBJ_vEnumStart(&foreign);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(STROBJ_bEnum(&foreign, &count, &batch), FALSE);
    // A refused call still sets the count, here from 7 to 0, so a driver that ignores the answer
    // loops over nothing.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(STROBJ_bEnum(nullptr, &count, &batch), FALSE);
    EXPECT_EQ(STROBJ_bEnum(&string->so, nullptr, &batch), FALSE);
    EXPECT_EQ(STROBJ_bEnum(&string->so, &count, nullptr), FALSE);
    EXPECT_EQ(find_string(&foreign), nullptr);
}

TEST_F(StringTest, EveryAllocationFailureIsReportedAndLeaksNothing) {
    const object_ptr<font_object> font = dejavu(16);
    // The font keeps the glyphs it renders, so they are rendered before counting.
    ASSERT_NE(make_string(*font, u"quick zephyr", POINTL{}), nullptr);
    for (const glyph_delivery delivery :
         {glyph_delivery::all_at_once, glyph_delivery::in_batches}) {
        for (const bool utf8 : {false, true}) {
            // Each round makes the n-th allocation fail and ends when the string is made, which
            // means that it needs fewer than n allocations. The loop therefore needs no fixed
            // number to keep up to date.
            for (std::uint64_t n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << "allocation " << n << (utf8 ? " utf8" : ""));
                const std::size_t live = kernel::live_allocations();
                kernel::fail_nth_allocation(n);
                SetLastError(ERROR_SUCCESS);
                object_ptr<string_object> string =
                    utf8 ? make_string_utf8(*font, "quick zephyr", POINTL{}, {delivery, 4})
                         : make_string(*font, u"quick zephyr", POINTL{}, {delivery, 4});
                // The fault is disarmed before the checks, so one that was not reached cannot
                // strike an allocation made later.
                kernel::clear_allocation_faults();
                if (string) {
                    break;
                }
                EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
                EXPECT_EQ(kernel::live_allocations(), live);
                ASSERT_LT(n, 100u);
            }
        }
    }
}

// What a driver sees of a string: the record, and the positions as it enumerates them.
void expect_same_string(string_object& got, string_object& expected) {
    EXPECT_EQ(got.so.cGlyphs, expected.so.cGlyphs);
    EXPECT_EQ(got.so.flAccel, expected.so.flAccel);
    EXPECT_EQ(got.so.ulCharInc, expected.so.ulCharInc);
    EXPECT_EQ(got.so.rclBkGround, expected.so.rclBkGround);
    // The arrays of two strings lie at different addresses, so what is compared is whether each
    // record offers one.
    EXPECT_EQ(got.so.pgp == nullptr, expected.so.pgp == nullptr);
    // Comparing the raw pointers would compare addresses. The views compare the characters, and
    // rely on both texts ending in a null character.
    EXPECT_EQ(std::u16string_view(got.so.pwszOrg), std::u16string_view(expected.so.pwszOrg));
    EXPECT_EQ(got.origin().x, expected.origin().x);
    EXPECT_EQ(got.origin().y, expected.origin().y);
    std::vector<BOOL> got_answers;
    std::vector<BOOL> expected_answers;
    const auto got_batches = enumerate_all(&got.so, got_answers);
    const auto expected_batches = enumerate_all(&expected.so, expected_answers);
    EXPECT_EQ(got_answers, expected_answers);
    ASSERT_EQ(got_batches.size(), expected_batches.size());
    for (std::size_t b = 0; b < got_batches.size(); ++b) {
        ASSERT_EQ(got_batches[b].size(), expected_batches[b].size()) << "batch " << b;
        for (std::size_t i = 0; i < got_batches[b].size(); ++i) {
            EXPECT_TRUE(same_position(got_batches[b][i], expected_batches[b][i]))
                << "batch " << b << " glyph " << i;
        }
    }
}

TEST_F(StringTest, AMovedStringIsTheStringLaidOutAtTheMovedOrigin) {
    const object_ptr<font_object> font = dejavu(30);
    // The text holds a surrogate pair, so it has 18 UTF-16 units but 17 glyphs. A copy that
    // confused the two counts would get its text or its positions wrong.
    const std::u16string text = u"Holder \U0001D400 AVA 2031";
    const object_ptr<string_object> laid_out = make_string(*font, text, POINTL{40, 300});
    ASSERT_NE(laid_out, nullptr);
    struct row {
        POINTL by;
        string_options options;
    };
    // The moves put the origin at (40, 300), (0, 94), (-600, -524) and (57, 303). The copy takes
    // its own delivery options: the original gives its positions at once, while the last two
    // copies deliver batches of 4 and of 64, the latter larger than the string.
    const std::vector<row> rows = {
        {{0, 0}, {}},
        {{-40, -206}, {}},
        {{-640, -824}, batches_of(4)},
        {{17, 3}, batches_of(64)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.by.x << ", " << r.by.y);
        const object_ptr<string_object> moved = moved_string(*laid_out, r.by, r.options);
        const object_ptr<string_object> expected =
            make_string(*font, text, POINTL{40 + r.by.x, 300 + r.by.y}, r.options);
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(find_string(&moved->so), moved.get());
        expect_same_string(*moved, *expected);
    }
}

TEST_F(StringTest, AMoveOutOfTheCoordinateRangeIsRefusedAsLayingOutThereIs) {
    const object_ptr<font_object> font = dejavu(30);
    constexpr LONG most = std::numeric_limits<LONG>::max();
    const object_ptr<string_object> laid_out = make_string(*font, u"wide text", POINTL{0, 0});
    for (const POINTL by : {POINTL{most - 30, 0}, POINTL{0, most - 2}}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(moved_string(*laid_out, by, {}), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        // Laying the text out at the same place must fail as well, which ties the limits of moving
        // to those of make_string.
        EXPECT_EQ(make_string(*font, u"wide text", by, {}), nullptr);
    }
    EXPECT_EQ(moved_string(*laid_out, POINTL{0, 0}, batches_of(0)), nullptr);
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        const std::size_t live = kernel::live_allocations();
        kernel::fail_nth_allocation(n);
        SetLastError(ERROR_SUCCESS);
        // Batches of 2 make the copy allocate for batched delivery too, so the loop reaches those
        // failures. It works like the loop for make_string above.
        object_ptr<string_object> moved = moved_string(*laid_out, POINTL{5, 5}, batches_of(2));
        kernel::clear_allocation_faults();
        if (moved) {
            break;
        }
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(kernel::live_allocations(), live);
        ASSERT_LT(n, 100u);
    }
}

} // namespace
} // namespace kt739::engine::test
