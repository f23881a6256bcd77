/*
 * Each helper builds a folder table with the path's own folder as the anchor, begins a fresh pass
 * on the given file system, and asks that pass for the entry's kind before doing anything else.
 * readAttributes and readLastWriteTime both go through readFacts and keep one field of its result.
 * The two writers open the entry inside the pass and write through the opened handle. Any failure,
 * from the kind lookup to the write, is handed back unchanged, and nothing is retried. listFolder
 * is the one helper that names its folder as a child of the folder above it instead of as the
 * anchor.
 */
#include "tests/support/path_access.h"

#include <cassert>
#include <functional>

namespace tolvane::test {

namespace {

using platform::Result;

// Runs `body` with a fresh pass, the entry's folder and its name.
template <typename T>
Result<T> withEntry(platform::FileSystem& fs, const platform::Path& path,
                    const std::function<Result<T>(platform::FileSystemPass&, platform::FolderId,
                                                  platform::NameView, platform::EntryKind)>& body) {
    // The path must split into a folder and a last name; a path that does not split is outside
    // what this helper supports.
    const auto split = platform::splitLastName(path);
    assert(split);
    platform::FolderTable folders;
    // The anchor is the parent folder, so the entry is reached by name from its folder, the way a
    // dropped entry is.
    const platform::FolderId folder = folders.anchor(split->first);
    const auto pass = fs.beginPass(folders);
    // The kind is read first, so a missing or denied entry fails here and `body` never runs.
    const auto kind = pass->kindOf(folder, split->second);
    if (!kind)
        return kind.failure();
    return body(*pass, folder, split->second, kind.value());
}

template <typename T>
using Body = std::function<Result<T>(platform::FileSystemPass&, platform::FolderId, platform::NameView,
                                     platform::EntryKind)>;

}  // namespace

Result<platform::EntryFacts> readFacts(platform::FileSystem& fs, const platform::Path& path) {
    // The lambda is wrapped in Body explicitly because a generic lambda cannot be deduced into the
    // std::function parameter.
    return withEntry<platform::EntryFacts>(
        fs, path, Body<platform::EntryFacts>([](auto& pass, auto folder, auto name, auto kind) {
            return pass.readFacts(folder, name, kind);
        }));
}

Result<platform::AttributeWord> readAttributes(platform::FileSystem& fs, const platform::Path& path) {
    const auto facts = readFacts(fs, path);
    if (!facts)
        return facts.failure();
    return facts.value().attributes;
}

Result<platform::FileTime> readLastWriteTime(platform::FileSystem& fs, const platform::Path& path) {
    const auto facts = readFacts(fs, path);
    if (!facts)
        return facts.failure();
    return facts.value().lastWrite;
}

platform::Status writeAttributes(platform::FileSystem& fs, const platform::Path& path,
                                 platform::AttributeWord word) {
    // Result<bool> only carries success or a failure out of withEntry; the true is dropped and the
    // result is turned back into a Status.
    const auto done =
        withEntry<bool>(fs, path, Body<bool>([word](auto& pass, auto folder, auto name, auto kind) {
                            // Opening the entry goes through the pass, so with FailingFileSystem
                            // it counts as a kReadEntry on the path, besides the kind lookup.
                            auto entry = pass.open(folder, name, kind);
                            if (!entry)
                                return Result<bool>(entry.failure());
                            const auto status = entry.value()->writeAttributes(word);
                            return status ? Result<bool>(true) : Result<bool>(status.failure());
                        }));
    if (!done)
        return done.failure();
    return {};
}

platform::Status writeLastWriteTime(platform::FileSystem& fs, const platform::Path& path,
                                    const platform::LocalDateTime& local) {
    const auto done =
        withEntry<bool>(fs, path, Body<bool>([&local](auto& pass, auto folder, auto name, auto kind) {
                            auto entry = pass.open(folder, name, kind);
                            if (!entry)
                                return Result<bool>(entry.failure());
                            const auto status = entry.value()->writeLastWriteTime(local);
                            return status ? Result<bool>(true) : Result<bool>(status.failure());
                        }));
    if (!done)
        return done.failure();
    return {};
}

Result<std::vector<platform::DirEntry>> listFolder(platform::FileSystem& fs, const platform::Path& path) {
    platform::FolderTable folders;
    const auto split = platform::splitLastName(path);
    // When the path splits, the folder is registered as a named child of its parent's anchor, so
    // the last step is reached by name without following a link; an unsplittable path such as a
    // root becomes the anchor itself.
    const platform::FolderId folder =
        split ? folders.child(folders.anchor(split->first), split->second) : folders.anchor(path.native());
    // The pass is a temporary that lives to the end of this statement, after listFolder has
    // returned its vector.
    return fs.beginPass(folders)->listFolder(folder);
}

}  // namespace tolvane::test
