#include "HostPlatform/DelayedTaskQueue.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace host {

struct DelayedTaskQueue::State final : Clock::Timed {
    explicit State(Clock& c) : clock(c) {}

    using Key = std::pair<Clock::MonotonicTime, std::uint64_t>;

    Clock& clock;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<Key, Task> tasks;
    std::uint64_t nextSequence = 0;
    bool stopped = false;
    bool draining = false;  // a manual clock is running due tasks
    std::optional<std::thread::id> runningOn;

    std::optional<Clock::MonotonicTime> nextDeadline() const override {
        std::lock_guard lock(mutex);
        // While due tasks are being run, that loop picks up whatever else falls due.
        if (stopped || draining || tasks.empty()) return std::nullopt;
        return tasks.begin()->first.first;
    }

    void runDue() override {
        std::unique_lock lock(mutex);
        if (draining) return;
        draining = true;
        while (!stopped && !tasks.empty() && tasks.begin()->first.first <= clock.now()) runFirst(lock);
        draining = false;
    }

    // Runs the first task without the lock, so it may schedule, cancel and read the clock.
    void runFirst(std::unique_lock<std::mutex>& lock) {
        auto node = tasks.extract(tasks.begin());
        runningOn = std::this_thread::get_id();
        lock.unlock();
        try {
            node.mapped()();
        } catch (...) {
            // Nothing above the queue could handle it; the other tasks still deserve to run.
        }
        lock.lock();
        runningOn.reset();
        changed.notify_all();
    }

    void work() {
        std::unique_lock lock(mutex);
        while (!stopped) {
            if (tasks.empty()) {
                changed.wait(lock);
                continue;
            }
            const auto due = tasks.begin()->first.first;
            const auto now = clock.now();
            if (due > now) {
                changed.wait_for(lock, due - now);
                continue;
            }
            runFirst(lock);
        }
    }
};

bool DelayedTaskQueue::Handle::cancel() {
    const auto state = state_.lock();
    if (!state) return false;
    std::lock_guard lock(state->mutex);
    if (state->tasks.erase({due_, sequence_}) == 0) return false;
    state->changed.notify_all();
    return true;
}

DelayedTaskQueue::DelayedTaskQueue(Clock& clock) : state_(std::make_shared<State>(clock)) {
    if (!clock.drive(state_)) {
        // The thread shares the state, so it stays valid if the queue is destroyed from one of its own tasks.
        worker_ = std::thread([state = state_] { state->work(); });
    }
}

DelayedTaskQueue::~DelayedTaskQueue() { stop(); }

DelayedTaskQueue::Handle DelayedTaskQueue::schedule(Clock::Duration delay, Task task) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return {};
    const auto due = state_->clock.now() + std::max(delay, Clock::Duration::zero());
    const auto sequence = state_->nextSequence++;
    state_->tasks.emplace(State::Key{due, sequence}, std::move(task));
    state_->changed.notify_all();
    return Handle(state_, due, sequence);
}

void DelayedTaskQueue::cancelAll() {
    std::lock_guard lock(state_->mutex);
    state_->tasks.clear();
    state_->changed.notify_all();
}

void DelayedTaskQueue::stop() {
    const auto self = std::this_thread::get_id();
    {
        std::unique_lock lock(state_->mutex);
        state_->stopped = true;
        state_->tasks.clear();
        state_->changed.notify_all();
        if (!worker_.joinable()) {
            // On a manual clock a task may be running in another thread that advanced the clock.
            state_->changed.wait(lock, [&] { return !state_->runningOn || *state_->runningOn == self; });
        }
    }
    if (worker_.joinable()) {
        if (worker_.get_id() == self) {
            worker_.detach();  // stopped from one of its own tasks: the thread ends when that task returns
        } else {
            worker_.join();
        }
    }
}

}  // namespace host
