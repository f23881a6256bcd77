#pragma once

#include <QString>

// The German texts of the help launcher and the About dialog, exactly as the
// user sees them, and the maker's web address they lead to.
namespace tolvane::assist::texts {

// The maker's web site: a bare host name; the scheme is added where it is opened.
inline QString makerHost() {
    return QStringLiteral("www.orbisto.example");
}

inline QString messageTitle() {
    return QStringLiteral("Tolvane");
}
inline QString helpMissing() {
    return QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ...");
}

// Help page names, in the order they are looked for.
inline QString helpPage() {
    return QStringLiteral("hilfe.htm");
}
inline QString indexPage() {
    return QStringLiteral("index.htm");
}

inline QString productName() {
    return QStringLiteral("Tolvane");
}
inline QString description() {
    return QStringLiteral("Problemlos Datei-Attribute und -Datum einstellen");
}
inline QString infoCaptionSuffix() {
    return QStringLiteral(" - Info");
}
inline QString visitButton() {
    return QStringLiteral("Orbisto besuchen");
}
inline QString closeButton() {
    return QStringLiteral("&Schliessen");
}

inline QString bannerHint() {
    return QStringLiteral("Klicken Sie hier, um noch mehr interessante Orbisto-Programme kennenzulernen ...");
}
inline QString visitHintPrefix() {
    return QStringLiteral("... startet Ihren Internet-Browser mit dem Ziel ");
}
inline QString closeHint() {
    return QStringLiteral("... bringt Sie zurück zum Programm");
}

// The pieces of the About text around the version and the year.
inline QString dashAfterVersion() {
    return QStringLiteral(" –");
}
inline QString copyrightOpening() {
    return QStringLiteral("© 2002 - ");
}
inline QString copyrightRest() {
    return QStringLiteral(" Orbisto Software, info@orbisto.example.");
}
inline QString seriesText() {
    return QStringLiteral(
        "gehört zu einer ganzen Serie von nützlichen, kleinen Helfern im PC-Alltag. Interesse? Weitere Infos "
        "gibt "
        "es im Internet unter ");
}
inline QString connectText() {
    return QStringLiteral(
        ". Mit einem Klick auf den Taster links unten können Sie sich direkt verbinden lassen ...");
}

}  // namespace tolvane::assist::texts
