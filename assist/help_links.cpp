#include "assist/help_links.h"

#include <array>
#include <exception>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

#include "assist/assist_texts.h"
#include "platform/qt/qt_text.h"

namespace tolvane::assist {
namespace {

// A name the program could not hand to the file system is no file of ours.
bool toPath(const QString& text, platform::Path& path) {
    try {
        path = platform::Path(text.toStdU16String());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

HelpLinks::HelpLinks(platform::FileSystem& fileSystem, platform::UserInterface& ui, UrlOpener openUrl,
                     FolderSource programFolder)
    : m_fileSystem(fileSystem),
      m_ui(ui),
      m_openUrl(std::move(openUrl)),
      m_programFolder(std::move(programFolder)) {
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_programFolder)
        m_programFolder = [] { return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()); };
}

void HelpLinks::ShowOnlineHelp() const {
    const std::array<QString, 2> pages = {texts::helpPage(), texts::indexPage()};
    for (const QString& folder : {ProgramFolder(), InstalledHelpFolder()}) {
        for (const QString& page : pages) {
            const QString candidate = folder + page;
            if (FileExists(candidate)) {
                ShellOpen(QUrl::fromLocalFile(candidate));
                return;
            }
        }
    }
    m_ui.showMessage(platform::toUtf8(texts::helpMissing()), platform::UserInterface::Icon::Information);
}

void HelpLinks::ShellOpen(const QUrl& target) const {
    // No program for the target or no network: the desktop's business, not reported.
    static_cast<void>(m_openUrl(target));
}

void HelpLinks::VisitMakerSite() const {
    ShellOpen(makerSiteUrl());
}

bool HelpLinks::FileExists(const QString& path) const {
    platform::Path native;
    if (path.isEmpty() || !toPath(path, native))
        return false;
    const auto facts = platform::readFactsAt(m_fileSystem, native);
    if (!facts.ok())
        return false;
    constexpr platform::AttributeWord kNotOrdinary =
        platform::attr::kHidden | platform::attr::kSystem | platform::attr::kDirectory;
    return (facts.value().attributes & kNotOrdinary) == 0;
}

QString HelpLinks::ProgramFolder() const {
    return AddTrailingBackslash(m_programFolder());
}

QString HelpLinks::InstalledHelpFolder() const {
    // Resolved by name, not through the file system: the program folder is the
    // program file's real folder, so its ".." is its parent.
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(ProgramFolder()) +
                                           QStringLiteral(TOLVANE_HELP_FOLDER_FROM_PROGRAM));
    return AddTrailingBackslash(QDir::toNativeSeparators(folder));
}

QUrl HelpLinks::makerSiteUrl() {
    // Built from its parts, so nothing in it can be read as an argument.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(texts::makerHost());
    return url;
}

QString AddTrailingBackslash(const QString& path) {
    const QChar separator = QDir::separator();
    if (path.endsWith(separator))
        return path;
    return path + separator;
}

}  // namespace tolvane::assist
