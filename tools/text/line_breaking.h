// Breaking a paragraph into lines at its spaces, from the measured advances of its clusters.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kt739::tools {

// One cluster of a shaped paragraph (the characters its glyphs stand for), in text order: where
// it starts in the paragraph's bytes, how far it advances, and whether it is a space a line may
// break at.
struct text_cluster {
    std::size_t start = 0;
    double advance = 0;
    bool space = false;
};

// A line: clusters [first, last) of the paragraph, trailing spaces left out, and their width.
// broken_word: the line ends inside a word that is wider than the whole line.
struct line_span {
    std::size_t first = 0;
    std::size_t last = 0;
    double width = 0;
    bool broken_word = false;
};

// The paragraph's lines. Without a width it is one line. With one, each line takes as many
// words as fit: a line breaks at the last space before the first cluster that would cross the
// width, and the spaces at the break belong to neither line (spaces never push a line over).
// A word wider than the width alone is broken between clusters, at least one a line. An empty
// paragraph is one empty line.
std::vector<line_span> break_lines(std::span<const text_cluster> clusters,
                                   std::optional<double> width);

} // namespace kt739::tools
