#pragma once

#include <cstddef>
#include <string>

// The German texts of the apply run and its undo, exactly as the user sees
// them (UTF-8; a line break is "\n").
namespace tolvane::changes::texts {

// Status panel 2 during and after a run or an undo; the first is followed by
// the path of the entry being worked on.
inline constexpr const char* kApplying = "Attribute werden übertragen: ";
inline constexpr const char* kFinished = "Fertig";
inline constexpr const char* kCancelled = "Abgebrochen";

// The question after an entry's failure.
inline std::string failureQuestion(const std::string& path, const std::string& reason, int code) {
    return "Folgendes Objekt ließ sich nicht bearbeiten:\n" + path + "\n\nGrund:\n" + reason + " (Code " +
           std::to_string(code) + ")\n\nMöchten Sie fortsetzen?";
}

// The message when the undo journal in `folder` cannot be written.
inline std::string journalFailure(const std::string& folder, const std::string& reason, int code) {
    return "Das Protokoll zum Rückgängigmachen ließ sich nicht schreiben:\n" + folder + "\n\nGrund:\n" +
           reason + " (Code " + std::to_string(code) +
           ")\n\nDie Ausführung wurde angehalten, bevor sie etwas änderte.";
}

// After a "Nein" in a run with threads, where entries after the failed one had been
// written ahead and could not all be put back; one path a line.
inline std::string notPutBack(const std::string& paths) {
    return "Folgende Objekte wurden im Voraus bearbeitet und ließen sich nicht zurücksetzen:\n" + paths;
}

inline constexpr const char* kNothingToUndo = "Es gibt keine Ausführung, die sich rückgängig machen lässt.";

// "1 Eintrag", "n Einträge".
inline std::string entries(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " Eintrag" : " Einträge");
}

// Before anything else is offered or said, when the newest journal (at
// `path`) cannot be read from the disk, or is not one this version can read.
inline std::string journalUnreadable(const std::string& path, const std::string& reason, int code) {
    return "Das Protokoll der letzten Ausführung kann nicht gelesen werden:\n" + path + "\n\nGrund:\n" +
           reason + " (Code " + std::to_string(code) + ")";
}
inline std::string journalDamaged(const std::string& path) {
    return "Das Protokoll der letzten Ausführung kann nicht gelesen werden:\n" + path +
           "\n\nGrund:\nSein Anfang ist beschädigt, oder es stammt von einer anderen Programmversion.";
}
// After that, when there is no older run to offer instead.
inline constexpr const char* kNothingOlderToUndo =
    "\n\nEine ältere Ausführung, die sich rückgängig machen lässt, gibt es nicht.";

// The offer to undo a run that began at `started` and worked on `count`
// entries; `instead`: an older run, offered because the newest journal cannot be read.
inline std::string undoOffer(const std::string& started, std::size_t count, bool finished,
                             bool instead = false) {
    std::string text = std::string(instead ? "Soll stattdessen die neueste Ausführung, deren Protokoll sich "
                                             "lesen lässt, rückgängig gemacht werden?"
                                           : "Soll die letzte Ausführung rückgängig gemacht werden?") +
                       "\n\nSie begann am " + started + " und bearbeitete " + entries(count) + ".";
    if (!finished)
        text += "\nSie wurde nicht zu Ende geführt.";
    return text;
}

// The closing message of an undo.
inline std::string undoSummary(std::size_t restored, std::size_t leftAlone) {
    std::string text = entries(restored) + (restored == 1 ? " wurde" : " wurden") + " zurückgesetzt.";
    if (leftAlone > 0) {
        // Appended piece by piece: GCC 12 warns (wrongly) of an overlap in "\n" + std::string.
        text += '\n';
        text += entries(leftAlone);
        text += leftAlone == 1 ? " wurde" : " wurden";
        text += " seit der Ausführung verändert und daher nicht angetastet.";
    }
    return text;
}

}  // namespace tolvane::changes::texts
