#pragma once
// Another user racing a privileged run: a child process with that user's ids exchanging two names (RENAME_EXCHANGE)
// over and over, from before the constructor returns until the object goes.

#include <sys/types.h>

#include <filesystem>

namespace testsupport {

class NameSwapper {
public:
    // Returns once the child has exchanged the names at least once; throws std::runtime_error when it cannot.
    NameSwapper(const std::filesystem::path& first, const std::filesystem::path& second, uid_t user = 65534);
    ~NameSwapper();
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

private:
    pid_t child_ = -1;
};

}  // namespace testsupport
