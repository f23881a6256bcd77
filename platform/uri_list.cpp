/*
 * Turns dropped or pasted text into local paths. localPathsFromUriList trims each line and skips
 * comments. It passes each remaining line to localPathFromFileUri, which checks the file: scheme,
 * splits off the host, drops any query or fragment, percent-decodes path and host and hands both
 * to the backend's pathFromFileUri. localPathsFromCopiedFiles only checks the header line and
 * reuses the list parser.
 */
#include "platform/uri_list.h"

#include <string>

#include "platform/hex_digit.h"

namespace tolvane::platform {

namespace {

// Only the text's ASCII capitals are lowered, so the prefix must be given in lower case: "FILE:"
// matches "file:".
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (a != prefix[i])
            return false;
    }
    return true;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.push_back(text[i]);
            continue;
        }
        // A '%' needs two more characters: for "%4" (size 2, i 0) 2 >= 2 holds and the whole text
        // fails instead of keeping a stray '%'.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "%2F" gives 2*16+15 = 47, a '/' byte; decoded bytes are not scanned again, so
        // "%2541" yields "%41".
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

// True iff a file URI's decoded host names this machine: empty, or
// "localhost" in any case and nothing more.
bool namesThisMachine(std::string_view host) {
    constexpr std::string_view kLocalhost = "localhost";
    // The size check makes this an exact match: the prefix test alone would also take
    // "localhostx".
    return host.empty() || (host.size() == kLocalhost.size() && startsWithNoCase(host, kLocalhost));
}

}  // namespace

std::optional<Path> localPathFromFileUri(std::string_view uri) {
    if (!startsWithNoCase(uri, "file:"))
        return std::nullopt;
    std::string_view rest = uri.substr(5);
    std::string_view host;
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        host = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    // A query or fragment is no part of a file name.
    if (rest.find_first_of("?#") != std::string_view::npos)
        rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    const auto bytes = percentDecode(rest);
    const auto hostName = percentDecode(host);
    // No system has a NUL in a name; a host is one name, never a way through folders.
    if (!bytes || !hostName || bytes->find('\0') != std::string::npos ||
        hostName->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    // An empty or localhost host gives a plain local path; any other host goes on to the backend,
    // which makes a path from it or refuses it.
    if (namesThisMachine(*hostName))
        return pathFromFileUri(*bytes, std::nullopt);
    return pathFromFileUri(*bytes, *hostName);
}

std::vector<Path> localPathsFromUriList(std::string_view uriList) {
    std::vector<Path> paths;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string_view::npos)
            end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (auto path = localPathFromFileUri(line))
            paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<std::vector<Path>> localPathsFromCopiedFiles(std::string_view text) {
    const std::size_t end = text.find('\n');
    std::string_view first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    if (first != "copy" && first != "cut")
        return std::nullopt;
    // What is copied or cut is only read: the intake never moves a file.
    return localPathsFromUriList(end == std::string_view::npos ? std::string_view{} : text.substr(end + 1));
}

}  // namespace tolvane::platform
