// The rows a stretch draws: for each target row, the target index of every pixel of the
// visible columns, made by nearest sampling, by ANDing or ORing the source pixels a target
// pixel takes the place of, or by averaging and halftoning; and the mask bits of those pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/blit/bitblt_job.h"
#include "engine/engine_memory.h"
#include "engine/pixel_access.h"
#include "engine/stretch/halftone_pattern.h"
#include "engine/stretch/stretch_map.h"
#include "engine/stretch/stretch_source.h"

namespace kt739::engine {

// Target pixels x0 .. x1 - 1 of the rows asked for, all inside the drawn part of both axes.
class stretch_rows {
  public:
    virtual ~stretch_rows() = default;
    // out[i] is the index of target pixel (x0 + i, y); out has x1 - x0 elements.
    virtual void produce(LONG y, std::span<ULONG> out) = 0;
    // Whether write can put row y's pixels straight into the target, without produce.
    virtual bool writes(LONG) const { return false; }
    // Target pixels a .. b - 1 of row y (within x0 .. x1) into the target's row bits.
    virtual void write(LONG, BYTE*, LONG, LONG) const {}
};

// COLORONCOLOR: the source pixel under each target pixel's centre, translated.
class nearest_rows final : public stretch_rows {
  public:
    // Throws std::bad_alloc.
    nearest_rows(const bitmap_view& source, const source_translation& translate,
                 const stretch_axis& x, const stretch_axis& y, LONG x0, LONG x1);
    void produce(LONG y, std::span<ULONG> out) override;

  private:
    bitmap_view source_;
    const source_translation& translate_;
    const stretch_axis& y_;
    engine_vector<LONG> columns_;
};

// BLACKONWHITE and WHITEONBLACK: the source pixels whose centres fall in a target pixel's area
// combined bit by bit on their indices, AND keeping black (0) bits and OR keeping white ones,
// then translated. Along an axis that enlarges, the one pixel under the centre.
class combined_rows final : public stretch_rows {
  public:
    // Throws std::bad_alloc.
    combined_rows(const bitmap_view& source, const source_translation& translate,
                  const stretch_axis& x, const stretch_axis& y, LONG x0, LONG x1, bool use_and);
    void produce(LONG y, std::span<ULONG> out) override;

  private:
    bitmap_view source_;
    const source_translation& translate_;
    const stretch_axis& y_;
    bool and_;
    engine_vector<axis_run> columns_;
    engine_vector<ULONG> combined_;
};

// HALFTONE: each target pixel's source area averaged with exact fractional coverage (a box
// filter: a source pixel counts by the share of it the area covers), the average rounded to
// the nearest level, in 1/256 of a level on gray targets. Gray targets halftone the level with
// the phased 16 x 16 matrix; the others take the average colour's index.
class halftone_rows final : public stretch_rows {
  public:
    // Throws std::bad_alloc.
    halftone_rows(const bitmap_view& source, const colour_meanings& meanings,
                  const colour_adjustment& adjust, const POINTL* origin, const stretch_axis& x,
                  const stretch_axis& y, LONG x0, LONG x1);
    void produce(LONG y, std::span<ULONG> out) override;
    // Rows of one source row, from consecutive 1-bit columns of fixed results: onto an 8- or
    // 24-bit target each source byte's eight target pixels copied as they are, onto a 1-bit
    // target the source bits shifted into place and mapped eight bytes at a time.
    bool writes(LONG y) const override;
    void write(LONG y, BYTE* target, LONG a, LONG b) const override;

  private:
    // The source row filtered along x: for each visible column and channel, the sum of levels
    // times coverage. Recent rows are kept, since neighbouring target rows share source rows.
    const double* filtered(LONG row);
    template <std::size_t Channels> void filter(double* out) const;
    void add_row(LONG row, double weight);
    // A target row whose every pixel lies within one source pixel (1:1 and enlargements): the
    // mean is that pixel's level, so no sums are needed.
    void produce_single(LONG y, LONG row, std::span<ULONG> out);
    // The same from a 1- or 8-bit source: each pixel's result found by its index.
    void produce_indexed(LONG y, LONG row, std::span<ULONG> out);
    template <class Map> void map_indices(const BYTE* row, std::span<ULONG> out, Map&& map) const;
    void write_bits(const BYTE* row, BYTE* target, LONG a, LONG b) const;
    template <std::size_t Size>
    void write_bytes(const BYTE* row, BYTE* target, LONG a, LONG b) const;
    template <std::size_t Channels> void finish(LONG y, double row_total, std::span<ULONG> out);
    // The row buffers and tables only produce reads, made on its first call, so that rows
    // written straight into the target never touch their memory. Throws std::bad_alloc.
    void make_produce_buffers();

    struct cached_row {
        LONG row = -1;
        std::uint64_t used = 0;
        engine_vector<double> values;
    };

    bitmap_view source_;
    halftone_quantizer quantizer_;
    source_levels levels_;
    halftone_phase phase_;
    const stretch_axis& y_;
    LONG x0_;
    std::size_t channels_;
    engine_vector<axis_footprint> columns_;
    bool single_columns_ = true; // every column's footprint is one source pixel
    bool consecutive_ = false;   // single columns on consecutive pixels, forwards
    bool indexed_ = false;       // single columns whose results index_values_ holds
    bool fixed_ = false;         // on gray targets, index_values_ are target indices
    // Per source index: the target index, or on gray targets the fine gray level.
    std::array<ULONG, 256> index_values_{};
    // For consecutive 1-bit columns of fixed results: the eight results of every source byte.
    bool byte_results_ = false;
    engine_vector<ULONG> byte_values_;
    // The target bytes of the two indices, and of the eight pixels of every source byte.
    std::size_t target_bytes_ = 0; // bytes a target pixel, 0 when write is not used
    bool bit_target_ = false;      // write puts bits into a 1-bit target
    std::array<BYTE, 6> index_bytes_{};
    engine_vector<BYTE> byte_pixels_;
    engine_vector<double> column_inverses_; // 1 / total of each column's footprint
    LONG read_lo_ = 0;                      // source columns any visible column covers
    LONG read_hi_ = 0;
    engine_vector<BYTE> row_levels_;
    engine_vector<double> sums_;
    std::array<cached_row, 4> cache_;
    std::uint64_t clock_ = 0;
};

// The mask bits of a stretch: the mask pixel matching the source pixel under each target
// pixel's centre, the mask origin meeting the ordered source rectangle's top left corner;
// 0 where that lies outside the mask.
class mask_rows {
  public:
    // Throws std::bad_alloc.
    mask_rows(const bitmap_view& mask, POINTL origin, const stretch_axis& x, const stretch_axis& y,
              LONG x0, LONG x1);
    // out[i] is 1 where target pixel (x0 + i, y) is drawn.
    void produce(LONG y, std::span<BYTE> out) const;

  private:
    bitmap_view mask_;
    const stretch_axis& y_;
    std::int64_t origin_y_;
    engine_vector<LONG> columns_; // mask columns, -1 outside the mask
};

} // namespace kt739::engine
