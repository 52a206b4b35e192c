#pragma once

#include <memory>
#include <mutex>

namespace vyra {

class VyraChildProcess;

// A thread-safe stop flag shared by a caller and the work it started. Once cancelled it stays
// cancelled. Runs attach their process, so a cancel terminates the tool that is running.
class VyraProcessCancellation {
public:
    VyraProcessCancellation() = default;
    VyraProcessCancellation(const VyraProcessCancellation&) = delete;
    VyraProcessCancellation& operator=(const VyraProcessCancellation&) = delete;

    bool isCancelled() const;
    // Remembers the process (weakly); terminates it at once when the token is already cancelled.
    void attach(const std::shared_ptr<VyraChildProcess>& process);
    // Marks the token cancelled and terminates the attached process if it still runs.
    void cancel();

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::weak_ptr<VyraChildProcess> process_;
};

}  // namespace vyra
