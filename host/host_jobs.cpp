// The table of built-in jobs.
#include "host_jobs.h"

namespace kt739::host {
namespace {

// Holds the built-in jobs as data and finds them by name. Listing and lookup share one
// function-local table, built on first use and kept until the program ends, so the spans and
// pointers handed out stay valid. A new job needs only an entry here, and its place in the table
// is its place in the listing.
constexpr DWORD one_bit = 0;
constexpr DWORD gray = 1;
constexpr DWORD colour = 3;

const std::vector<host_job>& job_table() {
    // Each entry gives name, summary, settings, pages and the banded flag by position, so the
    // order of the struct members matters. What is left out takes the member's default: {one_bit}
    // is portrait with one copy, while {colour, false, 0, 2} asks for two. The page
    // {draw_gradients, std::nullopt, 3} keeps the settings and sets the copy count to 3.
    static const std::vector<host_job> table = {
        {"mono-portrait", "the card, one-bit, portrait", {one_bit, false}, {{draw_card}}},
        {"mono-landscape", "the card, one-bit, landscape", {one_bit, true}, {{draw_card}}},
        {"gray-portrait", "the card, eight-bit gray, portrait", {gray, false}, {{draw_card}}},
        {"gray-landscape", "the card, eight-bit gray, landscape", {gray, true}, {{draw_card}}},
        {"colour-portrait", "the card, 24-bit colour, portrait", {colour, false}, {{draw_card}}},
        {"colour-landscape", "the card, 24-bit colour, landscape", {colour, true}, {{draw_card}}},
        {"mono-landscape-turned",
         "the card, one-bit, landscape turned the other way",
         {one_bit, true, 1},
         {{draw_card}}},
        {"gray-landscape-turned",
         "the card, eight-bit gray, landscape turned the other way",
         {gray, true, 1},
         {{draw_card}}},
        {"text",
         "faces, styles, sizes, boxes and lines of text, one-bit",
         {one_bit},
         {{draw_text}}},
        {"images",
         "copies, stretches, parallelograms, blends and transparency, colour",
         {colour},
         {{draw_images}}},
        {"paths",
         "fills, curves, strokes, caps, joins and paint, eight-bit gray",
         {gray},
         {{draw_paths}}},
        {"gradients", "rectangles both ways and triangles, colour", {colour}, {{draw_gradients}}},
        {"banded",
         "the card, eight-bit gray, in bands: no bitmap of the whole page can be had",
         {gray},
         {{draw_card}},
         true},
        {"two-pages", "the card then the text page, colour", {colour}, {{draw_card}, {draw_text}}},
        {"copies",
         "two copies from the settings, then three by SETCOPYCOUNT",
         {colour, false, 0, 2},
         {{draw_card}, {draw_gradients, std::nullopt, 3}}},
        {"reset-between-pages",
         "colour portrait, then a settings change to one-bit landscape",
         {colour},
         {{draw_card}, {draw_card, job_settings{one_bit, true}}}},
    };
    return table;
}

} // namespace

std::span<const host_job> jobs() {
    return job_table();
}

// The match is exact and case-sensitive; if two entries shared a name, the first would be found.
const host_job* find_job(std::string_view name) {
    for (const host_job& job : job_table()) {
        if (job.name == name) {
            return &job;
        }
    }
    return nullptr;
}

} // namespace kt739::host
