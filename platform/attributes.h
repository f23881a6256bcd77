#pragma once

#include <cstdint>

namespace tolvane::platform {

// The DOS/Win32 attribute flags of a path. Held in 32 bits so that no flag the
// file system reports is lost when a word is written back.
using AttributeWord = std::uint32_t;

namespace attr {
inline constexpr AttributeWord kReadOnly = 0x1;
inline constexpr AttributeWord kHidden = 0x2;
inline constexpr AttributeWord kSystem = 0x4;
inline constexpr AttributeWord kDirectory = 0x10;
inline constexpr AttributeWord kArchive = 0x20;
inline constexpr AttributeWord kNormal = 0x80;
inline constexpr AttributeWord kReparsePoint = 0x400;
inline constexpr AttributeWord kCompressed = 0x800;

// The four flags the program shows and changes.
inline constexpr AttributeWord kChangeable = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace attr

}  // namespace tolvane::platform
