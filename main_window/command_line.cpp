/*
 * Splits the arguments into options and path names, lets QCommandLineParser check the options, and
 * turns each name into an absolute path. Only arguments before a lone "--" can be options. Help
 * wins over version and both win over any path; a single empty name fails the whole line.
 */
#include "main_window/command_line.h"

#include <filesystem>
#include <system_error>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "main_window/form1_texts.h"
#include "platform/qt/qt_text.h"
#include "tolvane/version.h"

namespace tolvane::main_window {
namespace {

using Native = platform::Path::string_type;

bool isOption(const Native& argument) {
    // A lone "-" has size 1 and so is taken as a name.
    return argument.size() > 1 && argument[0] == static_cast<platform::Path::value_type>('-');
}

bool isEndOfOptions(const Native& argument) {
    return argument.size() == 2 && argument[0] == static_cast<platform::Path::value_type>('-') &&
           argument[1] == static_cast<platform::Path::value_type>('-');
}

CommandLine failure(const std::string& what) {
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.text = texts::kProgramPrefix + what + texts::kMoreHelp;
    return result;
}

}  // namespace

platform::Path absolutePath(const platform::Path& path, const platform::Path& workingDirectory) {
    // Example: "/a/./b//c/" gives the parts a, ".", b, "", c, ""; dropping the empty and "." parts
    // leaves "/a/b/c".
    const platform::Path full = path.is_absolute() ? path : workingDirectory / path;
    const platform::Path dot(Native(1, static_cast<platform::Path::value_type>('.')));
    const platform::Path dotDot(Native(2, static_cast<platform::Path::value_type>('.')));
    platform::Path clean = full.root_path();
    bool climbs = false;
    for (const platform::Path& part : full.relative_path()) {
        if (part.empty() || part == dot)
            continue;
        climbs = climbs || part == dotDot;
        clean /= part;
    }
    // Without a "..", the file system is not touched.
    if (!climbs)
        return clean;
    // For "/x/link/../f" only "/x/link/.." is resolved and "f" appended unresolved; a path ending
    // in ".." is resolved whole.
    const bool lastClimbs = clean.filename() == dotDot;
    std::error_code error;
    const platform::Path folder =
        std::filesystem::weakly_canonical(lastClimbs ? clean : clean.parent_path(), error);
    // A folder that cannot be resolved stays as written; the intake then says what is wrong with it.
    if (error)
        return clean;
    return lastClimbs ? folder : folder / clean.filename();
}

CommandLine parseCommandLine(const std::vector<Native>& arguments, const platform::Path& workingDirectory) {
    // QCommandLineParser::parse takes the first entry as the program's name, so it must not be an
    // option.
    QStringList options = {QStringLiteral("tolvane")};
    std::vector<Native> names;
    bool onlyNames = false;
    for (const Native& argument : arguments) {
        // After "--" even arguments starting with "-" are names.
        if (!onlyNames && isEndOfOptions(argument)) {
            onlyNames = true;
        } else if (!onlyNames && isOption(argument)) {
            options.append(platform::fromUtf8(platform::displayText(platform::Path(argument))));
        } else {
            names.push_back(argument);
        }
    }

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(options)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Unknown options are reported by name, joined with ", "; other parse errors use Qt's own
        // text.
        if (!unknown.isEmpty())
            return failure("Unbekannte Option: " + platform::toUtf8(unknown.join(QStringLiteral(", "))));
        return failure(platform::toUtf8(parser.errorText()));
    }
    CommandLine result;
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.text = texts::kCommandLineHelp;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.text = std::string(version::kProductName) + " " + version::kText + "\n";
        return result;
    }
    // Names are only read once no option asks for help or version.
    for (const Native& name : names) {
        if (name.empty())
            return failure(texts::kEmptyPath);
        result.paths.push_back(absolutePath(platform::Path(name), workingDirectory));
    }
    return result;
}

}  // namespace tolvane::main_window
