#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "platform/date_time.h"
#include "platform/folder_table.h"
#include "platform/path.h"
#include "platform/platform_texts.h"
#include "platform/result.h"

namespace tolvane::platform {

// What an entry is, as a look that follows no link sees it.
enum class EntryKind : std::uint8_t {
    kFile,  // anything that is neither a folder nor a link
    kFolder,
    kLink,          // a symbolic link or other reparse point to anything else
    kLinkToFolder,  // such a link that leads to a folder: shown as a folder, never entered
};

// "Ordner" or "Datei": a link to a folder counts as a folder.
inline bool showsAsFolder(EntryKind kind) {
    return kind == EntryKind::kFolder || kind == EntryKind::kLinkToFolder;
}
// The type column's word for `kind`.
inline const char* typeWord(EntryKind kind) {
    return showsAsFolder(kind) ? texts::kFolder : texts::kFile;
}
inline bool isLink(EntryKind kind) {
    return kind == EntryKind::kLink || kind == EntryKind::kLinkToFolder;
}

// One entry of a folder listing.
struct DirEntry {
    PathString name;  // the entry's name alone
    EntryKind kind = EntryKind::kFile;
};

// What the refresh shows of an entry.
struct EntryFacts {
    AttributeWord attributes = 0;
    FileTime lastWrite{};
    EntryKind kind = EntryKind::kFile;
};

// Whether an entry's flags live in a value of their own that the program
// writes (an extended attribute) and, if so, whether the entry has one.
enum class StoredValue : std::uint8_t {
    kNotKept,  // the file system's own flags (FAT, Windows), a link, or not recorded
    kAbsent,
    kPresent,
};

// What an undo needs to put an entry back exactly: its four flags, the value
// they are stored in byte for byte (or that there is none), its permission
// bits (0 where the system has none), its last-write time to the nanosecond,
// and which file it is (device and file number).
struct EntryState {
    AttributeWord flags = 0;  // read-only, hidden, system and archive only
    std::uint32_t mode = 0;
    std::int64_t seconds = 0;  // last write, since 1970 UTC
    std::uint32_t nanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t fileId = 0;
    StoredValue value = StoredValue::kNotKept;
    std::string valueBytes{};  // when kPresent

    bool sameFile(const EntryState& other) const { return device == other.device && fileId == other.fileId; }
    // Whether the stored value is the one `recorded` holds; always where that
    // holds none to compare with.
    bool sameValue(const EntryState& recorded) const {
        return recorded.value == StoredValue::kNotKept || value == StoredValue::kNotKept ||
               (value == recorded.value && valueBytes == recorded.valueBytes);
    }
    // The entry is as `recorded` says in everything recorded.
    bool matches(const EntryState& recorded) const {
        return flags == recorded.flags && mode == recorded.mode && seconds == recorded.seconds &&
               nanoseconds == recorded.nanoseconds && sameFile(recorded) && sameValue(recorded);
    }
    friend bool operator==(const EntryState&, const EntryState&) = default;
};

// An entry opened for changes: one handle that stays on the entry it was
// opened on, whatever happens to its name meanwhile. The facts are read once,
// when it is opened; every write goes through the same handle and is read
// back. Closed when the object goes.
class OpenEntry {
public:
    virtual ~OpenEntry() = default;

    // The attribute word and last-write time as read when the entry was opened.
    virtual const EntryFacts& facts() const = 0;

    // Makes the read-only, hidden, system and archive flags those of `word`;
    // its other bits are ignored. A word equal to what is stored succeeds
    // without writing. What the file system cannot hold is a failure, never a
    // silent success; a failure leaves the flags as they were.
    virtual Status writeAttributes(AttributeWord word) = 0;

    // Sets only the last-write time (creation and last-access times stay) to
    // `local`, converted with the time-zone offset in force at that date. A
    // local time in a spring-forward gap moves forward by the gap; a repeated
    // autumn hour means its first occurrence.
    virtual Status writeLastWriteTime(const LocalDateTime& local) = 0;

    // The entry's state now, its own writes through this handle included.
    virtual EntryState state() const = 0;

    // Puts back what a run can change to what `earlier` (a state of the same
    // file) holds: the stored value byte for byte where it is recorded (else
    // the four flags), the write permission bits (0222) and the last-write
    // time; no other permission bit. Fails with nothing written when the
    // entry is not the file of `earlier`. Each part is written only where it
    // differs, the time last; a part written stays written when a later one
    // fails.
    virtual Status restore(const EntryState& earlier) = 0;
};

// One stretch of work over entries of a FolderTable: an intake, a refresh, a
// run. It opens each folder it needs once, an anchor by its path and every
// other folder by name from its parent's handle without following a link,
// and keeps a bounded number of those handles until it ends; a folder opened
// again within the pass must still be the one it was. An entry whose way now
// holds a link, or whose kind is no longer the expected one, fails with a
// German reason; nothing outside the anchors' folders is ever read or
// written. Every failure carries the system's code and a German reason.
class FileSystemPass {
public:
    virtual ~FileSystemPass() = default;

    // What `name` in `folder` is now.
    virtual Result<EntryKind> kindOf(FolderId folder, NameView name) = 0;

    // The entry's attribute word and last-write time. `expected` is the kind
    // it had when it was listed: a folder must still be a folder, a link a
    // link, anything else neither. The word has kDirectory exactly for
    // folders and links to folders, kReparsePoint for links.
    virtual Result<EntryFacts> readFacts(FolderId folder, NameView name, EntryKind expected) = 0;

    // Every entry of the folder, read to the end, in the order the system
    // lists them; "." and ".." are left out.
    virtual Result<std::vector<DirEntry>> listFolder(FolderId folder) = 0;

    // Opens the entry for changes, with the same checks as readFacts().
    virtual Result<std::unique_ptr<OpenEntry>> open(FolderId folder, NameView name, EntryKind expected) = 0;

    // True when every call on the folder's entries waits for a network or a
    // file system in user space (a share, FUSE): worth doing many at once.
    // False when the folder cannot be reached.
    virtual bool remote(FolderId folder) = 0;
};

// Everything the program reads from or changes on the user's files and
// folders goes through a pass of this.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // `folders` must outlive the pass; it may gain folders while the pass
    // runs, but must not be cleared.
    virtual std::unique_ptr<FileSystemPass> beginPass(const FolderTable& folders) = 0;

    // The instant `local` is stored as by writeLastWriteTime(), or nullopt
    // for a date and time that does not exist.
    virtual std::optional<FileTime> storedTime(const LocalDateTime& local) = 0;

    // How many entries a caller may hold open at once, besides the folders
    // its passes keep.
    virtual std::size_t openEntryLimit() const = 0;
};

// The facts of the one entry at `path`, reached from its folder as given:
// for the program's own files, never for the user's (those are rows).
Result<EntryFacts> readFactsAt(FileSystem& fileSystem, const Path& path);

// The file system of the platform the program was built for.
std::unique_ptr<FileSystem> makeNativeFileSystem();
std::unique_ptr<Clock> makeNativeClock();
std::unique_ptr<RegionalFormat> makeNativeRegionalFormat();

}  // namespace tolvane::platform
