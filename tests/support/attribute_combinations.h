#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/attributes.h"

namespace tolvane::test {

// One of the 32 round-trip cases: a word of R, H, S, A on a file or a folder.
struct Combination {
    platform::AttributeWord word;
    bool folder;
};

// All 16 words of the four flags, on a file and on a folder.
inline std::vector<Combination> allCombinations() {
    namespace attr = platform::attr;
    std::vector<Combination> out;
    for (const bool folder : {false, true})
        for (platform::AttributeWord bits = 0; bits < 16; ++bits)
            out.push_back({((bits & 1) ? attr::kReadOnly : 0) | ((bits & 2) ? attr::kHidden : 0) |
                               ((bits & 4) ? attr::kSystem : 0) | ((bits & 8) ? attr::kArchive : 0),
                           folder});
    return out;
}

// A test name such as "file_0x21".
struct CombinationName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        char name[32];
        std::snprintf(name, sizeof name, "%s_0x%02x", info.param.folder ? "folder" : "file", info.param.word);
        return name;
    }
};

}  // namespace tolvane::test
