#pragma once
// The scheduler of the running program: tasks run on the thread of the Qt event loop that owns the scheduler.

#include <map>
#include <memory>

#include <QObject>

#include "DrevonApp/App/Scheduler.hpp"

class QTimer;

namespace drevon::app {

class QtScheduler final : public Scheduler {
public:
    // Lives on the calling thread, which must run a Qt event loop.
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void post(Task task) override;
    TaskID postDelayed(Duration delay, Task task) override;
    void cancel(TaskID id) override;
    MonotonicTime now() const override;
    WallTime wallNow() const override;

private:
    // Queued calls and timers are tied to this object, so none reaches a destroyed scheduler.
    std::unique_ptr<QObject> context_;
    std::map<TaskID, QTimer*> timers_;
    TaskID lastID_ = 0;
};

}  // namespace drevon::app
