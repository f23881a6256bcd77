#pragma once

#include <cstddef>
#include <string>

// The German texts of the work list's intake and refresh, exactly as the user
// sees them (UTF-8; a line break is "\n").
namespace tolvane::worklist::texts {

inline constexpr const char* kEmptyListHint =
    "Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ...";
inline constexpr const char* kNoFileNames = "Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen.";
// Followed by the path of the entry being added.
inline constexpr const char* kFilling = "Die Liste wird aufgefüllt: ";
inline constexpr const char* kIntakeDone = "Eintragung beendet";

// A dropped name with a question mark, which the intake leaves out.
inline std::string invalidName(const std::string& name) {
    return "Der Verzeichnisname '" + name + "'\n" +
           "enthält ungültige Zeichen und wird daher nicht berücksichtigt.";
}

// Status panel 1: "n Datei(en), davon s ausgewählt".
inline std::string statisticsText(std::size_t entries, std::size_t selected) {
    return std::to_string(entries) + (entries == 1 ? " Datei" : " Dateien") + ", davon " +
           std::to_string(selected) + " ausgewählt";
}

// The head of the closing message of an intake that left `count` entries out.
inline std::string leftOutHead(std::size_t count) {
    return count == 1 ? "1 Eintrag konnte nicht in die Liste aufgenommen werden:"
                      : std::to_string(count) + " Einträge konnten nicht in die Liste aufgenommen werden:";
}
// One left-out entry: its path, then its reason and code indented.
inline std::string leftOutEntry(const std::string& path, const std::string& reason, int code) {
    return path + "\n    " + reason + " (Code " + std::to_string(code) + ")";
}
// The end of that message when more were left out than it names.
inline std::string leftOutMore(std::size_t more) {
    return "… und " + std::to_string(more) + " weitere.";
}

}  // namespace tolvane::worklist::texts
