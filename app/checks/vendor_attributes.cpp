// The vendor job attributes against their -supported ranges and keywords.
#include "checks/vendor_attributes.h"

namespace kt739::app {

// Finds the attribute's -supported counterpart and lets its type choose the check: a range asks
// for one integer, anything else for one keyword or name from a list. A wrong count or syntax is
// reported as malformed, a well-formed value that is not offered as unsupported.
std::optional<vendor_problem> check_vendor_attribute(ipp_attribute_t* attr, ipp_t* driver_attrs) {
    const std::string name = ippGetName(attr);
    ipp_attribute_t* supported =
        ippFindAttribute(driver_attrs, (name + "-supported").c_str(), IPP_TAG_ZERO);
    if (supported == nullptr) {
        return std::nullopt;
    }
    const ipp_tag_t tag = ippGetValueTag(attr);
    if (ippGetValueTag(supported) == IPP_TAG_RANGE) {
        // Tested before the value is read, so that ippGetInteger below reads a real integer.
        if (ippGetCount(attr) != 1 || tag != IPP_TAG_INTEGER) {
            return vendor_problem{vendor_fault::malformed, name + " takes one integer"};
        }
        int upper = 0;
        const int lower = ippGetRange(supported, 0, &upper);
        const int value = ippGetInteger(attr, 0);
        // Both bounds are allowed: for a range of 0 to 100, 100 passes and 101 is refused.
        if (value < lower || value > upper) {
            return vendor_problem{vendor_fault::unsupported,
                                  name + " " + std::to_string(value) + " is outside " +
                                      std::to_string(lower) + " to " + std::to_string(upper)};
        }
        return std::nullopt;
    }
    if (ippGetCount(attr) != 1 || (tag != IPP_TAG_KEYWORD && tag != IPP_TAG_NAME)) {
        return vendor_problem{vendor_fault::malformed, name + " takes one keyword"};
    }
    const char* value = ippGetString(attr, 0, nullptr);
    if (ippContainsString(supported, value)) {
        return std::nullopt;
    }
    // Joins the supported keywords with commas for the message.
    std::string known;
    for (int i = 0; i < ippGetCount(supported); ++i) {
        known += std::string(i == 0 ? "" : ", ") + ippGetString(supported, i, nullptr);
    }
    return vendor_problem{vendor_fault::unsupported,
                          name + " " + value + " is not one of " + known};
}

} // namespace kt739::app
