#include "platform/posix/link_target.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/posix/unique_fd.h"

namespace tolvane::platform::posix {

namespace {

// Workers left behind on targets that did not answer, at most: each holds a
// thread and a descriptor for as long as its look-up hangs.
constexpr int kMostStuck = 4;

struct Question {
    UniqueFd folder;  // a handle of its own: the asker's may be closed while a look-up hangs
    std::string name;
    LinkTargetLookup lookup = nullptr;
    struct stat target {};
    int error = 0;
    bool answered = false;
    bool givenUp = false;  // the asker stopped waiting while a worker had it
};

// The workers and their queue. Never destroyed: a worker may still hang in a
// look-up when the program ends.
class Workers {
public:
    LinkTarget ask(LinkTargetLookup lookup, int folderFd, const char* name, std::chrono::milliseconds limit) {
        auto question = std::make_shared<Question>();
        question->lookup = lookup;
        question->name = name;
        std::unique_lock lock(m_mutex);
        if (m_stuck >= kMostStuck)
            return LinkTarget::kNoAnswer;
        question->folder.reset(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
        if (!question->folder.valid())
            return LinkTarget::kOther;  // out of descriptors: the kind says no more than "link"
        m_queue.push_back(question);
        if (m_idle == 0)
            std::thread([this] { work(); }).detach();
        else
            m_work.notify_one();
        if (!m_answered.wait_for(lock, limit, [&] { return question->answered; })) {
            const auto queued = std::find(m_queue.begin(), m_queue.end(), question);
            if (queued != m_queue.end()) {
                m_queue.erase(queued);
            } else {
                question->givenUp = true;
                ++m_stuck;
            }
            return LinkTarget::kNoAnswer;
        }
        if (question->error != 0)
            return LinkTarget::kOther;
        return S_ISDIR(question->target.st_mode) ? LinkTarget::kFolder : LinkTarget::kOther;
    }

private:
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_work.wait(lock, [this] { return !m_queue.empty(); });
            --m_idle;
            const std::shared_ptr<Question> question = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            const int error =
                question->lookup(question->folder.get(), question->name.c_str(), &question->target);
            question->folder.reset();
            lock.lock();
            question->error = error;
            question->answered = true;
            if (question->givenUp)
                --m_stuck;
            m_answered.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_answered;
    std::deque<std::shared_ptr<Question>> m_queue;
    int m_idle = 0;
    int m_stuck = 0;
};

Workers& workers() {
    static Workers* const instance = new Workers;
    return *instance;
}

}  // namespace

int lookUpLinkTarget(int folderFd, const char* name, struct stat* out) {
    return ::fstatat(folderFd, name, out, AT_NO_AUTOMOUNT) == 0 ? 0 : errno;
}

LinkTarget linkTarget(LinkTargetLookup lookup, int folderFd, const char* name,
                      std::chrono::milliseconds limit) {
    return workers().ask(lookup, folderFd, name, limit);
}

}  // namespace tolvane::platform::posix
