// The colour adjustment the halftoning services apply to source colours: a COLORADJUSTMENT
// turned into one table per colour channel.
#pragma once

#include <array>

#include "host/ddi_types.h"
#include "host/devmode.h"

namespace kt739::engine {

// caFlags bits: the result is inverted; a logarithmic response (not applied by this engine).
constexpr WORD CA_NEGATIVE = 0x0001;
constexpr WORD CA_LOG_FILTER = 0x0002;

// Each channel of a colour goes through its own table of 256 levels, in this order: the range
// from reference black to reference white is stretched to the full range (black at most 4000,
// white at least 6000, in units of 1/10000); contrast scales the level around mid-gray by
// 1 + caContrast / 100 and brightness adds caBrightness / 200 of the range (both clamped to
// -100 .. 100); the channel's gamma raises the level to the power 10000 / gamma (clamped to
// 2500 .. 65000, so a larger gamma lightens); CA_NEGATIVE inverts. Colourfulness, tint, the
// illuminant and CA_LOG_FILTER are not applied.
class colour_adjustment {
  public:
    // Changes nothing.
    colour_adjustment();
    // No adjustment, or one whose values change nothing (the default: gammas 10000, black 0,
    // white 10000, contrast and brightness 0, not negative), gives exactly the identity.
    static colour_adjustment of(const COLORADJUSTMENT* pca);

    bool is_identity() const { return identity_; }
    BYTE red(BYTE level) const { return red_[level]; }
    BYTE green(BYTE level) const { return green_[level]; }
    BYTE blue(BYTE level) const { return blue_[level]; }
    // An RGB colour 0x00BBGGRR adjusted channel by channel.
    ULONG apply(ULONG rgb) const;

  private:
    std::array<BYTE, 256> red_{};
    std::array<BYTE, 256> green_{};
    std::array<BYTE, 256> blue_{};
    bool identity_ = true;
};

// The values of an adjustment that change nothing at all.
bool changes_nothing(const COLORADJUSTMENT& ca);

} // namespace kt739::engine
