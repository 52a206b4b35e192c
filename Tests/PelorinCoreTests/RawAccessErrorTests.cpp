/*
 * Pins the exact wording that errors of raw disk access, file carving and disk cloning give in
 * English and Turkish. An error is built from a case with its details, then read through what(),
 * which stays English, and localizedDescription(), which follows the current language. Part of the
 * wording also depends on the host, so tests choose a recorded machine or the Linux side through
 * DREVON_HOST_FIXTURE before they build such an error. Language and environment are process-wide
 * state, which is why scoped objects set them and why the order and lifetime of those objects
 * matter.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>

#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/ForensicCloneError.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/RecordedMac.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

using pelorin::FileCarvingError;
using pelorin::ForensicCloneError;
using pelorin::RawDeviceAccessError;
using vyra::VyraLanguage;
using E = RawDeviceAccessError;

// Switches the process-wide language for one scope. The destructor sets English, not the language
// that was current before, so nesting two of these would leave the outer scope in English. Tests
// that expect English texts rely on it having run.
class InLanguage {
public:
    explicit InLanguage(VyraLanguage language) { VyraLanguage::setCurrent(language); }
    ~InLanguage() { VyraLanguage::setCurrent(VyraLanguage::en); }
};

TEST(RawDeviceAccessError, EnglishDescriptions) {
    // Host-dependent wording must not vary with the machine that runs the tests, so a recorded Mac
    // is in force until the test ends.
    const testsupport::OnRecordedMac mac;
    struct Case {
        E::Case error;
        std::string expected;
    };
    const Case cases[] = {
        {E::InvalidDevicePath{"/dev/diskX"}, "Invalid raw disk device path: /dev/diskX"},
        {E::SipProtectedBootDisk{"/dev/rdisk0s2"},
         "macOS System Integrity Protection (SIP) blocks raw sector reads on the live internal boot SSD "
         "(/dev/rdisk0s2). Use the APFS Local Snapshots or Quick Scavenger tab instead."},
        {E::PermissionDenied{"/dev/rdisk4", "denied"}, "Could not open /dev/rdisk4 read-only: denied"},
        {E::ElevationFailed{"socketpair() failed: Too many open files"},
         "Privileged read-only disk access failed: socketpair() failed: Too many open files"},
        {E::HelperBinaryMissing{"/opt/drevon/libexec/authopen"},
         "The authorization helper that opens a disk for raw reading is not installed on this system (looked for at "
         "/opt/drevon/libexec/authopen). Run it as root (sudo) instead."},
        {E::UserCancelled{}, "Administrator authorization was cancelled."},
    };
    // Both accessors are compared with the same text, which holds only while the current language
    // is English.
    for (const auto& c : cases) {
        const E error(c.error);
        EXPECT_EQ(std::string(error.what()), c.expected);
        EXPECT_EQ(error.localizedDescription(), c.expected);
        // No row above holds TccPermissionRequired, so false is expected throughout; the true
        // answer is checked in the test on the host's own permissions.
        EXPECT_EQ(error.requiresPrivacySettings(), std::holds_alternative<E::TccPermissionRequired>(c.error));
    }
}

// A detail reaches the Turkish sentence in one of three ways: as given when it is not known system
// wording ('hata'), through its Turkish twin when the case carries one as its last field, or
// translated when it is a known system error ('Input/output error' gives 'Giriş/çıkış hatası').
TEST(RawDeviceAccessError, TurkishDescriptionsPlaceTheDetailAsTheirOwn) {
    const InLanguage turkish(VyraLanguage::tr);
    EXPECT_EQ(E(E::PermissionDenied{"/dev/rdisk4", "hata"}).localizedDescription(),
              "/dev/rdisk4 salt-okunur olarak açılamadı: hata");
    EXPECT_EQ(E(E::UserCancelled{}).localizedDescription(), "Yönetici yetkilendirmesi iptal edildi.");
    // Words written with their Turkish, and the system's own words of a known error, are Turkish throughout.
    EXPECT_EQ(E(E::PermissionDenied{"/dev/vda", "the system refused the device, even to root",
                                    "sistem aygıtı root'a bile açmadı"})
                  .localizedDescription(),
              "/dev/vda salt-okunur olarak açılamadı: sistem aygıtı root'a bile açmadı");
    // Just the absence of the English word is checked, so the rest of the busy sentence may change
    // without breaking this line.
    EXPECT_EQ(E(E::DeviceBusy{"/dev/sdb", "Device or resource busy"}).localizedDescription().find("busy"),
              std::string::npos);
    EXPECT_EQ(E(E::PermissionDenied{"/dev/sdb", "Input/output error"}).localizedDescription(),
              "/dev/sdb salt-okunur olarak açılamadı: Giriş/çıkış hatası");
    EXPECT_EQ(E(E::HelperBinaryMissing{"/opt/drevon/libexec/authopen"}).localizedDescription(),
              "Diski ham okumak için açan yetkilendirme yardımcısı bu sistemde kurulu değil "
              "(/opt/drevon/libexec/authopen konumunda arandı). Bunun yerine root olarak (sudo ile) çalıştırın.");
    // what() must remain English while Turkish is current, so text taken from it does not change
    // with the session's language.
    EXPECT_EQ(std::string(E(E::UserCancelled{}).what()), "Administrator authorization was cancelled.");
}

// What the authorization helper wrote is put in Turkish part by part; paths and options stay as written.
TEST(RawDeviceAccessError, TheHelpersWordsAreTurkishInATurkishSession) {
    const InLanguage turkish(VyraLanguage::tr);
    // Pairs of helper output and expected Turkish. In 'authopen: /dev/sdb: No such device' the
    // program name and path are kept and only the last part changes, while 'cannot run pkexec' is
    // a part whose word order turns around the name it keeps. The last row shows that a text
    // without any prefix is translated too.
    const std::pair<std::string, std::string> cases[] = {
        {"authopen: /dev/sdb: No such device", "authopen: /dev/sdb: Böyle bir aygıt yok"},
        {"authopen: cannot run pkexec: Permission denied", "authopen: pkexec çalıştırılamadı: Erişim izni yok"},
        {"authopen: only read-only opens are offered (-w)", "authopen: yalnızca salt-okunur açma sunulur (-w)"},
        {"authopen: /dev/sdb: not a disk that is opened with administrator rights",
         "authopen: /dev/sdb: yönetici yetkisiyle açılan bir disk değil"},
        {"No such file or directory", "Böyle bir dosya ya da klasör yok"},
    };
    const std::string lead = "Ayrıcalıklı salt-okunur disk erişimi başarısız oldu: ";
    for (const auto& [helperWords, turkishWords] : cases) {
        EXPECT_EQ(E(E::ElevationFailed{helperWords}).localizedDescription(), lead + turkishWords);
    }
    // A Turkish text given as the second field wins over translating the first: the 'x' arrives in
    // the result, although the English field speaks of too many open files.
    EXPECT_EQ(E(E::ElevationFailed{"socketpair() failed: Too many open files", "socketpair() başarısız oldu: x"})
                  .localizedDescription(),
              lead + "socketpair() başarısız oldu: x");
}

// On Linux the node's own group is advised, or root alone where no group may read it (no udev daemon).
TEST(RawDeviceAccessError, RefusalOnLinuxNamesTheGroupThatMayReadTheNode) {
    // With no fixture named, the advice comes from the real files made below, whose mode and group
    // the test controls.
    const testsupport::ScopedEnv onLinux("DREVON_HOST_FIXTURE", std::nullopt);
    const testsupport::TempDir dir("drevon-refusal-advice");
    const auto grouped = (dir / "grouped").string();
    const auto rootOnly = (dir / "root-only").string();
    std::ofstream(grouped) << 'x';
    std::ofstream(rootOnly) << 'x';
    // Mode 0600 gives the group no read bit, so the advice must name root alone, whatever group
    // the new file belongs to.
    ASSERT_EQ(::chmod(rootOnly.c_str(), 0600), 0);
    EXPECT_EQ(std::string(E(E::TccPermissionRequired{rootOnly, "Permission denied"}).what()),
              "Reading " + rootOnly + " raw needs root (Permission denied). Run it as root (sudo).");
    // Only root may hand a file to the disk group.
    const auto* disk = ::getgrnam("disk");
    // Root without a disk group would leave the second half unchecked without a word, so that
    // setup fails here; an ordinary user may lack the group.
    ASSERT_TRUE(::geteuid() != 0 || disk != nullptr);
    // A uid of -1 leaves the owner as it is and changes the group only. Where the change is
    // refused, the test ends here, having checked just the root-only advice.
    if (disk == nullptr || ::chown(grouped.c_str(), static_cast<uid_t>(-1), disk->gr_gid) != 0) return;
    // The group's read bit is what moves the advice from root alone to group membership: 0640 has
    // it, 0600 above does not.
    ASSERT_EQ(::chmod(grouped.c_str(), 0640), 0);
    EXPECT_EQ(std::string(E(E::TccPermissionRequired{grouped, "Permission denied"}).what()),
              "Reading " + grouped + " raw needs root or membership in the disk group (Permission denied). Run "
              "it as root (sudo), or add your user to the disk group (sudo usermod -aG disk $USER) and log in "
              "again.");
    const InLanguage turkish(VyraLanguage::tr);
    EXPECT_EQ(E(E::TccPermissionRequired{grouped, ""}).localizedDescription(),
              grouped + " aygıtını ham okumak için root yetkisi ya da disk grubu üyeliği gerekir. Root olarak "
              "(sudo ile) çalıştırın ya da kullanıcınızı disk grubuna ekleyip (sudo usermod -aG disk $USER) "
              "yeniden oturum açın.");
}

// A simulated machine's boot disk is named as every other text names it: by its node, with the alias beside it where
// the node has another name.
TEST(RawDeviceAccessError, TheProtectedBootDiskIsNamedByItsNode) {
    // The fixture is in force only inside the lambda. The text is copied into the returned string
    // before the scoped setting ends, so neither machine below influences the other.
    const auto sipText = [](const std::string& machine) {
        const testsupport::ScopedEnv on("DREVON_HOST_FIXTURE", testsupport::machineFolder(machine).string());
        return std::string(E(E::SipProtectedBootDisk{"/dev/rdisk0"}).what());
    };
    // The same path /dev/rdisk0 gives two names. The Linux machine's node is /dev/vda, so disk0
    // follows as the alias, while on the Mac path and node agree. The closing bracket right after
    // the path in the second search text rules out an alias there.
    EXPECT_NE(sipText("linux-vm-nothing-read").find("boot SSD (/dev/vda (disk0))."), std::string::npos);
    EXPECT_NE(sipText("macbook-pro-nvme").find("boot SSD (/dev/rdisk0)."), std::string::npos);
}

// A refused raw read is explained in the terms of the system it happened on: the privacy settings of a Mac, the
// device's owner and group on Linux.
TEST(RawDeviceAccessError, RefusalSpeaksOfTheHostsOwnPermissions) {
    // The errors are built anew at each call, so the fixture and language in force at that point
    // apply whether the text is put together at construction or on reading.
    const auto withDetail = [] { return E(E::TccPermissionRequired{"/dev/loop9", "Permission denied"}); };
    const auto withoutDetail = [] { return E(E::TccPermissionRequired{"/dev/loop9", ""}); };
    {
        // Busy names the programs holding the drive, where they were seen; Linux has no Finder.
        const testsupport::ScopedEnv onLinux("DREVON_HOST_FIXTURE", std::nullopt);
        EXPECT_EQ(std::string(E(E::DeviceBusy{"/dev/loop9", "held open by rsync (pid 4711)"}).what()),
                  "Device /dev/loop9 is busy because a volume on it is in use (held open by rsync (pid 4711)). Close "
                  "the programs using the drive and try again.");
        // Turkish ends with this block, and the destructor sets English again for the Mac texts
        // that follow.
        const InLanguage turkish(VyraLanguage::tr);
        EXPECT_EQ(E(E::DeviceBusy{"/dev/loop9", ""}).localizedDescription(),
                  "/dev/loop9 aygıtı üzerindeki bir birim kullanımda olduğu için meşgul. Diski kullanan programları "
                  "kapatıp tekrar deneyin.");
    }
    const auto recordedMac = testsupport::machineFolder("macbook-air-disk-image").string();
    // Declared after the Linux block has closed, so the two settings of the same variable do not
    // overlap.
    const testsupport::ScopedEnv onMac("DREVON_HOST_FIXTURE", recordedMac);
    EXPECT_EQ(std::string(E(E::DeviceBusy{"/dev/rdisk4", "in use by Finder"}).what()),
              "Device /dev/rdisk4 is busy because a volume on it is in use (in use by Finder). Close Finder windows or "
              "apps using the drive and try again.");
    EXPECT_EQ(withDetail().localizedDescription(),
              "macOS Privacy (Removable Volumes / Full Disk Access) blocked raw read access to /dev/loop9 (Permission "
              "denied). Grant Full Disk Access to Pelorin in System Settings → Privacy & Security and relaunch the "
              "app.");
    EXPECT_EQ(withoutDetail().localizedDescription(),
              "macOS Privacy (Removable Volumes / Full Disk Access) blocked raw read access to /dev/loop9. Grant Full "
              "Disk Access to Pelorin in System Settings → Privacy & Security and relaunch the app.");
    const InLanguage turkish(VyraLanguage::tr);
    EXPECT_EQ(E(E::DeviceBusy{"/dev/rdisk4", ""}).localizedDescription(),
              "/dev/rdisk4 aygıtı üzerindeki bir birim kullanımda olduğu için meşgul. Diski kullanan Finder "
              "pencerelerini veya uygulamaları kapatıp tekrar deneyin.");
    // The detail passed in is still the English 'Permission denied'; it comes out as 'Erişim izni
    // yok' within the Turkish sentence.
    EXPECT_EQ(withDetail().localizedDescription(),
              "macOS gizlilik koruması (Çıkarılabilir Diskler / Tam Disk Erişimi) /dev/loop9 aygıtının ham okunmasını "
              "engelledi (Erişim izni yok). Sistem Ayarları → Gizlilik ve Güvenlik → Tam Disk Erişimi altından "
              "Pelorin'ya izin verip uygulamayı yeniden başlatın.");
    EXPECT_TRUE(withDetail().requiresPrivacySettings());
}

TEST(ScanAndCloneErrors, DescriptionsNameTheSystemError) {
    // The case holds an errno value rather than a text, so the wording can be chosen when the
    // error is described: ENOENT reads 'No such file or directory' here and 'Böyle bir dosya ya da
    // klasör yok' below.
    const FileCarvingError cannotOpen(FileCarvingError::CannotOpenSource{"/tmp/a.img", ENOENT});
    EXPECT_EQ(std::string(cannotOpen.what()),
              "Cannot open source for read-only scan (/tmp/a.img): No such file or directory.");
    EXPECT_EQ(std::string(FileCarvingError(FileCarvingError::EmptySource{"/tmp/a.img"}).what()),
              "Source has zero readable bytes: /tmp/a.img");
    EXPECT_EQ(std::string(FileCarvingError(FileCarvingError::Cancelled{}).what()), "Scan cancelled by user.");

    // cannotOpen was built while English was current. Reading it again after the switch shows that
    // localizedDescription() looks up the language at the call.
    const InLanguage turkish(VyraLanguage::tr);
    EXPECT_EQ(cannotOpen.localizedDescription(),
              "Kaynak salt-okunur tarama için açılamadı (/tmp/a.img): Böyle bir dosya ya da klasör yok.");
    EXPECT_EQ(FileCarvingError(FileCarvingError::Cancelled{}).localizedDescription(),
              "Tarama kullanıcı tarafından iptal edildi.");
    // The expected text holds the translated wording for ENOSPC, followed by advice to look at the
    // free space on the target disk.
    EXPECT_EQ(ForensicCloneError(ForensicCloneError::WriteFailed{"/tmp/a.dmg", ENOSPC}).localizedDescription(),
              "Adli disk imajı yazılırken hata oluştu (/tmp/a.dmg): Aygıtta yer kalmadı. Hedef diskteki boş alanı "
              "kontrol edin.");
}

}  // namespace
