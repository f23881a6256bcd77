/*
 * Writes and reads the undo journal of a run as a magic head followed by framed records. Each
 * record holds a length, a type letter, a payload and a checksum. A plan record always comes
 * first, then folder records (parents before children), a before record for each entry, an after
 * record once the entry is changed, and an end record. JournalWriter appends records to a buffer
 * that commit() (or write() then sync()) makes durable. readJournal() replays the records in order
 * and stops at the first torn, damaged or inconsistent one, keeping everything before it.
 */
#include "changes/undo_journal.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace tolvane::changes {

namespace {

// Version 2 adds the stored value's bytes to each state and the identity to
// each folder; journals of version 1 are still read (and undone by the flags).
constexpr std::string_view kMagic = "TOLVANE-JOURNAL 2\n";
// Has the same length as kMagic, so readJournal strips either head with one remove_prefix.
constexpr std::string_view kMagicVersion1 = "TOLVANE-JOURNAL 1\n";
constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".journal";
// Stored as the parent of a folder that has none in the table; the reader makes such a folder an
// anchor of the new table.
constexpr std::uint32_t kAnchor = 0xFFFFFFFFu;

// The type byte of a record, written right after its length and covered by its checksum.
enum Record : char {
    kPlan = 'P',
    kFolder = 'F',
    kBefore = 'B',
    kAfter = 'A',
    kEnd = 'E',
};

// Covers the type byte and payload of a record but not its length prefix; a changed length is
// caught because the reader then checksums different bytes.
std::uint32_t checksum(std::string_view bytes) {
    std::uint32_t hash = 0x811c9dc5u;  // FNV-1a
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193u;
    }
    return hash;
}

// Little-endian, whatever the machine's own order.
void put(std::string& out, std::uint64_t value, int bytes) {
    char buffer[8];
    for (int i = 0; i < bytes; ++i)
        buffer[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    out.append(buffer, static_cast<std::size_t>(bytes));
}

// Each unit takes the width of Path::value_type and goes through the unsigned type so it is not
// sign-extended. With 2-byte units, "ab" takes 4 bytes. No length is written, so a name must be
// the last field of its record.
void putName(std::string& out, platform::NameView name) {
    for (const auto unit : name)
        put(out,
            static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<platform::Path::value_type>>(unit)),
            sizeof(platform::Path::value_type));
}

// Takes 41 fixed bytes, then the stored value's bytes. Those bytes are written only for kPresent,
// and every other value writes a length of 0, which Reader::state requires.
void putState(std::string& out, const platform::EntryState& state) {
    put(out, state.flags, 4);
    put(out, state.mode, 4);
    put(out, static_cast<std::uint64_t>(state.seconds), 8);
    put(out, state.nanoseconds, 4);
    put(out, state.device, 8);
    put(out, state.fileId, 8);
    put(out, static_cast<std::uint64_t>(state.value), 1);
    const std::string_view bytes =
        state.value == platform::StoredValue::kPresent ? state.valueBytes : std::string_view();
    put(out, bytes.size(), 4);
    out.append(bytes);
}

// Frames a record in place: its length, its type, the payload that `body`
// appends and a checksum, so that a torn or damaged record is told from a
// whole one. Built where it goes: a run writes two records per entry.
template <typename Body>
void frame(std::string& out, Record type, Body&& body) {
    const std::size_t start = out.size();
    out.append(4, '\0');
    out.push_back(static_cast<char>(type));
    body(out);
    // Counts the payload only, without the 4-byte length and the type byte; a 10-byte payload
    // makes a record of 4+1+10+4 = 19 bytes.
    const std::size_t length = out.size() - start - 5;
    for (int i = 0; i < 4; ++i)
        out[start + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
    put(out, checksum(std::string_view(out).substr(start + 4)), 4);
}

// Reads a payload front to back; every read is checked against its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    std::size_t left() const { return m_bytes.size() - m_pos; }

    // After one short read every later take returns 0 and ok() stays false, so a caller can read
    // all its fields and check ok() once at the end.
    std::uint64_t take(int bytes) {
        if (!m_ok || left() < static_cast<std::size_t>(bytes)) {
            m_ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(m_bytes[m_pos + static_cast<std::size_t>(i)])}
                     << (8 * i);
        m_pos += static_cast<std::size_t>(bytes);
        return value;
    }
    // A state as `version` wrote it (version 1 without the stored value).
    platform::EntryState state(int version) {
        platform::EntryState s;
        // Flags outside kChangeable and mode bits above 07777 are dropped, so an undo never
        // restores anything else from a journal.
        s.flags = static_cast<platform::AttributeWord>(take(4)) & platform::attr::kChangeable;
        s.mode = static_cast<std::uint32_t>(take(4)) & 07777;
        s.seconds = static_cast<std::int64_t>(take(8));
        s.nanoseconds = static_cast<std::uint32_t>(take(4));
        s.device = take(8);
        s.fileId = take(8);
        if (s.nanoseconds >= 1'000'000'000u)
            m_ok = false;
        if (version >= 2) {
            const std::uint64_t value = take(1);
            // The size is checked against what is left before the bytes are copied, so a damaged
            // size cannot read past the payload.
            const std::size_t size = take(4);
            if (value > static_cast<std::uint64_t>(platform::StoredValue::kPresent) || size > left() ||
                (value != static_cast<std::uint64_t>(platform::StoredValue::kPresent) && size != 0)) {
                m_ok = false;
                return s;
            }
            s.value = static_cast<platform::StoredValue>(value);
            s.valueBytes.assign(m_bytes.substr(m_pos, size));
            m_pos += size;
        }
        return s;
    }
    // The rest as a name; a name holds no NUL and is not empty.
    std::optional<platform::PathString> name() {
        constexpr std::size_t unit = sizeof(platform::Path::value_type);
        if (!m_ok || left() == 0 || left() % unit != 0)
            return std::nullopt;
        platform::PathString text;
        while (left() > 0) {
            const auto c = static_cast<platform::Path::value_type>(take(static_cast<int>(unit)));
            if (c == 0)
                return std::nullopt;
            text.push_back(c);
        }
        return text;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Accepts only values up to the last enumerator, Grey, so a damaged plan cannot make an
// out-of-range BoxState.
bool validBox(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(worklist::BoxState::Grey);
}

}  // namespace

// Requires at least one character between prefix and suffix, so "run-.journal" is not a journal's
// name.
bool isJournalName(const std::string& name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
           name.ends_with(kSuffix);
}

// Returns nullopt only when the head or the first record is bad; a later bad record just ends the
// contents read so far.
std::optional<JournalContents> readJournal(std::string_view bytes) {
    int version = 0;
    if (bytes.starts_with(kMagic))
        version = 2;
    else if (bytes.starts_with(kMagicVersion1))
        version = 1;
    else
        return std::nullopt;
    bytes.remove_prefix(kMagic.size());
    JournalContents journal;
    bool havePlan = false;
    // The run's folder ids, as the table being built numbers them.
    std::unordered_map<std::uint32_t, platform::FolderId> folders;
    // Maps a record's sequence to its index in journal.entries, so a later after record finds the
    // entry it belongs to.
    std::unordered_map<std::uint32_t, std::size_t> bySequence;

    // The smallest record is 9 bytes: a 4-byte length, the type and a 4-byte checksum with an
    // empty payload.
    while (bytes.size() >= 4 + 1 + 4) {
        Reader head(bytes);
        const std::size_t length = head.take(4);
        // The loop guarantees at least 9 bytes here, so the subtraction cannot wrap.
        if (length > bytes.size() - 9)
            break;  // torn at the end
        const std::string_view body = bytes.substr(4, 1 + length);
        Reader tail(bytes.substr(5 + length, 4));
        if (tail.take(4) != checksum(body))
            break;
        bytes.remove_prefix(9 + length);
        const char type = body[0];
        Reader in(body.substr(1));

        // The first whole record must be the plan; anything else means the file is not a journal.
        if (!havePlan) {
            if (type != kPlan)
                return std::nullopt;
            // Reads the fields in exactly the order the plan record is written in
            // JournalWriter::start.
            ApplyPlan plan;
            for (auto& box : plan.boxes) {
                const std::uint64_t value = in.take(1);
                if (!validBox(value))
                    return std::nullopt;
                box = static_cast<worklist::BoxState>(value);
            }
            plan.touch = in.take(1) != 0;
            for (auto& value : plan.when.values)
                value = static_cast<std::int16_t>(in.take(2));
            journal.started = static_cast<std::int64_t>(in.take(8));
            const bool written = in.take(1) != 0;
            // The time is always stored and is kept only when the flag says the run wrote times.
            const auto time = static_cast<std::int64_t>(in.take(8));
            // A plan record with bytes left over is rejected, just as one that is too short.
            if (!in.ok() || in.left() != 0)
                return std::nullopt;
            journal.plan = plan;
            if (written)
                journal.writtenTime = time;
            havePlan = true;
            continue;
        }

        bool whole = true;
        switch (type) {
            case kFolder: {
                const auto id = static_cast<std::uint32_t>(in.take(4));
                const auto parent = static_cast<std::uint32_t>(in.take(4));
                std::optional<platform::FolderIdentity> identity;
                if (version >= 2) {
                    const std::uint64_t known = in.take(1);
                    // A braced list evaluates its elements left to right, so device is read before
                    // fileId, matching the writer.
                    const platform::FolderIdentity seen{in.take(8), in.take(8)};
                    if (known > 1) {
                        whole = false;
                        break;
                    }
                    if (known == 1)
                        identity = seen;
                }
                const auto name = in.name();
                // A folder id seen twice is inconsistent and ends the journal.
                if (!in.ok() || !name || folders.contains(id)) {
                    whole = false;
                    break;
                }
                if (parent == kAnchor) {
                    folders[id] = journal.folders.anchor(*name);
                } else {
                    const auto above = folders.find(parent);
                    // A parent must already be known; the writer always records a folder's parents
                    // before it.
                    if (above == folders.end()) {
                        whole = false;
                        break;
                    }
                    folders[id] = journal.folders.child(above->second, *name);
                }
                // The undo's pass refuses a folder that is another one now.
                if (identity)
                    journal.folders.setIdentity(folders[id], *identity);
                break;
            }
            case kBefore: {
                const auto sequence = static_cast<std::uint32_t>(in.take(4));
                const auto folder = folders.find(static_cast<std::uint32_t>(in.take(4)));
                const auto kind = in.take(1);
                const platform::EntryState state = in.state(version);
                const auto name = in.name();
                // Rejects a kind above 3 and a sequence already used, so two entries cannot share
                // one after record.
                if (!in.ok() || !name || folder == folders.end() || kind > 3 ||
                    bySequence.contains(sequence)) {
                    whole = false;
                    break;
                }
                bySequence[sequence] = journal.entries.size();
                journal.entries.push_back(
                    {folder->second, *name, static_cast<platform::EntryKind>(kind), state, std::nullopt});
                break;
            }
            case kAfter: {
                const auto sequence = static_cast<std::uint32_t>(in.take(4));
                const platform::EntryState state = in.state(version);
                const auto entry = bySequence.find(sequence);
                if (!in.ok() || in.left() != 0 || entry == bySequence.end()) {
                    whole = false;
                    break;
                }
                // The entry gets the after-state of the record with the same sequence; an entry
                // with no such record keeps nullopt.
                journal.entries[entry->second].after = state;
                break;
            }
            // The end record's payload is a single byte: whether the run came to its end.
            case kEnd:
                journal.finished = in.take(1) != 0;
                whole = in.ok() && in.left() == 0;
                break;
            default:
                whole = false;
                break;
        }
        // A record that does not fit what came before ends the journal as a torn one would.
        if (!whole)
            break;
    }
    if (!havePlan)
        return std::nullopt;
    return journal;
}

platform::Result<std::unique_ptr<JournalWriter>> JournalWriter::start(platform::StateFiles& files,
                                                                      const ApplyPlan& plan,
                                                                      std::optional<std::int64_t> writtenTime,
                                                                      std::int64_t started,
                                                                      std::size_t keep) {
    // The oldest journals go first, so that at most `keep` remain with this one.
    std::vector<std::string> journals;
    if (const auto names = files.list()) {
        for (const std::string& name : names.value()) {
            if (isJournalName(name))
                journals.push_back(name);
        }
    }
    std::sort(journals.begin(), journals.end());
    const std::size_t keepOld = keep > 0 ? keep - 1 : 0;
    // Keeps the newest keep-1 old journals, so with this one there are keep. With keep 10 and 12
    // old journals, keepOld is 9 and the first three in sorted order are removed.
    for (std::size_t i = 0; i + keepOld < journals.size(); ++i)
        files.remove(journals[i]);
    // Named by the start in microseconds, fixed width: their order is the runs' order.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::string name;
    // Adds one microsecond to the stamp until the name differs from every listed journal, so two
    // runs started in the same microsecond still get distinct names.
    for (std::int64_t bump = 0;; ++bump) {
        char text[64];
        std::snprintf(text, sizeof text, "run-%016" PRIx64 ".journal",
                      static_cast<std::uint64_t>(now + bump));
        name = text;
        if (std::find(journals.begin(), journals.end(), name) == journals.end())
            break;
    }
    auto writer = files.create(name);
    if (!writer)
        return writer.failure();
    // The constructor is private, so std::make_unique cannot reach it and new is used here.
    std::unique_ptr<JournalWriter> journal(new JournalWriter(files, name, std::move(writer).value()));
    journal->m_buffer.append(kMagic);
    // Lays out the fields in the order readJournal expects them.
    frame(journal->m_buffer, kPlan, [&](std::string& out) {
        for (const worklist::BoxState box : plan.boxes)
            put(out, static_cast<std::uint64_t>(box), 1);
        put(out, plan.touch ? 1 : 0, 1);
        for (const std::int16_t value : plan.when.values)
            put(out, static_cast<std::uint16_t>(value), 2);
        put(out, static_cast<std::uint64_t>(started), 8);
        put(out, writtenTime ? 1 : 0, 1);
        put(out, static_cast<std::uint64_t>(writtenTime.value_or(0)), 8);
    });
    // A journal whose head is not durable is removed, so no half-written journal is left behind.
    if (const platform::Status committed = journal->commit(); !committed) {
        files.remove(name);
        return committed.failure();
    }
    return journal;
}

void JournalWriter::folder(const platform::FolderTable& folders, platform::FolderId id) {
    // m_folderWritten makes each folder go into the journal once per run, however many entries it
    // holds.
    if (id < m_folderWritten.size() && m_folderWritten[id])
        return;
    const platform::FolderId parent = folders.parent(id);
    // The recursion writes the whole chain of parents first, so the reader always finds a parent
    // before its child.
    if (parent != platform::kNoFolder)
        folder(folders, parent);
    if (m_folderWritten.size() <= id)
        m_folderWritten.resize(std::max<std::size_t>(id + 1, m_folderWritten.size() * 2), false);
    m_folderWritten[id] = true;
    frame(m_buffer, kFolder, [&](std::string& out) {
        put(out, id, 4);
        put(out, parent == platform::kNoFolder ? kAnchor : parent, 4);
        const auto identity = folders.identity(id);
        put(out, identity ? 1 : 0, 1);
        put(out, identity ? identity->device : 0, 8);
        put(out, identity ? identity->fileId : 0, 8);
        putName(out, folders.name(id));
    });
}

void JournalWriter::before(std::uint32_t sequence, const platform::FolderTable& folders,
                           platform::FolderId id, platform::NameView name, platform::EntryKind kind,
                           const platform::EntryState& state) {
    // The folder chain is framed before the entry, so it comes first in the file.
    folder(folders, id);
    frame(m_buffer, kBefore, [&](std::string& out) {
        put(out, sequence, 4);
        put(out, id, 4);
        put(out, static_cast<std::uint64_t>(kind), 1);
        putState(out, state);
        putName(out, name);
    });
    // Remembers that the journal holds an entry, which decides in finish() whether the journal is
    // kept.
    m_anyEntry = true;
}

void JournalWriter::after(std::uint32_t sequence, const platform::EntryState& state) {
    // Holds only the sequence and the new state; the reader ties it to the earlier before record
    // with that sequence.
    frame(m_buffer, kAfter, [&](std::string& out) {
        put(out, sequence, 4);
        putState(out, state);
    });
}

platform::Status JournalWriter::write() {
    if (m_buffer.empty())
        return {};
    if (const platform::Status written = m_writer->append(m_buffer); !written)
        return written;
    // The buffer is cleared only after the writer accepted all of it.
    m_buffer.clear();
    return {};
}

platform::Status JournalWriter::commit() {
    if (const platform::Status written = write(); !written)
        return written;
    return sync();
}

platform::Status JournalWriter::sync() {
    // Touches only m_writer and not m_buffer, so it can run beside new records being framed.
    return m_writer->sync();
}

platform::Status JournalWriter::finish(bool finished) {
    // A run that recorded no entry changed nothing, so its journal is removed instead of ended.
    if (!m_anyEntry) {
        m_writer.reset();
        return m_files.remove(m_name);
    }
    // The end record is made durable together with whatever is still buffered.
    frame(m_buffer, kEnd, [&](std::string& out) { put(out, finished ? 1 : 0, 1); });
    return commit();
}

}  // namespace tolvane::changes
