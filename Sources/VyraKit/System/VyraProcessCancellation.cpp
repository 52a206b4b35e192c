/*
 * Joins a one-way stop flag with a weak link to one child process, both guarded by the same mutex.
 */
#include "VyraKit/System/VyraProcessCancellation.hpp"

#include "VyraKit/System/VyraChildProcess.hpp"

namespace vyra {

bool VyraProcessCancellation::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void VyraProcessCancellation::attach(const std::shared_ptr<VyraChildProcess>& process) {
    std::lock_guard guard(lock_);
    process_ = process;
    // Whichever of attach() and cancel() comes second terminates the process.
    if (cancelled_ && process) process->terminate();
}

void VyraProcessCancellation::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
    if (const auto process = process_.lock()) process->terminate();
}

}  // namespace vyra
