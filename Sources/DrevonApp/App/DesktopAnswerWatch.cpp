#include "DrevonApp/App/DesktopAnswerWatch.hpp"

#include <system_error>
#include <utility>

namespace drevon::app {

DesktopAnswerWatch::DesktopAnswerWatch(Scheduler& scheduler, Lookup lookup,
                                       const std::vector<std::filesystem::path>& folders, AnswerHandler onAnswer)
    : scheduler_(scheduler),
      lookup_(std::move(lookup)),
      onAnswer_(std::move(onAnswer)),
      token_(std::make_shared<Token>(Token{this})) {
    try {
        monitor_ = host::makeFolderEventMonitor([this] { ask(); });
    } catch (const std::system_error&) {
        monitor_.reset();
    }
    if (monitor_) {
        for (const auto& folder : folders) {
            // A folder made later (the user's first own list) shows as an entry created in its parent.
            if (!monitor_->watch(folder) && folder.has_parent_path()) monitor_->watch(folder.parent_path());
        }
    }
    ask();
}

DesktopAnswerWatch::~DesktopAnswerWatch() {
    // Posted answers run on this thread, so none runs meanwhile; the token goes last, when nothing can post.
    monitor_.reset();
    workers_.joinAll();
}

void DesktopAnswerWatch::ask() {
    const std::lock_guard lock(mutex_);
    ++asked_;
    if (running_) return;
    running_ = true;
    workers_.start([this] { answerWhileAsked(); });
}

void DesktopAnswerWatch::answerWhileAsked() {
    for (;;) {
        std::uint64_t asking = 0;
        {
            const std::lock_guard lock(mutex_);
            if (answered_ == asked_) {
                running_ = false;
                return;
            }
            asking = asked_;
        }
        bool answer = false;
        bool found = true;
        try {
            answer = lookup_();
        } catch (...) {
            found = false;
        }
        {
            const std::lock_guard lock(mutex_);
            answered_ = asking;
        }
        if (!found) continue;
        scheduler_.post([token = std::weak_ptr(token_), answer] {
            if (const auto alive = token.lock()) alive->watch->onAnswer_(answer);
        });
    }
}

}  // namespace drevon::app
