#include "changes/apply_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <vector>

#include "changes/changes_texts.h"
#include "changes/file_time_stuff.h"
#include "platform/busy_pointer.h"
#include "worklist/row_pool.h"

namespace tolvane::changes {

namespace {

// Often enough for the progress to move smoothly and the window never to
// wait a tenth of a second (a batch of work may come on top), rare enough to
// cost nothing.
constexpr std::chrono::milliseconds kRepaintInterval{30};

// Does `work` on a thread of its own while the window keeps painting: making
// the journal durable may keep the disk busy for a good part of a second.
// Input is dropped meanwhile, so nothing else touches the journal.
template <typename Result>
Result awaitPainting(platform::UserInterface& ui, std::future<Result>& pending) {
    while (pending.wait_for(kRepaintInterval) != std::future_status::ready)
        ui.repaintOnly();
    return pending.get();
}

template <typename Work>
auto paintingWhile(platform::UserInterface& ui, Work work) {
    auto pending = std::async(std::launch::async, std::move(work));
    return awaitPainting(ui, pending);
}

}  // namespace

std::string failureQuestion(const platform::Path& path, const platform::Failure& failure) {
    return texts::failureQuestion(platform::displayText(path), failure.reason, failure.code);
}

ApplyRun::ApplyRun(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
                   platform::UserInterface& ui, platform::FileSystem& fs, platform::StateFiles* journals)
    : m_rows(rows), m_status(status), m_progress(progress), m_ui(ui), m_fs(fs), m_journals(journals) {}

void ApplyRun::UserInfo(const std::string& text) {
    m_status.setPanelText(platform::StatusBar::kHints, text);
}

ApplyRun::Outcome ApplyRun::SetNewAttributes(const ApplyPlan& plan) {
    const std::size_t count = m_rows.count();
    m_progress.setMinimum(0);
    m_progress.setValue(0);
    m_progress.setMaximum(static_cast<std::int64_t>(count));
    platform::BusyPointer busy(m_ui);

    // The journal comes before the first change, or there is no run.
    std::unique_ptr<JournalWriter> journal;
    if (m_journals != nullptr) {
        std::optional<std::int64_t> writtenTime;
        if (plan.touch) {
            if (const auto stored = m_fs.storedTime(toLocalDateTime(plan.when)))
                writtenTime = stored->time_since_epoch().count();
        }
        const auto started = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        auto opened = paintingWhile(
            m_ui, [&] { return JournalWriter::start(*m_journals, plan, writtenTime, started); });
        if (!opened) {
            busy.release();
            m_ui.showMessage(journalFailureText(m_journals->folder(), opened.failure()),
                             platform::UserInterface::Icon::Stop);
            UserInfo(texts::kCancelled);
            m_progress.setValue(0);
            return Outcome::Cancelled;
        }
        journal = std::move(opened).value();
    }

    // Neighbours share their folder: the run goes the other way round than
    // the intake, and the pass keeps the folders it opened.
    const auto pass = m_fs.beginPass(m_rows.folders());
    platform::FolderTextCache folderTexts(m_rows.folders());
    // Entries opened ahead of the run, a batch at a time, so that the journal
    // records them and makes the records durable once per batch, before the
    // first of them is changed. Opening changes nothing.
    std::deque<Ahead> ahead;
    // On a share, where every call waits for the network, the entries are
    // opened (and their words read) by many threads at once, and written a
    // few hundred at a time by many threads too; locally a long list is, by
    // one thread a core. The questions still come in the run's order, and a
    // "Nein" puts back what was written ahead of the failed entry, so that
    // every entry after it is as it was. A short local list, without a
    // journal, gains nothing by opening ahead.
    std::unique_ptr<worklist::RowPool> openers;
    if (const std::size_t threads =
            count > 0 ? worklist::RowPool::threadsFor(*pass, m_rows.folder(count - 1), count) : 1;
        threads > 1)
        openers = std::make_unique<worklist::RowPool>(m_fs, m_rows.folders(), threads);
    // With a journal the next batch is opened and recorded while this one is
    // worked on, and its records become durable meanwhile: two batches open.
    const std::size_t limit = journal ? m_fs.openEntryLimit() / 2 : m_fs.openEntryLimit();
    const std::size_t batch = journal || openers ? std::clamp<std::size_t>(limit, 1, kBatch) : 1;
    std::vector<std::unique_ptr<platform::OpenEntry>> done;  // to be closed by the threads
    std::vector<std::size_t> toOpen;
    std::vector<platform::Result<std::unique_ptr<platform::OpenEntry>>> opened;
    std::size_t nextRow = count;  // rows below it have been opened ahead
    std::uint32_t sequence = 0;
    std::size_t durable = 0;             // the first entries of `ahead` that may be changed
    std::future<platform::Status> sync;  // of the records of the entries after them
    std::size_t syncing = 0;             // how many entries that sync covers

    // Opens the next batch of selected entries into `ahead` and records them; how many.
    const auto openBatch = [&] {
        toOpen.clear();
        while (nextRow > 0 && toOpen.size() < batch) {
            if (m_rows.isSelected(--nextRow))
                toOpen.push_back(nextRow);
        }
        openAll(toOpen, *pass, openers.get(), opened);
        for (std::size_t k = 0; k < toOpen.size(); ++k) {
            const std::size_t next = toOpen[k];
            Ahead item{next, sequence++, std::move(opened[k]), {}, {}};
            if (journal && item.entry)
                journal->before(item.sequence, m_rows.folders(), m_rows.folder(next), m_rows.name(next),
                                m_rows.kind(next), item.entry.value()->state());
            ahead.push_back(std::move(item));
        }
        return toOpen.size();
    };
    Outcome outcome = Outcome::Finished;
    const auto journalFailed = [&](const platform::Status& status) {
        m_ui.showMessage(journalFailureText(m_journals->folder(), status.failure()),
                         platform::UserInterface::Icon::Stop);
        outcome = Outcome::Cancelled;
    };

    m_lastRepaint = std::chrono::steady_clock::now();
    for (std::size_t i = count; i > 0; --i) {
        const std::size_t row = i - 1;
        m_progress.setValue(static_cast<std::int64_t>(count - i));
        paintNowAndThen();
        if (!m_rows.isSelected(row))
            continue;
        if (durable == 0) {
            platform::Status ready;
            if (sync.valid()) {
                ready = awaitPainting(m_ui, sync);
                durable = syncing;
            }
            if (ready && durable == 0) {
                durable = openBatch();
                if (journal)
                    ready = paintingWhile(m_ui, [&] { return journal->commit(); });
            }
            if (!ready) {
                journalFailed(ready);
                break;
            }
        }
        if (journal && !sync.valid() && nextRow > 0) {
            syncing = openBatch();
            if (const platform::Status written = journal->write(); !written) {
                journalFailed(written);
                break;
            }
            sync = std::async(std::launch::async, [&] { return journal->sync(); });
        }
        if (openers && !ahead.front().written)
            writeAhead(ahead, durable, plan, *openers);
        Ahead item = std::move(ahead.front());
        ahead.pop_front();
        --durable;
        const platform::Status status = applyEntry(item, folderTexts, plan, journal.get());
        if (openers && item.entry) {
            // Closing waits for a share as well: many at once.
            done.push_back(std::move(item.entry).value());
            if (done.size() >= kWriteAhead)
                closeAll(done, *openers);
        }
        if (!status && !m_ui.askYesNo(failureQuestion(m_rows.path(row), status.failure()))) {
            outcome = Outcome::Cancelled;
            break;
        }
    }
    if (sync.valid())
        awaitPainting(m_ui, sync);
    // Stopped: whatever was written ahead of the stop goes back.
    putBack(ahead, openers.get(), journal.get());
    if (openers)
        closeAll(done, *openers);
    if (journal) {
        // What the run did is in the journal's records already; only the end's mark is lost here.
        paintingWhile(m_ui, [&] { return journal->finish(outcome == Outcome::Finished); });
    }

    UserInfo(outcome == Outcome::Finished ? texts::kFinished : texts::kCancelled);
    m_progress.setValue(0);
    // Input that arrived during the last stretch must not act after the run.
    m_ui.repaintOnly();
    return outcome;
}

void ApplyRun::paintNowAndThen() {
    if (const auto now = std::chrono::steady_clock::now(); now - m_lastRepaint >= kRepaintInterval) {
        m_ui.repaintOnly();
        m_lastRepaint = now;
    }
}

void ApplyRun::openAll(const std::vector<std::size_t>& rows, platform::FileSystemPass& pass,
                       worklist::RowPool* openers,
                       std::vector<platform::Result<std::unique_ptr<platform::OpenEntry>>>& opened) {
    opened.clear();
    const auto open = [this, &rows](platform::FileSystemPass& through, std::size_t k) {
        const std::size_t row = rows[k];
        return through.open(m_rows.folder(row), m_rows.name(row), m_rows.kind(row));
    };
    if (openers == nullptr) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            opened.push_back(open(pass, k));
            // A batch takes a while on a slow disk.
            paintNowAndThen();
        }
        return;
    }
    // Each thread fills its own slots: no result waits for another.
    for (std::size_t k = 0; k < rows.size(); ++k)
        opened.emplace_back(platform::Failure{});
    openers->run(rows.size(),
                 [&](platform::FileSystemPass& through, std::size_t k) { opened[k] = open(through, k); });
}

platform::Status ApplyRun::applyEntry(Ahead& item, platform::FolderTextCache& folderTexts,
                                      const ApplyPlan& plan, JournalWriter* journal) {
    if (!item.entry)
        return item.entry.failure();
    platform::OpenEntry& entry = *item.entry.value();
    UserInfo(texts::kApplying + folderTexts.displayPrefix(m_rows.folder(item.row)) +
             platform::displayText(m_rows.name(item.row)));
    const platform::Status status = item.written ? *item.written : writeEntry(entry, plan);
    if (journal != nullptr)
        journal->after(item.sequence, entry.state());
    return status;
}

platform::Status ApplyRun::writeEntry(platform::OpenEntry& entry, const ApplyPlan& plan) {
    const platform::AttributeWord before = entry.facts().attributes;
    // The time goes first and without clearing the flags: setting a time needs
    // no write access, and a failure between two steps would otherwise leave
    // the file with its flags lost.
    platform::Status timeStatus;
    if (plan.touch && (before & platform::attr::kDirectory) == 0)
        timeStatus = SetFileDateTime(entry, plan.when);
    const platform::Status attributeStatus = entry.writeAttributes(newAttributeWord(before, plan.boxes));
    // One question per entry: the first failure is the one the user hears of.
    return timeStatus ? attributeStatus : timeStatus;
}

void ApplyRun::writeAhead(std::deque<Ahead>& ahead, std::size_t durable, const ApplyPlan& plan,
                          worklist::RowPool& writers) {
    const std::size_t count = std::min({ahead.size(), durable, kWriteAhead});
    writers.run(count, [&](platform::FileSystemPass&, std::size_t k) {
        Ahead& item = ahead[k];
        if (!item.entry) {
            item.written = item.entry.failure();
            return;
        }
        item.before = item.entry.value()->state();
        item.written = writeEntry(*item.entry.value(), plan);
    });
}

void ApplyRun::closeAll(std::vector<std::unique_ptr<platform::OpenEntry>>& entries,
                        worklist::RowPool& closers) {
    closers.run(entries.size(), [&](platform::FileSystemPass&, std::size_t k) { entries[k].reset(); });
    entries.clear();
}

void ApplyRun::putBack(std::deque<Ahead>& ahead, worklist::RowPool* writers, JournalWriter* journal) {
    std::vector<Ahead*> written;
    for (Ahead& item : ahead) {
        if (item.written && item.entry)
            written.push_back(&item);
    }
    if (written.empty())
        return;
    std::vector<platform::Status> results(written.size());
    const auto restore = [&](std::size_t k) {
        results[k] = written[k]->entry.value()->restore(written[k]->before);
    };
    if (writers != nullptr) {
        writers->run(written.size(), [&](platform::FileSystemPass&, std::size_t k) { restore(k); });
    } else {
        for (std::size_t k = 0; k < written.size(); ++k)
            restore(k);
    }
    std::string notRestored;
    for (std::size_t k = 0; k < written.size(); ++k) {
        // The journal learns what the entry holds now: put back, or not.
        if (journal != nullptr)
            journal->after(written[k]->sequence, written[k]->entry.value()->state());
        if (!results[k])
            notRestored += platform::displayText(m_rows.path(written[k]->row)) + " (" +
                           results[k].failure().reason + ")\n";
    }
    if (!notRestored.empty()) {
        notRestored.pop_back();
        m_ui.showMessage(texts::notPutBack(notRestored), platform::UserInterface::Icon::Stop);
    }
}

std::string journalFailureText(const platform::Path& folder, const platform::Failure& failure) {
    return texts::journalFailure(platform::displayText(folder), failure.reason, failure.code);
}

}  // namespace tolvane::changes
