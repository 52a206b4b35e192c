#pragma once
// Where the tests that read existing files read a mounted volume. The system volume's own files are mostly the
// system's, so there they read the user's home folder, unless it holds too little to read (a new account has
// next to nothing in it): then the volume itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace drevon {

// The folder to read for the volume mounted at `mountPoint`, for a test that means to read `wantedBytes` of any
// readable file, hidden ones included.
std::string readingRoot(const std::string& mountPoint, std::uint64_t wantedBytes, const std::filesystem::path& home);
// The same for a test that picks its files: `findsEnough` says whether it would find enough to read in a folder,
// counting only the files it reads.
std::string readingRoot(const std::string& mountPoint, const std::filesystem::path& home,
                        const std::function<bool(const std::filesystem::path&)>& findsEnough);

// Whether the readable regular files below `folder` come to `bytes`. The walk stops as soon as they do, and a
// tree with more entries than any reading test looks at counts as holding enough. Before each entry it waits
// while `isPaused` and ends once `shouldCancel` (then answering no: what was not walked was not counted).
bool holdsFilesToRead(const std::filesystem::path& folder, std::uint64_t bytes,
                      const std::function<bool()>& isPaused = {}, const std::function<bool()>& shouldCancel = {});

}  // namespace drevon
