#pragma once

#include <array>

// The switchable hints of the main window: one table that the hint switch
// writes in full (switch ticked) or clears in full (switch cleared).
namespace tolvane::assist {

// The controls of the main window that carry a switchable hint.
enum class HintTarget { AttribChk, Liste, Btn, Bar, StatusPanel, DateTime, TouchChk };

// One switchable hint: the control (with its index inside its control array,
// or the panel number 1 or 2 for the status bar; 0 for single controls) and
// the UTF-8 text shown while hints are on.
struct SwitchableHint {
    HintTarget target;
    int index;
    const char* text;
};

inline constexpr const char* kAttribHint =
    "Setzen bzw. entfernen Sie ein Häkchen, um das betreffende Attribut bei den ausgewählten Dateien zu "
    "setzen "
    "bzw. zu löschen";

inline constexpr std::array<SwitchableHint, 24> kSwitchableHints = {{
    {HintTarget::AttribChk, 1, kAttribHint},
    {HintTarget::AttribChk, 2, kAttribHint},
    {HintTarget::AttribChk, 3, kAttribHint},
    {HintTarget::AttribChk, 4, kAttribHint},
    {HintTarget::Liste, 0, "Ziehen Sie die Namen der zu bearbeitenden Dateien in diese Liste"},
    {HintTarget::Btn, 0, "Löscht alle Dateinamen aus der obenstehenden Liste"},
    {HintTarget::Btn, 1, "Markiert alle Dateien in der Liste als ausgewählt"},
    {HintTarget::Btn, 2, "Löscht alle Dateimarkierungen"},
    {HintTarget::Btn, 3, "Kehrt die aktuelle Dateiauswahl um"},
    {HintTarget::Btn, 4, "Löscht alle markierten Dateinamen aus der obenstehenden Liste"},
    {HintTarget::Btn, 5, "Gibt Zusatzinfos über das Programm"},
    {HintTarget::Btn, 8, "Startet die Bearbeitung aller markierten Dateien in der Liste"},
    {HintTarget::Btn, 9, "Beendet das Programm"},
    {HintTarget::Btn, 10, "Startet die Onlinehilfe"},
    {HintTarget::Bar, 0, "Zeigt den aktuellen Verarbeitungsstand an"},
    {HintTarget::StatusPanel, 1, "Kleine Statistik über die Dateien in der Liste"},
    {HintTarget::StatusPanel, 2, "Programmstatus und Hinweise für den Anwender"},
    {HintTarget::DateTime, 0, "Feld für die Stunde des letzten Zugriffs"},
    {HintTarget::DateTime, 1, "Feld für die Minute des letzten Zugriffs"},
    {HintTarget::DateTime, 2, "Feld für die Sekunde des letzten Zugriffs"},
    {HintTarget::DateTime, 3, "Feld für den Tag des letzten Zugriffs"},
    {HintTarget::DateTime, 4, "Feld für den Monat des letzten Zugriffs"},
    {HintTarget::DateTime, 5, "Feld für das Jahr des letzten Zugriffs"},
    {HintTarget::TouchChk, 0,
     "Markieren Sie diesen Punkt, wenn Sie den Zeitpunkt des letzten Zugriffs ändern wollen"},
}};

}  // namespace tolvane::assist
