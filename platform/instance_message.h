#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace tolvane::platform {

// The one message a second start sends to the running window: the paths it
// was given, in order, each exactly as the system spells it (bytes on POSIX,
// UTF-16 code units on Windows). Nothing else can be said with it.
//
// Layout, all numbers little-endian: the 8-byte magic "TOLVPTH1", the total
// length of the message (u32), the number of paths (u32), then for each path
// its length in bytes (u32) and its code units.
namespace instance_message {

inline constexpr std::string_view kMagic = "TOLVPTH1";
inline constexpr std::size_t kHeaderSize = 16;  // magic, total length, count
// Bounds a peer cannot talk us out of: a command line never comes near them.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxPaths = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPathBytes = 65536;

// The message for `paths`; nullopt when they break a bound or a path is not
// one decode() would accept.
std::optional<std::string> encode(const std::vector<Path>& paths);

// The total length a message announces in its first kHeaderSize bytes, so that
// a reader knows how much to wait for; nullopt when the header is not ours or
// announces more than kMaxMessageBytes.
std::optional<std::size_t> announcedLength(std::string_view header);

// The paths of a complete message; nullopt unless `message` is exactly one
// well-formed message: right magic and length, every path absolute, non-empty,
// within the bounds and free of NUL characters.
std::optional<std::vector<Path>> decode(std::string_view message);

}  // namespace instance_message
}  // namespace tolvane::platform
