// Colour adjustment tables: reference black and white, contrast, brightness, gamma, negative.
#include "engine/stretch/colour_adjust.h"

#include <algorithm>
#include <cmath>

#include "engine/palette.h"

namespace kt739::engine {
namespace {

// Turns a COLORADJUSTMENT into three 256-entry tables, so that adjusting a colour later costs one
// lookup per channel. The settings common to the channels are clamped and scaled once in a curve,
// which is then sampled with each channel's own gamma. Settings that change nothing skip the curve
// and keep the identity tables, and computed tables that turn out to be the identity are flagged
// as such too.
std::array<BYTE, 256> identity_table() {
    std::array<BYTE, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
    }
    return table;
}

// The shared part of every channel's curve, applied to a level in 0 .. 1.
struct curve {
    double black;
    double white;
    double contrast;
    double brightness;
    bool negative;

    explicit curve(const COLORADJUSTMENT& ca)
        : black(std::clamp<int>(ca.caReferenceBlack, 0, 4000) / 10000.0),
          white(std::clamp<int>(ca.caReferenceWhite, 6000, 10000) / 10000.0),
          contrast(1.0 + std::clamp<int>(ca.caContrast, -100, 100) / 100.0),
          brightness(std::clamp<int>(ca.caBrightness, -100, 100) / 200.0),
          negative((ca.caFlags & CA_NEGATIVE) != 0) {}

    std::array<BYTE, 256> table(WORD gamma) const {
        // A gamma of 20000 gives the exponent 0.5, which lifts level 0.25 to 0.5; a gamma of 0
        // counts as 2500 and gives 4.
        const double exponent = 10000.0 / std::clamp<int>(gamma, 2500, 65000);
        std::array<BYTE, 256> out{};
        for (int i = 0; i < 256; ++i) {
            double x = (i / 255.0 - black) / (white - black);
            x = std::clamp(x, 0.0, 1.0);
            // Clamping again keeps the base of pow from going negative, where a fractional
            // exponent would give NaN.
            x = std::clamp(0.5 + (x - 0.5) * contrast + brightness, 0.0, 1.0);
            x = std::pow(x, exponent);
            if (negative) {
                x = 1.0 - x;
            }
            out[static_cast<std::size_t>(i)] = static_cast<BYTE>(std::lround(x * 255.0));
        }
        return out;
    }
};

} // namespace

bool changes_nothing(const COLORADJUSTMENT& ca) {
    return ca.caRedGamma == 10000 && ca.caGreenGamma == 10000 && ca.caBlueGamma == 10000 &&
           ca.caReferenceBlack == 0 && ca.caReferenceWhite == 10000 && ca.caContrast == 0 &&
           ca.caBrightness == 0 && (ca.caFlags & CA_NEGATIVE) == 0;
}

// green_ and blue_ copy red_, which works because red_ is declared first and so is initialised
// first.
colour_adjustment::colour_adjustment()
    : red_(identity_table()), green_(red_), blue_(red_), identity_(true) {}

colour_adjustment colour_adjustment::of(const COLORADJUSTMENT* pca) {
    colour_adjustment adjustment;
    // The identity is kept as it is rather than computed, so that it is exact.
    if (pca == nullptr || changes_nothing(*pca)) {
        return adjustment;
    }
    const curve shape(*pca);
    adjustment.red_ = shape.table(pca->caRedGamma);
    adjustment.green_ = shape.table(pca->caGreenGamma);
    adjustment.blue_ = shape.table(pca->caBlueGamma);
    // Out-of-range values can still end here as the identity: a reference white of 12000 is
    // clamped to 10000.
    adjustment.identity_ = adjustment.red_ == identity_table() &&
                           adjustment.green_ == adjustment.red_ &&
                           adjustment.blue_ == adjustment.red_;
    return adjustment;
}

ULONG colour_adjustment::apply(ULONG rgb) const {
    return make_rgb(red_[red_of(rgb)], green_[green_of(rgb)], blue_[blue_of(rgb)]);
}

} // namespace kt739::engine
