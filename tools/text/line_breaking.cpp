// Greedy line breaking: each line as full as the width lets it be.
#include "text/line_breaking.h"

namespace kt739::tools {
namespace {

// The line [first, last) with its trailing spaces left out.
line_span trimmed(std::span<const text_cluster> clusters, std::size_t first, std::size_t last,
                  bool broken_word) {
    while (last > first && clusters[last - 1].space) {
        --last;
    }
    line_span line{first, last, 0, broken_word};
    for (std::size_t i = first; i < last; ++i) {
        line.width += clusters[i].advance;
    }
    return line;
}

} // namespace

std::vector<line_span> break_lines(std::span<const text_cluster> clusters,
                                   std::optional<double> width) {
    const std::size_t n = clusters.size();
    if (!width) {
        return {trimmed(clusters, 0, n, false)};
    }
    std::vector<line_span> lines;
    std::size_t start = 0;
    while (true) {
        double used = 0;
        // The end of the last word on this line that a break may follow.
        std::size_t word_end = start;
        bool broke = false;
        std::size_t i = start;
        for (; i < n; ++i) {
            const text_cluster& c = clusters[i];
            if (c.space) {
                if (i > start && !clusters[i - 1].space) {
                    word_end = i;
                }
            } else if (i > start && used + c.advance > *width) {
                broke = true;
                break;
            }
            used += c.advance;
        }
        if (!broke) {
            lines.push_back(trimmed(clusters, start, n, false));
            return lines;
        }
        if (word_end > start) {
            lines.push_back(trimmed(clusters, start, word_end, false));
            start = word_end;
        } else {
            lines.push_back(trimmed(clusters, start, i, true));
            start = i;
        }
        while (start < n && clusters[start].space) {
            ++start;
        }
        if (start == n) {
            return lines;
        }
    }
}

} // namespace kt739::tools
