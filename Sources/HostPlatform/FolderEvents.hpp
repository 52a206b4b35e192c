#pragma once
// Change reports for folders, the stand-in of event sources on folder descriptors: an entry created,
// deleted, renamed or written, and the folder itself deleted or moved. Only the folders given are
// watched, not the folders below them.

#include <filesystem>
#include <functional>
#include <memory>

namespace host {

class FolderEventMonitor {
public:
    using Handler = std::function<void()>;

    virtual ~FolderEventMonitor() = default;
    // False when the folder cannot be watched (gone, not a folder, not readable, no watches left);
    // nothing is then reported for it.
    virtual bool watch(const std::filesystem::path& folder) = 0;
};

// inotify. The handler runs on the monitor's own thread, once per change. Once the monitor is
// destroyed no call is running and none will come; destroyed from within the handler, that one
// call finishes. Throws std::system_error when the system gives no inotify instance.
std::unique_ptr<FolderEventMonitor> makeFolderEventMonitor(FolderEventMonitor::Handler onChange);

}  // namespace host
