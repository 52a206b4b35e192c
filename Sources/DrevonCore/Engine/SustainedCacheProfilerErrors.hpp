#pragma once
// Why a sustained-write profile could not run or stopped, in words, English and Turkish, each a ProfilerError of
// the POSIX domain whose code is the errno it stands for.

#include <cstdint>
#include <filesystem>

#include "DrevonCore/Engine/ProfilerError.hpp"

namespace drevon::profileErrors {

ProfilerError noPermission(const std::filesystem::path& folder);
ProfilerError readOnly(const std::filesystem::path& folder);
// The folder lives in memory (tmpfs): there is no disk's write cache under it.
ProfilerError inMemory(const std::filesystem::path& folder);
ProfilerError notEnoughSpace(std::int64_t neededMB, std::int64_t availableMB);
ProfilerError cannotCreateScratch(const std::filesystem::path& scratch, int error);
// A chunk that could not be written in full: a full volume, a medium that refused the data, or what the system said.
ProfilerError writeStopped(std::int64_t atMB, int error);

}  // namespace drevon::profileErrors
