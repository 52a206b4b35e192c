#pragma once
// The opens of files in folders of a test's own, and of the folders themselves (a listing of one), as the
// kernel reports them (inotify): what the program under test read, whichever of its processes read it.

#include <filesystem>
#include <map>
#include <vector>

namespace testsupport {

class FileOpens {
public:
    explicit FileOpens(const std::vector<std::filesystem::path>& folders);
    ~FileOpens();
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // The opens since the last call, by path.
    std::map<std::filesystem::path, int> take();

private:
    int fd_;
    std::map<int, std::filesystem::path> folders_;
};

}  // namespace testsupport
