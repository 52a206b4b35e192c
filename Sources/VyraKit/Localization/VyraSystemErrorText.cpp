/*
 * Puts system errors into the interface language through one table of errno values with an English
 * and a Turkish text each. A number is looked up directly. A message is first turned back into its
 * number, by comparing it with the system's wording for each table entry, and then takes the same
 * path. What the table doesn't hold comes back in the system's words.
 */
#include "VyraKit/Localization/VyraSystemErrorText.hpp"

#include <cerrno>
#include <string_view>
#include <system_error>

#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

namespace {

struct Reason {
    int code;
    std::string_view en;
    std::string_view tr;
};

constexpr Reason reasons[] = {
    {ENOSPC, "No space left on the device", "Aygıtta yer kalmadı"},
    {EDQUOT, "The disk quota is used up", "Disk kotası doldu"},
    {EACCES, "Permission denied", "Erişim izni yok"},
    {EPERM, "Operation not permitted", "İşleme izin verilmiyor"},
    {EROFS, "The file system is read-only", "Dosya sistemi salt-okunur"},
    {ENOENT, "No such file or folder", "Böyle bir dosya ya da klasör yok"},
    {ENOTDIR, "A part of the path is not a folder", "Yolun bir parçası klasör değil"},
    {EISDIR, "It is a folder", "Bu bir klasör"},
    {EEXIST, "It already exists", "Zaten var"},
    {ENAMETOOLONG, "The name is too long", "Ad çok uzun"},
    {ELOOP, "Too many symbolic links", "Çok fazla sembolik bağlantı"},
    {EIO, "Input/output error", "Giriş/çıkış hatası"},
    {EBUSY, "The device or resource is busy", "Aygıt ya da kaynak meşgul"},
    {ENXIO, "No such device or address", "Böyle bir aygıt ya da adres yok"},
    {ENODEV, "No such device", "Böyle bir aygıt yok"},
    {ETIMEDOUT, "The operation timed out", "İşlem zaman aşımına uğradı"},
    {EMFILE, "Too many open files", "Çok fazla açık dosya var"},
    {ENOMEM, "Not enough memory", "Yeterli bellek yok"},
    {EINVAL, "Invalid argument", "Geçersiz bağımsız değişken"},
};

}  // namespace

std::string vyraSystemErrorText(int errnoCode, VyraLanguage language) {
    for (const auto& reason : reasons) {
        if (reason.code == errnoCode) return vyraText(reason.en, reason.tr, std::nullopt, language);
    }
    return std::generic_category().message(errnoCode);
}

std::string vyraSystemMessageText(const std::string& systemMessage, VyraLanguage language) {
    for (const auto& reason : reasons) {
        // The comparison uses the system's wording, not the English column, because the two can
        // differ: with glibc, ENOENT reads "No such file or directory", while the table says
        // "folder". The match is exact, so a message with a path or prefix around it is returned
        // unchanged.
        if (systemMessage == std::generic_category().message(reason.code)) {
            return vyraSystemErrorText(reason.code, language);
        }
    }
    return systemMessage;
}

}  // namespace vyra
