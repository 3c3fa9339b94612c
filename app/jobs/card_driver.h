// The KT739 driver as PAPPL sees it: its name, what it supports and its raster callbacks.
#pragma once

#include <pappl/pappl.h>

namespace kt739::app {

inline constexpr const char* driver_name = "kt739";
inline constexpr const char* driver_description = "KT739 card printer";
// The ID-1 card, 53.98 x 85.6 mm, by its PWG self-describing name.
inline constexpr const char* card_media = "om_id-1-card_53.98x85.6mm";
inline constexpr int card_width = 5398;  // hundredths of a millimetre
inline constexpr int card_length = 8560; // hundredths of a millimetre
inline constexpr int native_dpi = 305;
// What most clients and CUPS' filters send; scaled onto the card by the driver's stretch.
inline constexpr int common_dpi = 300;

// The table papplMainloop offers.
extern pappl_pr_driver_t drivers[1];

// PAPPL's driver callback; `data` is the application's app_context.
bool driver_callback(pappl_system_t* system, const char* driver_name, const char* device_uri,
                     const char* device_id, pappl_pr_driver_data_t* driver_data,
                     ipp_t** driver_attrs, void* data);

// The raster callbacks: every page drawn through the front into the driver.
bool start_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                unsigned page);
bool write_line(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                const unsigned char* line);
bool end_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool end_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

} // namespace kt739::app
