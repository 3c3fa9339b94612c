// The face fontconfig picks for a family, weight, slant and pixel size.
#include <fontconfig/fontconfig.h>

#include <memory>

#include "engine/font_match.h"
#include "engine/font_match_face.h"

namespace kt739::engine {
namespace {

struct pattern_deleter {
    void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
using pattern_ptr = std::unique_ptr<FcPattern, pattern_deleter>;

// The configuration every lookup uses: loaded once, on first use, and destroyed at exit, since
// fontconfig holds some of its blocks where a leak checker cannot see them until then.
class fontconfig_session {
  public:
    fontconfig_session() : config_(FcInitLoadConfigAndFonts()) {}
    ~fontconfig_session() {
        if (config_ != nullptr) {
            FcConfigDestroy(config_);
        }
    }
    fontconfig_session(const fontconfig_session&) = delete;
    fontconfig_session& operator=(const fontconfig_session&) = delete;

    // nullptr when fontconfig could not load its configuration.
    FcConfig* config() const { return config_; }

  private:
    FcConfig* config_;
};

FcConfig* configuration() {
    static fontconfig_session session;
    return session.config();
}

std::string_view string_of(const FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || value == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(value);
}

int integer_of(const FcPattern* pattern, const char* object, int otherwise) {
    int value = otherwise;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : otherwise;
}

// A face fontconfig knows may carry several family names (a condensed face names its wider
// family too); any of them counts.
bool has_family(const FcPattern* match, std::string_view family) {
    for (int i = 0;; ++i) {
        const std::string_view name = string_of(match, FC_FAMILY, i);
        if (name.empty()) {
            return false;
        }
        if (equal_ignoring_case(name, family)) {
            return true;
        }
    }
}

pattern_ptr best_match(std::string_view family, const font_request& request) {
    FcConfig* config = configuration();
    pattern_ptr pattern(config != nullptr ? FcPatternCreate() : nullptr);
    if (!pattern) {
        return nullptr;
    }
    const engine_string name(family);
    const LONG weight = request.weight == 0 ? 400 : request.weight;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, request.pixel_size);
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) {
        return nullptr;
    }
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return pattern_ptr(FcFontMatch(config, pattern.get(), &result));
}

} // namespace

std::optional<found_face> find_face(std::string_view family, const font_request& request) {
    const pattern_ptr match = best_match(family, request);
    if (!match) {
        return std::nullopt;
    }
    found_face face;
    face.file = engine_string(string_of(match.get(), FC_FILE));
    face.index = integer_of(match.get(), FC_INDEX, 0);
    face.family = engine_string(string_of(match.get(), FC_FAMILY));
    face.style = engine_string(string_of(match.get(), FC_STYLE));
    face.named = has_family(match.get(), family);
    face.bold = integer_of(match.get(), FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
    face.slanted = integer_of(match.get(), FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return face;
}

} // namespace kt739::engine
