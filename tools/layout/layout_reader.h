// Reading card layouts (JSON) and turning images into cards.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

#include "layout/layout.h"

namespace kt739::tools {

// A layout file; input_error naming the file, and the card and element, for anything it cannot
// use. Image paths are taken relative to the file's folder.
layout read_layout_file(const std::filesystem::path& path);
layout parse_layout(std::string_view text, const std::string& name,
                    const std::filesystem::path& folder);
// The layout file's JSON, read and parsed but not yet checked as a layout.
nlohmann::json read_layout_json(const std::filesystem::path& path);
// A layout from its parsed JSON, checked as parse_layout does.
layout read_layout(const nlohmann::json& value, const std::string& name,
                   const std::filesystem::path& folder);

// One card showing the image fitted to the whole card.
card image_card(const std::filesystem::path& image);

// Gives every image of the cards that names no dithering method of its own this one.
void set_job_dither(std::span<card> cards, dither_method method);

} // namespace kt739::tools
