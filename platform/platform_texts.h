#pragma once

#include <string>

// The German texts of the platform layer, exactly as the user sees them
// (UTF-8): the list's type words, the status bar's first text, the reasons
// every file system backend gives for a failure, and what the channel
// between a later start and the open window reports. The column headers are
// in the column table.
namespace tolvane::platform::texts {

// The type column's words.
inline constexpr const char* kFile = "Datei";
inline constexpr const char* kFolder = "Ordner";

// Status panel 1 before the first refresh.
inline constexpr const char* kNoEntries = "0 Dateien";

// Failure reasons, the same on every system for the same cause.
inline constexpr const char* kReasonUnknown = "Unbekannter Fehler";
inline constexpr const char* kReasonNotFound = "Datei oder Ordner nicht gefunden";
inline constexpr const char* kReasonAccessDenied = "Zugriff verweigert";
inline constexpr const char* kReasonWriteProtected = "Das Medium ist schreibgeschützt";
inline constexpr const char* kReasonNameTooLong = "Der Name oder Pfad ist zu lang";
inline constexpr const char* kReasonInputOutput = "Ein-/Ausgabefehler beim Zugriff auf das Medium";
inline constexpr const char* kReasonNoSpace = "Auf dem Medium ist kein Platz mehr frei";
inline constexpr const char* kReasonInUse = "Die Datei oder der Ordner wird gerade benutzt";
inline constexpr const char* kReasonNotPossible = "Der Vorgang ist hier nicht möglich";
inline constexpr const char* kReasonCannotStore = "Das Dateisystem kann dieses Attribut nicht speichern";
inline constexpr const char* kReasonInvalidDate = "Ungültiges Datum oder ungültige Uhrzeit";
// A folder on the way, or the entry itself, is a link now.
inline constexpr const char* kReasonLinkOnTheWay = "Der Pfad enthält eine Verknüpfung";
// The entry or a folder on the way is no longer the one that was listed.
inline constexpr const char* kReasonReplaced = "Der Eintrag wurde inzwischen ersetzt oder entfernt";

// The channel between a later start and the open window. `folder` is the
// folder's name as shown, without quotes.
inline std::string folderCannotBeMade(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" lässt sich nicht anlegen.";
}
inline std::string folderMissingOrLink(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" fehlt oder ist ein Verweis.";
}
inline std::string folderCannotBeChecked(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" lässt sich nicht prüfen.";
}
inline std::string folderOfAnotherUser(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" gehört einem anderen Benutzer.";
}
inline std::string folderOpenToOthers(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" ist für andere Benutzer offen.";
}
inline std::string folderMissing(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" fehlt.";
}
inline std::string folderUnprotected(const std::string& folder) {
    return "Der Ordner \"" + folder + "\" ist nicht geschützt.";
}
// Followed by the toolkit's own description.
inline constexpr const char* kNoConnection = "Keine Verbindung zum offenen Fenster: ";
inline constexpr const char* kPathsRefused = "Das offene Fenster nimmt die Pfade nicht an: ";
inline constexpr const char* kCannotListen = "Das Fenster kann keine Pfade späterer Aufrufe annehmen: ";
inline constexpr const char* kAnotherWindowListens = "Ein anderes Fenster nimmt sie schon an.";
inline constexpr const char* kTooManyPaths = "Zu viele oder zu lange Pfade für das offene Fenster.";
inline constexpr const char* kNoAnswer = "Das offene Fenster antwortet nicht.";
inline constexpr const char* kUnclearAnswer = "Das offene Fenster antwortet nicht verständlich.";
inline constexpr const char* kNoMorePaths = "Das offene Fenster nimmt gerade keine weiteren Pfade an.";
inline constexpr const char* kWindowOfAnotherUser = "Das offene Fenster gehört einem anderen Benutzer.";
inline constexpr const char* kCannotProtect = "Die Verbindung des Fensters lässt sich nicht schützen.";

}  // namespace tolvane::platform::texts
