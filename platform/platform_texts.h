#pragma once

// The German texts of the platform layer, exactly as the user sees them
// (UTF-8): the list's type words, the status bar's first text, and the
// reasons every file system backend gives for a failure. The column headers
// are in the column table.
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

}  // namespace tolvane::platform::texts
