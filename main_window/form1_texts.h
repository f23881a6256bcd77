#pragma once

#include <array>
#include <cstddef>
#include <string>

#include <QString>

#include "platform/columns.h"
#include "platform/user_interface.h"

// Every text the main window shows, exactly as the user sees it (UTF-8), with
// the commands its buttons run and the hints the hint switch writes; and what
// a start says on the command line before and beside the window.
namespace tolvane::main_window {

// The command buttons by the indexes the window's design gives them; it has
// no buttons 6 and 7.
enum class Btn : int {
    ClearList = 0,
    SelectAll = 1,
    SelectNone = 2,
    Invert = 3,
    RemoveSelected = 4,
    Info = 5,
    Start = 8,
    End = 9,
    Help = 10,
};

}  // namespace tolvane::main_window

namespace tolvane::main_window::texts {

// One command of a button: its caption with the access key marked by "&",
// its switchable hint, and whether it waits for a running intake (it
// reorders, removes or changes entries: it is ignored until the intake ends).
struct Command {
    Btn btn;
    const char* caption;
    const char* hint;
    bool waitsForIntake;
};

inline constexpr std::array<Command, 9> kCommands = {{
    {Btn::ClearList, "Liste l&öschen", "Löscht alle Dateinamen aus der obenstehenden Liste", true},
    {Btn::SelectAll, "Alle aus&wählen", "Markiert alle Dateien in der Liste als ausgewählt", true},
    {Btn::SelectNone, "&Keine Auswahl", "Löscht alle Dateimarkierungen", true},
    {Btn::Invert, "Ausw. &umkehren", "Kehrt die aktuelle Dateiauswahl um", true},
    {Btn::RemoveSelected, "Aus&gew. löschen", "Löscht alle markierten Dateinamen aus der obenstehenden Liste",
     true},
    {Btn::Info, "&Info", "Gibt Zusatzinfos über das Programm", false},
    {Btn::Start, "&Start", "Startet die Bearbeitung aller markierten Dateien in der Liste", true},
    {Btn::End, "&Ende", "Beendet das Programm", false},
    {Btn::Help, "H&ilfe", "Startet die Onlinehilfe", false},
}};

// The position of `btn` in kCommands; kCommands.size() for a value that
// names no button.
constexpr std::size_t commandSlot(Btn btn) {
    std::size_t slot = 0;
    while (slot < kCommands.size() && kCommands[slot].btn != btn)
        ++slot;
    return slot;
}

// The command of `btn`; nullptr for a value that names no button.
constexpr const Command* findCommand(Btn btn) {
    const std::size_t slot = commandSlot(btn);
    return slot < kCommands.size() ? &kCommands[slot] : nullptr;
}

// The attribute boxes' captions, by platform::Attribute.
inline constexpr std::array<const char*, platform::kAttributeCount> kAttribChk = {
    "&R - schreibgeschützt", "&A - zu archivieren", "&S - systembezogen", "&H - versteckt"};

// The accessible names of the date and time fields, by DateTimeIndex.
inline constexpr std::array<const char*, platform::kDateTimeFieldCount> kDateTimeNames = {
    "Stunde", "Minute", "Sekunde", "Tag", "Monat", "Jahr"};

inline constexpr const char* kCaption = "Tolvane";
inline constexpr const char* kFrame1 = "Bearbeitungsliste";
inline constexpr const char* kFrame2 = "Steuerung";
inline constexpr const char* kTouchChk = "Datum und Zeit ändern";
inline constexpr const char* kToolTipCheck = "Automatische Hinweis&texte";
inline constexpr const char* kLabelDate = "Datum:";
inline constexpr const char* kLabelTime = "Zeit:";

// The hint switch's own hint, there whatever the switch says.
inline constexpr const char* kToolTipCheckHint = "Schaltet die automatischen Hinweise ein oder aus";

// The switchable hints besides the commands' own: written in full when the
// switch is ticked, cleared in full when it is cleared.
inline constexpr const char* kAttribChkHint =
    "Setzen bzw. entfernen Sie ein Häkchen, um das betreffende Attribut bei den ausgewählten Dateien zu "
    "setzen bzw. zu löschen";
inline constexpr const char* kListeHint = "Ziehen Sie die Namen der zu bearbeitenden Dateien in diese Liste";
inline constexpr const char* kBarHint = "Zeigt den aktuellen Verarbeitungsstand an";
inline constexpr const char* kStatisticsPanelHint = "Kleine Statistik über die Dateien in der Liste";
inline constexpr const char* kHintsPanelHint = "Programmstatus und Hinweise für den Anwender";
inline constexpr const char* kTouchChkHint =
    "Markieren Sie diesen Punkt, wenn Sie den Zeitpunkt des letzten Zugriffs ändern wollen";
// By DateTimeIndex.
inline constexpr std::array<const char*, platform::kDateTimeFieldCount> kDateTimeHints = {
    "Feld für die Stunde des letzten Zugriffs",  "Feld für die Minute des letzten Zugriffs",
    "Feld für die Sekunde des letzten Zugriffs", "Feld für den Tag des letzten Zugriffs",
    "Feld für den Monat des letzten Zugriffs",   "Feld für das Jahr des letzten Zugriffs"};

// The list's context menu and the dialogs it opens.
inline constexpr const char* kAddFiles = "Dateien hinzufügen …";
inline constexpr const char* kAddFolder = "Ordner hinzufügen …";
inline constexpr const char* kUndoLastRun = "Letzte Ausführung rückgängig machen";
// A submenu of the list's menu: what a click on a column header does, for the keyboard.
inline constexpr const char* kSortBy = "Sortieren nach";
inline constexpr const char* kAddFilesTitle = "Dateien hinzufügen";
inline constexpr const char* kAddFolderTitle = "Ordner hinzufügen";

// Accessible names of controls without a caption.
inline constexpr const char* kBarName = "Fortschritt";
inline constexpr const char* kImage1Name = "Orbisto";
inline constexpr const char* kStatusName = "Status";

// The command line and later starts. Each line of output begins with the
// program's name; a line break is "\n".
inline constexpr const char* kCommandLineHelp =
    "Aufruf: tolvane [Optionen] [PFAD …]\n"
    "Problemlos Datei-Attribute und -Datum einstellen\n"
    "\n"
    "Die genannten Dateien und Ordner kommen in die Bearbeitungsliste, als wären\n"
    "sie zusammen in die Liste gezogen worden. Ist Tolvane schon offen, übernimmt\n"
    "das offene Fenster die Pfade.\n"
    "\n"
    "Optionen:\n"
    "  -h, --help     Zeigt diese Hilfe an.\n"
    "  -v, --version  Zeigt die Versionsnummer an.\n"
    "  --             Alles danach ist ein Pfad, auch wenn es mit \"-\" beginnt.\n"
    "\n"
    "Argumente:\n"
    "  PFAD           Eine Datei oder ein Ordner; relative Pfade gelten ab dem\n"
    "                 aktuellen Ordner.\n";
inline constexpr const char* kProgramPrefix = "tolvane: ";
// Ends a complaint about the command line.
inline constexpr const char* kMoreHelp = "\nMehr dazu: tolvane --help\n";
inline constexpr const char* kEmptyPath = "Ein leerer Pfad nennt keine Datei.";
inline constexpr const char* kUnreadableWorkingFolder = "Der aktuelle Ordner ist nicht lesbar.";
// After a reason why later starts cannot reach this window, or this start the open one.
inline constexpr const char* kOwnWindow = " Dieser Start öffnet ein eigenes Fenster.";
inline constexpr const char* kLaterOwnWindows = " Weitere Starts öffnen eigene Fenster.";
inline std::string lockHeld(const std::string& lockFile) {
    return "Ein anderer Start von Tolvane hält die Sperre " + lockFile +
           "; dieser Start fragt das offene Fenster ohne sie.";
}

inline QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Accessible names leave out the accelerator mark.
inline QString withoutAccelerator(const char* caption) {
    return text(caption).remove(QLatin1Char('&'));
}

}  // namespace tolvane::main_window::texts
