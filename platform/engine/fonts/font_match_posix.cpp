// The face fontconfig picks for a family, weight, slant and pixel size, each answer remembered
// for the process: the configuration is loaded once, so the same question always gets it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fonts/font_match.h"
#include "engine/fonts/font_match_face.h"
#include "libraries/fontconfig_functions.h"

namespace kt739::engine {
namespace {

// fontconfig's functions, once configuration() has found them loaded.
const libraries::fontconfig_functions& fc() {
    return libraries::fontconfig().functions;
}

struct pattern_deleter {
    void operator()(FcPattern* pattern) const noexcept { fc().FcPatternDestroy(pattern); }
};
using pattern_ptr = std::unique_ptr<FcPattern, pattern_deleter>;

// The configuration every lookup uses: loaded once, on first use, and destroyed at exit, since
// fontconfig holds some of its blocks where a leak checker cannot see them until then.
class fontconfig_session {
  public:
    fontconfig_session() : config_(fc().FcInitLoadConfigAndFonts()) {}
    ~fontconfig_session() {
        if (config_ != nullptr) {
            fc().FcConfigDestroy(config_);
        }
    }
    fontconfig_session(const fontconfig_session&) = delete;
    fontconfig_session& operator=(const fontconfig_session&) = delete;

    // nullptr when fontconfig could not load its configuration.
    FcConfig* config() const { return config_; }

  private:
    FcConfig* config_;
};

// Throws lookup_library_missing when fontconfig cannot be loaded.
FcConfig* configuration() {
    if (!libraries::fontconfig().loaded()) {
        throw lookup_library_missing{};
    }
    static fontconfig_session session;
    return session.config();
}

std::string_view string_of(const FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (fc().FcPatternGetString(pattern, object, index, &value) != FcResultMatch ||
        value == nullptr) {
        return {};
    }
    return reinterpret_cast<const char*>(value);
}

int integer_of(const FcPattern* pattern, const char* object, int otherwise) {
    int value = otherwise;
    return fc().FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value
                                                                                 : otherwise;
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

// The request as a fontconfig pattern with the configuration's substitutions made; nullptr
// when fontconfig is not loaded or memory runs out.
pattern_ptr request_pattern(FcConfig* config, std::string_view family,
                            const font_request& request) {
    pattern_ptr pattern(config != nullptr ? fc().FcPatternCreate() : nullptr);
    if (!pattern) {
        return nullptr;
    }
    const engine_string name(family);
    const LONG weight = request.weight == 0 ? 400 : request.weight;
    fc().FcPatternAddString(pattern.get(), FC_FAMILY,
                            reinterpret_cast<const FcChar8*>(name.c_str()));
    fc().FcPatternAddInteger(pattern.get(), FC_WEIGHT, fc().FcWeightFromOpenType(weight));
    fc().FcPatternAddInteger(pattern.get(), FC_SLANT,
                             request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc().FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, request.pixel_size);
    if (!fc().FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) {
        return nullptr;
    }
    fc().FcDefaultSubstitute(pattern.get());
    return pattern;
}

pattern_ptr best_match(std::string_view family, const font_request& request) {
    FcConfig* config = configuration();
    const pattern_ptr pattern = request_pattern(config, family, request);
    if (!pattern) {
        return nullptr;
    }
    FcResult result = FcResultNoMatch;
    return pattern_ptr(fc().FcFontMatch(config, pattern.get(), &result));
}

struct font_set_deleter {
    void operator()(FcFontSet* set) const noexcept { fc().FcFontSetDestroy(set); }
};

// The first of fontconfig's faces for the request, in its order of preference, whose charset
// has the code point.
pattern_ptr covering_match(std::string_view family, const font_request& request,
                           char32_t code_point) {
    FcConfig* config = configuration();
    const pattern_ptr pattern = request_pattern(config, family, request);
    if (!pattern) {
        return nullptr;
    }
    FcResult result = FcResultNoMatch;
    const std::unique_ptr<FcFontSet, font_set_deleter> sorted(
        fc().FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) {
        return nullptr;
    }
    for (int i = 0; i < sorted->nfont; ++i) {
        FcCharSet* charset = nullptr;
        if (fc().FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
            fc().FcCharSetHasChar(charset, code_point)) {
            return pattern_ptr(fc().FcFontRenderPrepare(config, pattern.get(), sorted->fonts[i]));
        }
    }
    return nullptr;
}

found_face face_of(const FcPattern* match, std::string_view family) {
    found_face face;
    face.file = engine_string(string_of(match, FC_FILE));
    face.index = integer_of(match, FC_INDEX, 0);
    face.family = engine_string(string_of(match, FC_FAMILY));
    face.style = engine_string(string_of(match, FC_STYLE));
    face.named = has_family(match, family);
    face.bold = integer_of(match, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
    face.slanted = integer_of(match, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return face;
}

// What one lookup asked and answered. The strings are the engine's own bookkeeping, not the
// caller's, so they are not counted as its allocations; the answer handed out is a copy.
struct remembered_face {
    std::string family;
    LONG weight = 0;
    bool italic = false;
    LONG pixel_size = 0;
    std::string file;
    LONG index = 0;
    std::string face_family;
    std::string style;
    bool named = false;
    bool bold = false;
    bool slanted = false;
    std::uint64_t used = 0;

    bool answers(std::string_view asked, const font_request& request) const {
        return family == asked && weight == request.weight && italic == request.italic &&
               pixel_size == request.pixel_size;
    }
    found_face face() const {
        return found_face{engine_string(file),
                          index,
                          engine_string(face_family),
                          engine_string(style),
                          named,
                          bold,
                          slanted};
    }
};

// The lookups of the process, the least recently used one replaced when it is full: a job
// asks for a few faces many times.
class face_memory {
  public:
    static constexpr std::size_t capacity = 64;

    std::optional<found_face> find(std::string_view family, const font_request& request) {
        const std::lock_guard lock(mutex_);
        for (remembered_face& entry : entries_) {
            if (entry.answers(family, request)) {
                entry.used = ++clock_;
                return entry.face();
            }
        }
        return std::nullopt;
    }

    void remember(std::string_view family, const font_request& request, const found_face& face) {
        remembered_face entry{std::string(family),
                              request.weight,
                              request.italic,
                              request.pixel_size,
                              std::string(face.file),
                              face.index,
                              std::string(face.family),
                              std::string(face.style),
                              face.named,
                              face.bold,
                              face.slanted};
        const std::lock_guard lock(mutex_);
        entry.used = ++clock_;
        if (entries_.size() < capacity) {
            entries_.push_back(std::move(entry));
            return;
        }
        *std::min_element(entries_.begin(), entries_.end(),
                          [](const remembered_face& a, const remembered_face& b) {
                              return a.used < b.used;
                          }) = std::move(entry);
    }

  private:
    std::mutex mutex_;
    std::vector<remembered_face> entries_;
    std::uint64_t clock_ = 0;
};

face_memory& remembered_faces() {
    static face_memory memory;
    return memory;
}

} // namespace

std::optional<found_face> find_face(std::string_view family, const font_request& request) {
    if (std::optional<found_face> known = remembered_faces().find(family, request)) {
        return known;
    }
    const pattern_ptr match = best_match(family, request);
    // Nothing is remembered when fontconfig answered nothing: that may be memory running out.
    if (!match) {
        return std::nullopt;
    }
    found_face face = face_of(match.get(), family);
    remembered_faces().remember(family, request, face);
    return face;
}

std::optional<found_face> find_covering_face(std::string_view family, const font_request& request,
                                             char32_t code_point) {
    const pattern_ptr match = covering_match(family, request, code_point);
    if (!match) {
        return std::nullopt;
    }
    return face_of(match.get(), family);
}

} // namespace kt739::engine
