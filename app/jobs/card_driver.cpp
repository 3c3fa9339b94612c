// What the KT739 driver tells PAPPL it supports.
#include "jobs/card_driver.h"

#include <cstring>
#include <string>
#include <vector>

#include "jobs/job_settings.h"

namespace kt739::app {

pappl_pr_driver_t drivers[1] = {{driver_name, driver_description, nullptr, nullptr}};

namespace {

void copy_text(char* to, std::size_t size, const char* from) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

pappl_media_col_t card_media_col() {
    pappl_media_col_t media{};
    media.size_width = card_width;
    media.size_length = card_length;
    copy_text(media.size_name, sizeof(media.size_name), card_media);
    copy_text(media.source, sizeof(media.source), "main");
    copy_text(media.type, sizeof(media.type), "cardstock");
    return media;
}

// What an IPP Everywhere printer names and PAPPL leaves out: the driver takes colours as they
// come (no rendering intent but the printer's own), prints one side, and offers no
// preferred-attributes answer.
void add_everywhere_attributes(ipp_t* attrs) {
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported",
                 nullptr, "auto");
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr,
                 "auto");
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-sheet-back", nullptr,
                 "normal");
    ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
}

// The vendor attributes' supported and default values, and the IPP Everywhere ones.
ipp_t* driver_attributes() {
    ipp_t* attrs = ippNew();
    add_everywhere_attributes(attrs);
    std::vector<const char*> names;
    for (const halftone_method& method : halftone_methods) {
        names.push_back(method.name.data());
    }
    const std::string method = std::string(halftone_method_attribute);
    ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (method + "-supported").c_str(),
                  int(names.size()), nullptr, names.data());
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, (method + "-default").c_str(), nullptr,
                 "auto");
    for (const char* offset : {offset_first_attribute, offset_second_attribute}) {
        const std::string name = offset;
        ippAddRange(attrs, IPP_TAG_PRINTER, (name + "-supported").c_str(), -offset_limit,
                    offset_limit);
        ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, (name + "-default").c_str(), 0);
    }
    const std::string rotation = landscape_rotation_attribute;
    ippAddRange(attrs, IPP_TAG_PRINTER, (rotation + "-supported").c_str(), 0, 1);
    ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, (rotation + "-default").c_str(), 0);
    return attrs;
}

} // namespace

bool driver_callback(pappl_system_t*, const char* name, const char*, const char*,
                     pappl_pr_driver_data_t* data, ipp_t** attrs, void* context) {
    if (name == nullptr || std::strcmp(name, driver_name) != 0) {
        return false;
    }
    data->extension = context;
    data->rstartjob_cb = start_job;
    data->rstartpage_cb = start_page;
    data->rwriteline_cb = write_line;
    data->rendpage_cb = end_page;
    data->rendjob_cb = end_job;
    // PAPPL compares a job's format with the driver's when no filter takes it, and has no
    // other answer for a format it cannot print: naming one it streams to the raster
    // callbacks anyway makes such a job abort rather than take the server down.
    data->format = "image/pwg-raster";
    copy_text(data->make_and_model, sizeof(data->make_and_model), driver_description);
    data->ppm = 2;
    data->ppm_color = 2;
    data->kind = PAPPL_KIND_PHOTO;
    data->orient_default = IPP_ORIENT_PORTRAIT;
    data->color_supported =
        PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
    data->color_default = PAPPL_COLOR_MODE_AUTO;
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    // Continuous tone in, so that the driver does the halftoning.
    data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8 | PAPPL_PWG_RASTER_TYPE_SRGB_8;
    data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
    data->duplex = PAPPL_DUPLEX_NONE;
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    // PAPPL takes print-quality draft to the first resolution and the others to the last.
    data->num_resolution = 2;
    data->x_resolution[0] = data->y_resolution[0] = common_dpi;
    data->x_resolution[1] = data->y_resolution[1] = native_dpi;
    data->x_default = data->y_default = native_dpi;
    data->borderless = true;
    data->left_right = 0;
    data->bottom_top = 0;
    data->num_media = 1;
    data->media[0] = card_media;
    data->media_default = card_media_col();
    data->num_source = 1;
    data->source[0] = "main";
    data->media_ready[0] = card_media_col();
    data->num_type = 1;
    data->type[0] = "cardstock";
    data->darkness_supported = 100;
    data->darkness_default = 0;
    data->darkness_configured = 50;
    data->num_vendor = 4;
    data->vendor[0] = halftone_method_attribute;
    data->vendor[1] = offset_first_attribute;
    data->vendor[2] = offset_second_attribute;
    data->vendor[3] = landscape_rotation_attribute;
    *attrs = driver_attributes();
    return true;
}

} // namespace kt739::app
