#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/attributes.h"

namespace tolvane::platform {

// The work list's columns in header order; a column is also a sort key.
enum class Column : int { Type = 0, Name, ReadOnly, Archive, System, Hidden, DateTime };
inline constexpr int kColumnCount = 7;

// How the rows compare when the list is sorted by a column.
enum class SortBy : std::uint8_t {
    Kind,      // "Datei" before "Ordner", as the type words compare
    FullPath,  // the full path as text, case-free
    Flag,      // an empty attribute column before its letter
    Time,      // chronological, not by the characters of the date text; rows without a date first
};

enum class Alignment : std::uint8_t { Left, Centre };

// What a column is: its header, layout and sort, and for the four attribute
// columns the flag they show. An attribute column shows its header letter
// where the flag is set and nothing where it is not.
struct ColumnInfo {
    const char* header;  // UTF-8, exactly as shown
    Alignment alignment;
    int widthTwips;
    SortBy sortBy;
    AttributeWord attribute;  // 0 for the columns that show no attribute
};

// Every column in header order: the one place that says what the list shows.
inline constexpr std::array<ColumnInfo, kColumnCount> kColumns = {{
    {"Typ", Alignment::Left, 800, SortBy::Kind, 0},
    {"Name", Alignment::Left, 5000, SortBy::FullPath, 0},
    {"R", Alignment::Centre, 300, SortBy::Flag, attr::kReadOnly},
    {"A", Alignment::Centre, 300, SortBy::Flag, attr::kArchive},
    {"S", Alignment::Centre, 300, SortBy::Flag, attr::kSystem},
    {"H", Alignment::Centre, 300, SortBy::Flag, attr::kHidden},
    {"Datum/Zeit", Alignment::Left, 1900, SortBy::Time, 0},
}};

constexpr const ColumnInfo& columnInfo(Column column) {
    return kColumns[static_cast<std::size_t>(column)];
}

// The four attributes the program shows and changes, in the order of their
// columns; the check boxes and every per-attribute array follow it.
enum class Attribute : std::uint8_t { ReadOnly = 0, Archive, System, Hidden };
inline constexpr std::size_t kAttributeCount = 4;

// All four, in their order, for walking them.
inline constexpr std::array<Attribute, kAttributeCount> kAttributes = [] {
    std::array<Attribute, kAttributeCount> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<Attribute>(i);
    return all;
}();

// The position of `attribute` in every per-attribute array.
constexpr std::size_t indexOf(Attribute attribute) {
    return static_cast<std::size_t>(attribute);
}

constexpr Column columnOf(Attribute attribute) {
    return static_cast<Column>(static_cast<int>(Column::ReadOnly) + static_cast<int>(attribute));
}

// The flag of `attribute` in the attribute word.
constexpr AttributeWord attributeBit(Attribute attribute) {
    return columnInfo(columnOf(attribute)).attribute;
}

}  // namespace tolvane::platform
