// The vendor job attributes checked against what the driver says it supports, as PAPPL checks
// its own job attributes.
#pragma once

#include <pappl/pappl.h>

#include <optional>
#include <string>

namespace kt739::app {

enum class vendor_fault {
    malformed,   // not one value of the syntax its -supported attribute has
    unsupported, // outside the -supported range or keywords
};

struct vendor_problem {
    vendor_fault fault;
    std::string why; // names the attribute, its value and what is supported
};

// The attribute checked against its -supported attribute among the driver's attributes: a range
// takes one integer within it, keywords one of them. Nothing when the value is supported or the
// driver has no -supported attribute for it.
std::optional<vendor_problem> check_vendor_attribute(ipp_attribute_t* attr, ipp_t* driver_attrs);

} // namespace kt739::app
