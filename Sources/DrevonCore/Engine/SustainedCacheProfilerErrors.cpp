/*
 * Builds the errors a sustained-write profile can end with, each a ProfilerError that carries an
 * errno and the same message in English and Turkish. The public functions choose the code and fill
 * in the wording, and all of them go through one helper that fixes the POSIX domain. Four have a
 * fixed code, while the scratch-file and write errors take the caller's errno and spell it out.
 */
#include "DrevonCore/Engine/SustainedCacheProfilerErrors.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace drevon::profileErrors {
namespace {

// The error is returned, not thrown, so raising it is left to the caller.
ProfilerError error(int code, std::string english, const std::string& turkish) {
    return ProfilerError(ProfilerError::kPosixDomain, code, std::move(english), turkish);
}

// The generic category maps POSIX errno values to text. Both languages embed this same text, so
// the Turkish message may hold a reason that is not in Turkish.
std::string reasonOf(int code) { return std::generic_category().message(code); }

}  // namespace

ProfilerError noPermission(const std::filesystem::path& folder) {
    return error(EACCES,
                 fmt::format("No permission to write in {}; choose a folder you may write in, or run as its owner.",
                             folder.string()),
                 fmt::format("{} içine yazma izniniz yok; yazabildiğiniz bir klasör seçin ya da sahibi olarak "
                             "çalıştırın.",
                             folder.string()));
}

ProfilerError readOnly(const std::filesystem::path& folder) {
    return error(EROFS,
                 fmt::format("{} is on a read-only file system; choose a folder on a writable volume.", folder.string()),
                 fmt::format("{} salt-okunur bir dosya sisteminde; yazılabilir bir birimde bir klasör seçin.",
                             folder.string()));
}

// EINVAL does not identify this case by itself, since a scratch file that cannot be created may
// carry the same code; only the wording tells them apart.
ProfilerError inMemory(const std::filesystem::path& folder) {
    return error(EINVAL,
                 fmt::format("{} is in memory (tmpfs), not on a disk: it has no write cache to profile. Choose a "
                             "folder on the drive to test.",
                             folder.string()),
                 fmt::format("{} bellekte (tmpfs), bir diskte değil: ölçülecek bir yazma önbelleği yok. Test edilecek "
                             "sürücüde bir klasör seçin.",
                             folder.string()));
}

// Both figures are printed as MiB without conversion, so bytes have to be converted before the
// call.
ProfilerError notEnoughSpace(std::int64_t neededMB, std::int64_t availableMB) {
    return error(ENOSPC,
                 fmt::format("Not enough free space for the sustained-write profile (need {} MiB, available {} MiB).",
                             neededMB, availableMB),
                 fmt::format("Sürekli yazım profili için yeterli boş alan yok ({} MiB gerekli, {} MiB mevcut).",
                             neededMB, availableMB));
}

// The errno comes in as a value because formatting the message could overwrite the global one.
ProfilerError cannotCreateScratch(const std::filesystem::path& scratch, int code) {
    return error(code, fmt::format("Cannot create the profile's scratch file at {}: {}.", scratch.string(), reasonOf(code)),
                 fmt::format("Profilin geçici dosyası {} konumunda oluşturulamadı: {}.", scratch.string(),
                             reasonOf(code)));
}

ProfilerError writeStopped(std::int64_t atMB, int code) {
    // Only a full volume gets the hint about free space; the code stays ENOSPC, so callers can
    // still branch on it.
    if (code == ENOSPC) {
        return error(code,
                     fmt::format("Write stopped early at {} MiB ({}) \u2014 volume may be out of free space.", atMB,
                                 reasonOf(code)),
                     fmt::format("Yazma {} MiB'de erken durdu ({}) \u2014 birimde boş alan kalmamış olabilir.", atMB,
                                 reasonOf(code)));
    }
    if (code == EIO) {
        return error(code, fmt::format("Write failed at {} MiB: the medium refused the data ({}).", atMB, reasonOf(code)),
                     fmt::format("Yazma {} MiB'de başarısız oldu: ortam veriyi kabul etmedi ({}).", atMB,
                                 reasonOf(code)));
    }
    // Any other errno is reported with the system's own reason and no guess at the cause.
    return error(code, fmt::format("Write stopped at {} MiB ({}).", atMB, reasonOf(code)),
                 fmt::format("Yazma {} MiB'de durdu ({}).", atMB, reasonOf(code)));
}

}  // namespace drevon::profileErrors
