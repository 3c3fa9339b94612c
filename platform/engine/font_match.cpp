// Font lookup through fontconfig: one match for the family asked for, a second for the fallback
// family when the first answered some other family.
#include "engine/font_match.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>

namespace kt739::engine {
namespace {

struct pattern_deleter {
    void operator()(FcPattern* pattern) const noexcept { FcPatternDestroy(pattern); }
};
using pattern_ptr = std::unique_ptr<FcPattern, pattern_deleter>;

// Names fontconfig resolves to a configured family rather than to a face of that name.
constexpr std::array<std::string_view, 5> generic_families = {"sans-serif", "sans", "serif",
                                                              "monospace", "mono"};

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

char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_generic(std::string_view family) {
    for (const std::string_view name : generic_families) {
        if (equal_ignoring_case(family, name)) {
            return true;
        }
    }
    return false;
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

font_source source_of(const FcPattern& match, const font_request& request, bool fell_back) {
    font_source source;
    source.file = engine_string(string_of(&match, FC_FILE));
    source.face_index = integer_of(&match, FC_INDEX, 0);
    source.family = engine_string(string_of(&match, FC_FAMILY));
    source.style = engine_string(string_of(&match, FC_STYLE));
    source.fell_back = fell_back;
    const LONG weight = request.weight == 0 ? 400 : request.weight;
    source.synthetic_bold = is_bold_weight(weight) &&
                            integer_of(&match, FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD;
    source.synthetic_italic =
        request.italic && integer_of(&match, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
    return source;
}

} // namespace

std::optional<font_source> match_font(const font_request& request, DWORD& error) noexcept {
    try {
        const std::string_view asked =
            request.family.empty() ? fallback_family : std::string_view(request.family);
        pattern_ptr match = best_match(asked, request);
        bool fell_back = false;
        if (match && !is_generic(asked) && !has_family(match.get(), asked)) {
            fell_back = true;
            match = best_match(fallback_family, request);
            if (match && !has_family(match.get(), fallback_family)) {
                match.reset();
            }
        }
        if (!match || string_of(match.get(), FC_FILE).empty()) {
            error = ERROR_FILE_NOT_FOUND;
            return std::nullopt;
        }
        return source_of(*match, request, fell_back);
    } catch (const std::bad_alloc&) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return std::nullopt;
    }
}

} // namespace kt739::engine
