#pragma once

#include <functional>

#include <QString>
#include <QUrl>

#include "platform/file_system.h"
#include "platform/user_interface.h"

namespace tolvane::assist {

// Leads the user to the help page beside the program file and to the maker's
// web site by handing them to the desktop's default programs. Keeps no state:
// the help page is looked for anew on every call.
class HelpLinks {
public:
    // Asks the desktop to open a URL; true when it accepted the request.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // The folder that holds the program file, in native form.
    using FolderSource = std::function<QString()>;

    // `fileSystem` and `ui` must outlive the object. An empty `openUrl` means
    // the desktop's own (QDesktopServices); an empty `programFolder` means the
    // folder of the running program file.
    HelpLinks(platform::FileSystem& fileSystem, platform::UserInterface& ui, UrlOpener openUrl = {},
              FolderSource programFolder = {});

    // Opens "hilfe.htm", else "index.htm", from the program folder, else from
    // InstalledHelpFolder() and no other; when neither is there, says so in a
    // message box and opens nothing.
    void ShowOnlineHelp() const;

    // Hands `target` (a file URL or a web URL built from its parts) to the
    // desktop. Whether the desktop managed to open it is not reported.
    void ShellOpen(const QUrl& target) const;

    // Opens the maker's web site.
    void VisitMakerSite() const;

    // True iff an ordinary file is at `path`: one that exists and is neither
    // hidden (a dot-name is hidden), system nor a folder. Any failure to look
    // it up gives false.
    bool FileExists(const QString& path) const;

    // The program folder, ending in the native separator.
    QString ProgramFolder() const;

    // Where an installation into a prefix puts the help page, found from the
    // program folder: "<prefix>/share/tolvane" for "<prefix>/bin" (a program
    // folder is no place for a page in a package). Ends in the native separator.
    QString InstalledHelpFolder() const;

    // The maker's web site: https and the maker's bare host name.
    static QUrl makerSiteUrl();

private:
    platform::FileSystem& m_fileSystem;
    platform::UserInterface& m_ui;
    UrlOpener m_openUrl;
    FolderSource m_programFolder;
};

// `path` with the native separator appended unless it already ends in one; an
// empty path gives the separator alone.
QString AddTrailingBackslash(const QString& path);

}  // namespace tolvane::assist
