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
// with or without a closing NUL; leading zeros allowed, the number must fit
// 32 bits) and the NDR blobs of versions 1, 3, 4 and 5, also with bytes after
// their fields. Returns nullopt for anything else (garbage, a truncated blob,
// an unknown version, version and level differing, a value longer than the
// 256 bytes Samba reads); never reads past `value`. Exactly the values for
// which editDosAttrib answers Unreadable.
std::optional<DosAttrib> parseDosAttrib(std::string_view value);

// The version 3 blob with the hex text filled in, the one form every reader
// understands. The create time is kept when given.
std::string encodeDosAttribV3(const DosAttrib& info);

// What writing new flags does to a stored user.DOSATTRIB value.
struct DosAttribEdit {
    enum class Kind { Unchanged, Write, Remove, Unreadable };
    Kind kind = Kind::Unchanged;
    std::string value;  // the new bytes, for Write

    friend bool operator==(const DosAttribEdit&, const DosAttribEdit&) = default;
};

// `stored`: the value as read, nullopt when the entry has none. `flags`: the
// new read-only, hidden, system and archive bits (other bits ignored).
// `folder`: the entry is a folder (a fresh value carries the folder bit 0x10,
// as Samba writes it).
//
// Changes those four bits and nothing else the value holds. Absent values,
// hex texts, v1 and v3 blobs and v5 blobs that hold only the attributes and
// the create time become a v3 blob carrying every field and valid flag they
// had; other blobs (v4, unknown valid flags, bytes after the fields) keep
// their version and every byte but the attribute word, its valid flag and
// the hex text. Unchanged when the four bits are already as stored; Remove
// when no flag is left and the value holds nothing else; Unreadable (and no
// bytes) when the stored value cannot be read, which must never be replaced.
DosAttribEdit editDosAttrib(std::optional<std::string_view> stored, AttributeWord flags, bool folder);

}  // namespace tolvane::platform::posix
