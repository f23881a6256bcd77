// Measures the drop intake and the refresh side by side with the least work
// the job needs:
//   (a) a minimal walk: readdir, one lstat and one attribute read per entry;
//   (b) our intake of the whole tree plus its closing refresh, through the
//       real list model and view on the offscreen platform;
//   (c) one more refresh of every row, against the bare per-entry queries
//       (one lstat and one attribute read per listed path);
//   (d) the peak resident memory, and the longest pause between two turns of
//       the event loop during the intake.
// usage: intake_bench ROOT   (a tree made by tolvane_tree_gen)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "bench/peak_rss.h"
#include "platform/file_system.h"
#include "platform/qt/qt_progress_bar.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/qt_user_interface.h"
#include "platform/qt/work_list_model.h"
#include "platform/qt/work_list_view.h"
#include "worklist/worklist.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double bestOf(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, seconds(Clock::now() - start));
    }
    return best;
}

// readdir, one lstat and one attribute read per entry, subfolders entered.
long minimalWalk(const std::string& root) {
    long entries = 0;
    std::vector<std::string> pending{root};
    char value[256];
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = folder + "/" + entry->d_name;
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
            ++entries;
            if (S_ISDIR(st.st_mode))
                pending.push_back(path);
        }
        ::closedir(dir);
    }
    return entries;
}

// The window's feedback with the intake's pauses counted and the time spent
// in them summed.
class TimedUi : public tolvane::platform::UserInterface {
public:
    explicit TimedUi(tolvane::platform::UserInterface& real) : m_real(real) {}
    void showMessage(const std::string& text, Icon icon) override { m_real.showMessage(text, icon); }
    bool askYesNo(const std::string& text) override { return m_real.askYesNo(text); }
    bool askQuestion(const std::string& text) override { return m_real.askQuestion(text); }
    void setBusy(bool busy) override { m_real.setBusy(busy); }
    void beep() override { m_real.beep(); }
    void processPendingEvents() override {
        const auto start = Clock::now();
        m_real.processPendingEvents();
        inEvents += seconds(Clock::now() - start);
        ++pauses;
    }

    void repaintOnly() override { m_real.repaintOnly(); }
    void answerWithoutInput() override { m_real.answerWithoutInput(); }

    double inEvents = 0;
    long pauses = 0;

private:
    tolvane::platform::UserInterface& m_real;
};

// Notes the longest time between two turns of the event loop: a zero timer
// fires once on every turn.
class LoopWatch {
public:
    LoopWatch() {
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest = std::max(longest, seconds(now - m_last));
            m_last = now;
        });
    }
    void start() {
        m_last = Clock::now();
        m_ticker.start(0);
    }
    void stop() {
        longest = std::max(longest, seconds(Clock::now() - m_last));
        m_ticker.stop();
    }

    double longest = 0;

private:
    QTimer m_ticker;
    Clock::time_point m_last = Clock::now();
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];

    long entries = minimalWalk(root);  // warms the caches for both sides
    const double walk = bestOf(3, [&] { entries = minimalWalk(root); });

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    const auto fileSystem = tolvane::platform::makeNativeFileSystem();
    const auto regional = tolvane::platform::makeNativeRegionalFormat();
    auto* model = new tolvane::platform::WorkListModel(QIcon(), QIcon(), *regional, &host);
    auto* view = new tolvane::platform::WorkListView(&host);
    view->setWorkListModel(model);
    auto* status = new tolvane::platform::QtStatusBar(96, &host);
    auto* bar = new QProgressBar(&host);
    layout->addWidget(view);
    layout->addWidget(bar);
    layout->addWidget(status);
    host.resize(640, 400);
    host.show();
    QApplication::processEvents();
    tolvane::platform::QtProgressBar progress(bar);
    tolvane::platform::QtUserInterface realUi(&host);
    TimedUi ui(realUi);
    tolvane::worklist::WorkList list(*model, *status, progress, ui, *fileSystem);

    // As the window does: a long sort lets the loop answer while it is worked out.
    model->setAnswer([&ui] { ui.answerWithoutInput(); });
    Clock::duration refreshInIntake{};
    LoopWatch watch;
    list.setRefreshHandler([&] {
        const auto start = Clock::now();
        list.ChkSituation(false);
        refreshInIntake = Clock::now() - start;
    });
    // The watch covers the whole drop, its closing sort and refresh included.
    Clock::time_point closingStart{};
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, [&] {
        if (closingStart == Clock::time_point{})
            closingStart = Clock::now();
    });
    watch.start();
    const auto intakeStart = Clock::now();
    list.takeDrop(std::vector<tolvane::platform::Path>{root});
    QApplication::processEvents();
    double intake = seconds(Clock::now() - intakeStart);
    watch.stop();
    const double closing = closingStart == Clock::time_point{} ? 0.0 : seconds(Clock::now() - closingStart);
    const long rss = tolvane::bench::peakRssMb();
    const double gap = watch.longest;
    // Two more intakes into an emptied list: the best of three, as for the walk.
    for (int again = 0; again < 2; ++again) {
        model->clear();
        QApplication::processEvents();
        const auto start = Clock::now();
        list.takeDrop(std::vector<tolvane::platform::Path>{root});
        QApplication::processEvents();
        intake = std::min(intake, seconds(Clock::now() - start));
    }

    const double refresh = bestOf(3, [&] { list.ChkSituation(false); });
    const std::size_t rows = model->count();
    const double bare = bestOf(3, [&] {
        char value[256];
        for (std::size_t row = 0; row < rows; ++row) {
            const tolvane::platform::Path path = model->path(row);
            struct stat st {};
            ::lstat(path.c_str(), &st);
            ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
        }
    });

    std::printf("tree: %s, %ld entries walked, %zu rows listed\n", root.c_str(), entries, rows);
    std::printf("(a) minimal walk                      %8.3f s\n", walk);
    std::printf("(b) intake + first refresh            %8.3f s   (best of 3; refresh part %.3f s)\n", intake,
                seconds(refreshInIntake));
    std::printf("(c) one refresh of all rows           %8.3f s\n", refresh);
    std::printf("    bare per-entry queries            %8.3f s\n", bare);
    std::printf("(d) peak RSS                          %8ld MB\n", rss);
    std::printf("    longest gap between event loop runs %6.3f s   (the whole drop; target <= 0.1)\n", gap);
    std::printf("    closing sort and refresh          %8.3f s\n", closing);
    std::printf("    pauses of the intake              %8ld     (%.3f s running events)\n", ui.pauses,
                ui.inEvents);
    std::printf("ratio (b)/(a) = %.2f   (target <= 1.5)\n", intake / walk);
    std::printf("ratio (c)/bare = %.2f  (target <= 1.5)\n", refresh / bare);
    std::printf("ratio (a)/(b) = %.2f   (on a share: target >= 5)\n", walk / intake);
    std::printf("intake seconds: %.6f\n", intake);
    return 0;
}
