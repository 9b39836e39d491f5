#pragma once

// Readable names for the cases of parameterised tests.

#include <gtest/gtest.h>

#include <string>

// A test name from any text: ASCII letters and digits kept, every other run of characters one underscore;
// fallback when nothing is left.
inline std::string testName(const std::string& text, const std::string& fallback = "empty")
{
    std::string name;
    bool gap = false;
    for (unsigned char c : text) {
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!kept) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += char(c);
    }
    return name.empty() ? fallback : name;
}

// Names each case by its member `name`.
struct NamedCase {
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return testName(info.param.name);
    }
};
