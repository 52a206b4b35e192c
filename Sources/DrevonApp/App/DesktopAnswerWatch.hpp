#pragma once
// An answer read from the desktop's own files (which application takes a kind of link), asked on a worker thread
// once and again whenever one of the folders it is read from changes. Each answer reaches the main thread through
// the scheduler, in the order they were asked; the main thread never waits for one. Changes that come while a
// look-up runs are answered by one more look-up after it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "DrevonApp/App/Scheduler.hpp"
#include "DrevonApp/App/WorkerThreads.hpp"
#include "HostPlatform/FolderEvents.hpp"

namespace drevon::app {

class DesktopAnswerWatch {
public:
    using Lookup = std::function<bool()>;
    using AnswerHandler = std::function<void(bool)>;

    // Asks at once. A folder that cannot be watched (not there yet) is watched through its parent; with no watch
    // at all the answer is asked this once only. A look-up that throws gives no answer.
    DesktopAnswerWatch(Scheduler& scheduler, Lookup lookup, const std::vector<std::filesystem::path>& folders,
                       AnswerHandler onAnswer);
    // Stops watching and waits for a look-up running; answers not yet delivered are dropped.
    ~DesktopAnswerWatch();
    DesktopAnswerWatch(const DesktopAnswerWatch&) = delete;
    DesktopAnswerWatch& operator=(const DesktopAnswerWatch&) = delete;

private:
    struct Token {
        DesktopAnswerWatch* watch;
    };

    void ask();
    void answerWhileAsked();

    Scheduler& scheduler_;
    Lookup lookup_;
    AnswerHandler onAnswer_;
    std::shared_ptr<Token> token_;
    std::mutex mutex_;
    std::uint64_t asked_ = 0;
    std::uint64_t answered_ = 0;
    bool running_ = false;
    std::unique_ptr<host::FolderEventMonitor> monitor_;
    WorkerThreads workers_;
};

}  // namespace drevon::app
