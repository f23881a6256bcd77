#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tolvane::platform {

// Paths stay native from the drop to the system call, so that every name the
// file system holds (also one that is not valid UTF-8) round-trips exactly.
using Path = std::filesystem::path;

// The path as UTF-8 text for the user's eyes only; bytes that are not valid
// in the system's encoding become U+FFFD. Never turn this back into a path.
std::string displayText(const Path& path);

// True iff the file system treats both paths as the same name: byte-exact on
// POSIX, case-insensitive on Windows.
bool samePath(const Path& a, const Path& b);

// A hash consistent with samePath().
std::size_t pathHash(const Path& path);

struct PathHash {
    std::size_t operator()(const Path& p) const { return pathHash(p); }
};
struct PathEqual {
    bool operator()(const Path& a, const Path& b) const { return samePath(a, b); }
};

}  // namespace tolvane::platform
