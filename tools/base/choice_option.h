// A command-line option whose value is one of a few words, and the message for any other.
#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>

#include "base/text.h"

namespace kt739::tools {

// Takes one of the words, in any case, and hands the option the value it stands for; any other
// value is refused with the words it could be (CLI11 puts the option's name before it).
template <class Value> CLI::Validator choice_of(const std::map<std::string, Value>& choices) {
    std::string words;
    for (const auto& [word, value] : choices) {
        words += (words.empty() ? "" : ", ") + word;
    }
    return CLI::Validator(
        [choices, words](std::string& input) -> std::string {
            const std::string lower = lowercase(input);
            const auto found = choices.find(lower);
            if (found == choices.end()) {
                return quote(input) + " is not one of " + words;
            }
            input = std::to_string(static_cast<long long>(found->second));
            return {};
        },
        "");
}

} // namespace kt739::tools
