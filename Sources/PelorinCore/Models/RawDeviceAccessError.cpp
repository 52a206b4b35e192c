/*
 * Words each reason why raw reading was refused or failed, in English and Turkish. The constructor
 * passes the case and describe to the base class, and describe calls the describeCase overload for
 * the record held. The privacy refusal and the busy device also choose between macOS and Linux
 * advice by asking host::isSimulatedMachine, so one record can read differently on the two.
 * Details pass through detailInTurkish before they enter a Turkish sentence.
 */
#include "PelorinCore/Models/RawDeviceAccessError.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "PelorinCore/Models/AuthorizationHelperDetail.hpp"

namespace pelorin {
namespace {

using E = RawDeviceAccessError;

// " (detail)", or nothing when there is no detail.
std::string parenthesised(const std::string& detail) { return detail.empty() ? "" : " (" + detail + ")"; }

// The Turkish of a detail: the one written with it, else the helper's and the system's words in Turkish where
// known.
std::string detailInTurkish(const std::string& detail, const std::string& detailTR) {
    // Wording supplied with the error wins; the translation of the English detail is only the
    // fallback.
    return detailTR.empty() ? authorizationHelperDetailInTurkish(detail) : detailTR;
}

vyra::BilingualText describeCase(const E::InvalidDevicePath& c) {
    return {"Invalid raw disk device path: " + c.path, "Geçersiz ham disk aygıt yolu: " + c.path};
}

// The user is sent to other tabs because no permission lifts this block while the system runs from
// that disk.
vyra::BilingualText describeCase(const E::SipProtectedBootDisk& c) {
    const auto path = host::shownDevicePath(c.devicePath);
    return {"macOS System Integrity Protection (SIP) blocks raw sector reads on the live internal boot SSD (" +
                path + "). Use the APFS Local Snapshots or Quick Scavenger tab instead.",
            "macOS Sistem Bütünlüğü Koruması (SIP), aktif dahili sistem SSD'sinde (" + path +
                ") ham sektör okumasını engeller. Bunun yerine APFS Yerel Snapshot veya Hızlı Avcı sekmesini "
                "kullanın."};
}

// Yields one of three texts: Linux advice without a group, Linux advice naming the group, or the
// macOS settings advice. This record has no Turkish detail of its own, so each Turkish text
// translates the English one.
vyra::BilingualText describeCase(const E::TccPermissionRequired& c) {
    // Linux has no privacy settings to grant a raw read in: the device's owner and group decide.
    if (!host::isSimulatedMachine()) {
        // The node a user can find, with the alias beside it.
        const auto path = host::shownDevicePath(c.path);
        // Without a udev daemon a node may be root's alone: then no group membership helps.
        const auto group = host::readingGroupOfDevice(c.path);
        // Without a group to name, root is the only advice left; this return also guards the
        // dereferences of group below.
        if (!group) {
            return {"Reading " + path + " raw needs root" + parenthesised(c.detail) + ". Run it as root (sudo).",
                    path + " aygıtını ham okumak için root yetkisi gerekir" +
                        parenthesised(detailInTurkish(c.detail, "")) + ". Root olarak (sudo ile) çalıştırın."};
        }
        // For a group called disk the command reads "sudo usermod -aG disk $USER". The $USER stays
        // as literal text for the user's shell to expand. Logging in again matters because a
        // running session keeps the groups it started with.
        return {"Reading " + path + " raw needs root or membership in the " + *group + " group" +
                    parenthesised(c.detail) + ". Run it as root (sudo), or add your user to the " + *group +
                    " group (sudo usermod -aG " + *group + " $USER) and log in again.",
                path + " aygıtını ham okumak için root yetkisi ya da " + *group + " grubu üyeliği gerekir" +
                    parenthesised(detailInTurkish(c.detail, "")) +
                    ". Root olarak (sudo ile) çalıştırın ya da kullanıcınızı " + *group +
                    " grubuna ekleyip (sudo usermod -aG " + *group + " $USER) yeniden oturum açın."};
    }
    // The app must be relaunched because a process that is already running may not pick up a newly
    // granted Full Disk Access.
    return {"macOS Privacy (Removable Volumes / Full Disk Access) blocked raw read access to " + c.path +
                parenthesised(c.detail) +
                ". Grant Full Disk Access to Pelorin in System Settings → Privacy & Security and relaunch the app.",
            "macOS gizlilik koruması (Çıkarılabilir Diskler / Tam Disk Erişimi) " + c.path +
                " aygıtının ham okunmasını engelledi" + parenthesised(detailInTurkish(c.detail, "")) +
                ". Sistem Ayarları → Gizlilik ve Güvenlik → Tam Disk Erişimi altından Pelorin'ya izin verip "
                "uygulamayı yeniden başlatın."};
}

// Both variants name the same cause and differ in the advice and in how the path is shown: Linux
// uses the display form of the path, macOS the path as stored. An empty detail drops its brackets
// as well, so the sentence still reads whole.
vyra::BilingualText describeCase(const E::DeviceBusy& c) {
    // Linux has no Finder: the detail names the programs holding the drive, where they could be seen.
    if (!host::isSimulatedMachine()) {
        const auto path = host::shownDevicePath(c.path);
        return {"Device " + path + " is busy because a volume on it is in use" + parenthesised(c.detail) +
                    ". Close the programs using the drive and try again.",
                path + " aygıtı üzerindeki bir birim kullanımda olduğu için meşgul" +
                    parenthesised(detailInTurkish(c.detail, c.detailTR)) +
                    ". Diski kullanan programları kapatıp tekrar deneyin."};
    }
    return {"Device " + c.path + " is busy because a volume on it is in use" + parenthesised(c.detail) +
                ". Close Finder windows or apps using the drive and try again.",
            c.path + " aygıtı üzerindeki bir birim kullanımda olduğu için meşgul" +
                parenthesised(detailInTurkish(c.detail, c.detailTR)) +
                ". Diski kullanan Finder pencerelerini veya uygulamaları kapatıp tekrar deneyin."};
}

// The detail ends the sentence after the colon, without brackets or an added full stop, so its own
// punctuation closes the message.
vyra::BilingualText describeCase(const E::PermissionDenied& c) {
    return {"Could not open " + c.path + " read-only: " + c.detail,
            c.path + " salt-okunur olarak açılamadı: " + detailInTurkish(c.detail, c.detailTR)};
}

// The message has the same role here as the detail in the other cases: the Turkish half prefers
// messageTR and otherwise translates message.
vyra::BilingualText describeCase(const E::ElevationFailed& c) {
    return {"Privileged read-only disk access failed: " + c.message,
            "Ayrıcalıklı salt-okunur disk erişimi başarısız oldu: " + detailInTurkish(c.message, c.messageTR)};
}

// Showing the path that was searched lets the user check the installation; running as root is
// offered as the way that does without the helper.
vyra::BilingualText describeCase(const E::HelperBinaryMissing& c) {
    return {"The authorization helper that opens a disk for raw reading is not installed on this system (looked for "
                "at " + c.helperPath + "). Run it as root (sudo) instead.",
            "Diski ham okumak için açan yetkilendirme yardımcısı bu sistemde kurulu değil (" + c.helperPath +
                " konumunda arandı). Bunun yerine root olarak (sudo ile) çalıştırın."};
}

vyra::BilingualText describeCase(const E::UserCancelled&) {
    return {"Administrator authorization was cancelled.", "Yönetici yetkilendirmesi iptal edildi."};
}

vyra::BilingualText describe(const E::Case& errorCase) {
    // The generic lambda is compiled for every alternative of the variant, so adding a case
    // without a describeCase overload stops the build.
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

// The case is taken by value and moved on, so its strings are not copied a second time.
RawDeviceAccessError::RawDeviceAccessError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace pelorin
