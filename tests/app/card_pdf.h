// A one-page PDF of the card, for the tests and benchmarks that print through CUPS' filters.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/card_driver.h"

namespace kt739::app::test {

inline constexpr int pdf_card_width = 648, pdf_card_height = 1027;

// A rectangle in page pixels of the portrait card as designed (648 x 1027).
struct pdf_box {
    long left, top, right, bottom;
};

// The card in points, as a PDF's page gives it.
inline constexpr double card_width_pt = card_width * 72.0 / 2540.0;
inline constexpr double card_length_pt = card_length * 72.0 / 2540.0;

// A one-page PDF of the card: white, the box black, drawn where the page picture has it.
inline void write_card_pdf(const std::filesystem::path& path, const pdf_box& b) {
    const double scale = card_width_pt / pdf_card_width;
    std::ostringstream content;
    content << "0 g " << b.left * scale << ' ' << (pdf_card_height - b.bottom) * scale << ' '
            << (b.right - b.left) * scale << ' ' << (b.bottom - b.top) * scale << " re f\n";
    std::ostringstream page;
    page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << card_width_pt << ' ' << card_length_pt
         << "] /Contents 4 0 R /Resources << >> >>";
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page.str(),
                                   "<< /Length " + std::to_string(content.str().size()) +
                                       " >>\nstream\n" + content.str() + "endstream"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof(line), "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << pdf;
}

} // namespace kt739::app::test
