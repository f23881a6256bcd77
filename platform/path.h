#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane::platform {

// Paths stay native from the drop to the system call, so that every name the
// file system holds (also one that is not valid UTF-8) round-trips exactly.
using Path = std::filesystem::path;
// A path's or a name's native text: bytes on POSIX, UTF-16 on Windows.
using PathString = Path::string_type;
using NameView = std::basic_string_view<Path::value_type>;

// The path as UTF-8 text for the user's eyes only; bytes that are not valid
// in the system's encoding become U+FFFD. Never turn this back into a path.
std::string displayText(const Path& path);
std::string displayText(NameView text);
inline std::string displayText(const PathString& text) {
    return displayText(NameView(text));
}

// True iff the file system treats both paths as the same name: byte-exact on
// POSIX, case-insensitive on Windows.
bool samePath(const Path& a, const Path& b);
bool sameText(NameView a, NameView b);

// A hash consistent with samePath().
std::size_t pathHash(const Path& path);

// A 64-bit hash of a path's text under the same rule as samePath(), built in
// pieces: identityHashAppend(identityHashAppend(kIdentityHashSeed, "/a"), "/b")
// equals the hash of "/a/b", so a folder's hash is where its entries' start.
inline constexpr std::uint64_t kIdentityHashSeed = 0xcbf29ce484222325ull;  // FNV-1a
std::uint64_t identityHashAppend(std::uint64_t state, NameView text);

struct PathHash {
    std::size_t operator()(const Path& p) const { return pathHash(p); }
};
struct PathEqual {
    bool operator()(const Path& a, const Path& b) const { return samePath(a, b); }
};

// The folder a path lies in and its last name, as dropped or given: "/a/b/c"
// gives "/a/b" and "c" (trailing separators ignored). Nullopt for a path that
// has no folder above it: a root ("/", "C:\", a share "\\server\share") or a
// bare name.
std::optional<std::pair<PathString, PathString>> splitLastName(const Path& path);

// `folder` with `name` appended, with one separator between them.
PathString joinName(NameView folder, NameView name);

// The native path a file URI names, from its percent-decoded path (which
// begins with "/") and, where the URI names another machine, its decoded
// host; nullopt where it names nothing this system can open by name. On
// POSIX only this machine's names can be opened, and the path's bytes are the
// name as they stand. On Windows the path is UTF-8 ("/C:/x" names C:\x), and
// another machine's names are its shares: file://server/share/x is
// \\server\share\x.
std::optional<Path> pathFromFileUri(std::string_view path, std::optional<std::string_view> otherHost);

}  // namespace tolvane::platform
