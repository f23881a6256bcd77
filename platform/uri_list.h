#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace tolvane::platform {

// The local paths named by a text/uri-list (RFC 2483) as file managers send
// it on a drop, in the order given. Each file URI is percent-decoded byte by
// byte, so a name that is not valid UTF-8 reaches exactly the file it names.
// Comment lines and URIs that name no local file are left out.
std::vector<Path> localPathsFromUriList(std::string_view uriList);

// The local paths of files copied in GNOME's or MATE's file manager
// (x-special/gnome-copied-files): a first line "copy" or "cut", then one file
// URI a line. nullopt when the text does not begin that way.
std::optional<std::vector<Path>> localPathsFromCopiedFiles(std::string_view text);

// The local path of one file URI ("file:///a/b", "file://localhost/a/b");
// nullopt for any other URI or a malformed escape. The path backends make
// the native path (pathFromFileUri()).
std::optional<Path> localPathFromFileUri(std::string_view uri);

}  // namespace tolvane::platform
