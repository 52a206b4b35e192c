#include "PelorinCore/Models/RawDeviceAccessError.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

using E = RawDeviceAccessError;

struct Description {
    std::string en;
    std::string tr;
};

// " (detail)", or nothing when there is no detail.
std::string parenthesised(const std::string& detail) { return detail.empty() ? "" : " (" + detail + ")"; }

Description describeCase(const E::InvalidDevicePath& c) {
    return {"Invalid raw disk device path: " + c.path, "Geçersiz ham disk aygıt yolu: " + c.path};
}

Description describeCase(const E::SipProtectedBootDisk& c) {
    return {"macOS System Integrity Protection (SIP) blocks raw sector reads on the live internal boot SSD (" +
                c.devicePath + "). Use the APFS Local Snapshots or Quick Scavenger tab instead.",
            "macOS Sistem Bütünlüğü Koruması (SIP), aktif dahili sistem SSD'sinde (" + c.devicePath +
                ") ham sektör okumasını engeller. Bunun yerine APFS Yerel Snapshot veya Hızlı Avcı sekmesini "
                "kullanın."};
}

Description describeCase(const E::TccPermissionRequired& c) {
    return {"macOS Privacy (Removable Volumes / Full Disk Access) blocked raw read access to " + c.path +
                parenthesised(c.detail) +
                ". Grant Full Disk Access to Pelorin in System Settings → Privacy & Security and relaunch the app.",
            "macOS gizlilik koruması (Çıkarılabilir Diskler / Tam Disk Erişimi) " + c.path +
                " aygıtının ham okunmasını engelledi" + parenthesised(c.detail) +
                ". Sistem Ayarları → Gizlilik ve Güvenlik → Tam Disk Erişimi altından Pelorin'ya izin verip "
                "uygulamayı yeniden başlatın."};
}

Description describeCase(const E::DeviceBusy& c) {
    return {"Device " + c.path + " is busy because a volume on it is in use" + parenthesised(c.detail) +
                ". Close Finder windows or apps using the drive and try again.",
            c.path + " aygıtı üzerindeki bir birim kullanımda olduğu için meşgul" + parenthesised(c.detail) +
                ". Diski kullanan Finder pencerelerini veya uygulamaları kapatıp tekrar deneyin."};
}

Description describeCase(const E::PermissionDenied& c) {
    return {"Could not open " + c.path + " read-only: " + c.detail,
            c.path + " salt-okunur olarak açılamadı: " + c.detail};
}

Description describeCase(const E::ElevationFailed& c) {
    return {"Privileged read-only disk access failed: " + c.message,
            "Ayrıcalıklı salt-okunur disk erişimi başarısız oldu: " + c.message};
}

Description describeCase(const E::HelperBinaryMissing&) {
    return {"macOS /usr/libexec/authopen utility was not found on this system.",
            "Bu sistemde macOS /usr/libexec/authopen aracı bulunamadı."};
}

Description describeCase(const E::UserCancelled&) {
    return {"Administrator authorization was cancelled.", "Yönetici yetkilendirmesi iptal edildi."};
}

Description describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

RawDeviceAccessError::RawDeviceAccessError(Case errorCase)
    : case_(std::move(errorCase)), english_(describe(case_).en) {}

std::string RawDeviceAccessError::localizedDescription() const {
    const auto description = describe(case_);
    return vyra::vyraText(description.en, description.tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace pelorin
