#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/attributes.h"

namespace tolvane::platform::posix {

// What a user.DOSATTRIB value says: the attribute word as stored (folders
// carry kDirectory there) and, where the form holds one, the creation time
// (NTTIME: 100 ns steps since 1601).
struct DosAttrib {
    AttributeWord attributes = 0;
    std::optional<std::uint64_t> createTime;

    friend bool operator==(const DosAttrib&, const DosAttrib&) = default;
};

// Reads every form the value is found in on disk: a bare hex text ("0x6",
// with or without a closing NUL) and the NDR blobs of versions 1, 3, 4 and 5.
// Returns nullopt for anything else (garbage, a truncated blob, an unknown
// version, version and level differing); never reads past `value`.
std::optional<DosAttrib> parseDosAttrib(std::string_view value);

// What writing new flags does to a stored user.DOSATTRIB value.
struct DosAttribEdit {
    enum class Kind { Unchanged, Write, Remove, Unreadable };
    Kind kind = Kind::Unchanged;
    std::string value;  // the new bytes, for Write
};

// `stored`: the value as read, nullopt when the entry has none. `flags`: the
// new read-only, hidden, system and archive bits (other bits ignored).
// `folder`: the entry is a folder (a fresh value carries the folder bit).
DosAttribEdit editDosAttrib(std::optional<std::string_view> stored, AttributeWord flags, bool folder);

// The version 3 blob with the hex text filled in, the one form every reader
// understands. The create time is kept when given.
std::string encodeDosAttribV3(const DosAttrib& info);

}  // namespace tolvane::platform::posix
