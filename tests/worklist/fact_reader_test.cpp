// The refresh's reads in parallel give exactly what one reader gives.
#include "worklist/fact_reader.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "platform/row_store.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

namespace tolvane::worklist {
namespace {

using platform::Path;

TEST(FactReader, ManyReadersGiveWhatOneGivesInRowOrder) {
    test::TempDir dir;
    test::FailingFileSystem fs;
    platform::RowStore rows;
    // Files in several folders, flags of every kind, some gone by the time of reading.
    for (int i = 0; i < 1000; ++i) {
        const Path path = dir.makeFile("d" + std::to_string(i % 7) + "/f" + std::to_string(i));
        // Whatever of it the file system keeps (Wine keeps less): the readers must agree on it.
        (void)test::writeAttributes(fs.real(), path, static_cast<platform::AttributeWord>(i % 16) & 0x27);
        rows.addPath(path, false);
    }
    rows.addPath(dir.path() / "weg.txt", false);
    fs.failOn(test::FailingFileSystem::Operation::kReadEntry, dir.path() / "d3" / "f10",
              {13, "Zugriff verweigert"});

    FactReader one(fs, rows, 1);
    FactReader many(fs, rows, 8);
    EXPECT_EQ(one.threads(), 1u);
    EXPECT_EQ(many.threads(), 8u);
    // Slices that do not start at the top, several times over the same readers.
    for (const auto& [first, count] :
         {std::pair<std::size_t, std::size_t>{0, rows.count()}, {5, 500}, {1000, 1}, {7, 0}}) {
        const auto alone = one.read(first, count);
        const auto together = many.read(first, count);
        ASSERT_EQ(alone.size(), count);
        ASSERT_EQ(together.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(alone[i].ok(), together[i].ok()) << first + i;
            if (alone[i].ok()) {
                EXPECT_EQ(alone[i].value().attributes, together[i].value().attributes) << first + i;
                EXPECT_EQ(alone[i].value().lastWrite, together[i].value().lastWrite) << first + i;
            } else {
                EXPECT_EQ(alone[i].failure(), together[i].failure()) << first + i;
            }
        }
    }
    // The gone one and the injected one fail; the rest reads.
    std::size_t failed = 0;
    for (const auto& facts : many.read(0, rows.count()))
        failed += facts.ok() ? 0 : 1;
    EXPECT_EQ(failed, 2u);
}

// A share gets RowPool::kRemoteThreads; locally a short list is read by the
// caller alone, a long one by a thread a core.
TEST(FactReader, ThreadsFollowTheFileSystemAndTheLength) {
    test::TempDir dir;
    test::FailingFileSystem fs;
    platform::RowStore rows;
    for (std::size_t i = 0; i < RowPool::kLocalFrom; ++i)
        rows.addPath(dir.makeFile("f" + std::to_string(i)), false);
    const std::size_t cores =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, RowPool::kLocalThreads);
    EXPECT_EQ(FactReader(fs, rows).threads(), cores);
    rows.removeRows(0, 1);
    EXPECT_EQ(FactReader(fs, rows).threads(), 1u);
    fs.seemsRemote = true;
    EXPECT_EQ(FactReader(fs, rows).threads(), RowPool::kRemoteThreads);
}

}  // namespace
}  // namespace tolvane::worklist
