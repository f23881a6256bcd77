#pragma once

#include <QString>

// Every text the main window shows, exactly as the user sees it.
namespace tolvane::main_window::texts {

inline QString caption() {
    return QStringLiteral("Tolvane");
}

inline QString frame1() {
    return QStringLiteral("Bearbeitungsliste");
}
inline QString frame2() {
    return QStringLiteral("Steuerung");
}

// Btn captions by index; 6 and 7 do not exist.
inline QString btn(int index) {
    switch (index) {
        case 0:
            return QStringLiteral("Liste l&öschen");
        case 1:
            return QStringLiteral("Alle aus&wählen");
        case 2:
            return QStringLiteral("&Keine Auswahl");
        case 3:
            return QStringLiteral("Ausw. &umkehren");
        case 4:
            return QStringLiteral("Aus&gew. löschen");
        case 5:
            return QStringLiteral("&Info");
        case 8:
            return QStringLiteral("&Start");
        case 9:
            return QStringLiteral("&Ende");
        case 10:
            return QStringLiteral("H&ilfe");
        default:
            return {};
    }
}

// AttribChk captions by index 1..4.
inline QString attribChk(int index) {
    switch (index) {
        case 1:
            return QStringLiteral("&R - schreibgeschützt");
        case 2:
            return QStringLiteral("&A - zu archivieren");
        case 3:
            return QStringLiteral("&S - systembezogen");
        case 4:
            return QStringLiteral("&H - versteckt");
        default:
            return {};
    }
}

inline QString touchChk() {
    return QStringLiteral("Datum und Zeit ändern");
}
inline QString toolTipCheck() {
    return QStringLiteral("Automatische Hinweis&texte");
}
inline QString labelDate() {
    return QStringLiteral("Datum:");
}
inline QString labelTime() {
    return QStringLiteral("Zeit:");
}

// Accessible names of the DateTime fields by index 0..5.
inline QString dateTimeName(int index) {
    switch (index) {
        case 0:
            return QStringLiteral("Stunde");
        case 1:
            return QStringLiteral("Minute");
        case 2:
            return QStringLiteral("Sekunde");
        case 3:
            return QStringLiteral("Tag");
        case 4:
            return QStringLiteral("Monat");
        case 5:
            return QStringLiteral("Jahr");
        default:
            return {};
    }
}

inline QString toolTipCheckHint() {
    return QStringLiteral("Schaltet die automatischen Hinweise ein oder aus");
}
inline QString bannerHint() {
    return QStringLiteral("Klicken Sie hier, um noch mehr interessante Orbisto-Programme kennenzulernen ...");
}

// The list's context menu and the dialogs it opens.
inline QString addFiles() {
    return QStringLiteral("Dateien hinzufügen …");
}
inline QString addFolder() {
    return QStringLiteral("Ordner hinzufügen …");
}
inline QString undoLastRun() {
    return QStringLiteral("Letzte Ausführung rückgängig machen");
}
// A submenu of the list's menu: what a click on a column header does, for the keyboard.
inline QString sortBy() {
    return QStringLiteral("Sortieren nach");
}
inline QString addFilesTitle() {
    return QStringLiteral("Dateien hinzufügen");
}
inline QString addFolderTitle() {
    return QStringLiteral("Ordner hinzufügen");
}

// Accessible names leave out the accelerator mark.
inline QString withoutAccelerator(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

}  // namespace tolvane::main_window::texts
