/*
 * Pins down the storage audit report: its grade bands, the limits applied on construction, its
 * Markdown summary in English and Turkish, and its JSON form. Helper functions build drives and
 * whole audits from shared samples, and the tests then render or encode them. Complete documents
 * are compared with fixture files, while the escaping test keeps its expected text inline, so a
 * change of wording may need updating in both places.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/RecordedMac.hpp"

namespace {

using drevon::SystemAuditLetterGrade;
using drevon::SystemStorageAuditReport;

// Reads a fixture byte for byte: binary mode leaves line endings alone, and stream buffer
// iterators skip no whitespace. A file that cannot be opened records a failure with its name, and
// the test goes on with an empty string.
std::string expectedMarkdown(const std::string& name) {
    std::ifstream in(std::string(buildpaths::fixturesDir) + "/audit-markdown/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An external drive behind a USB 2 bridge whose NVMe log gives no model name and whose health is unknown.
drevon::DriveDiagnosticReport usbDriveWithoutHealth() {
    auto drive = samples::bareReport();
    drive.id = "disk4";
    drive.physicalDisk.id = "disk4";
    drive.physicalDisk.mediaName = " Samsung PSSD T7 Media\n";
    auto nvme = samples::nvmeTelemetry();
    nvme.modelName = "";
    drive.nvmeTelemetry = nvme;
    // The sample telemetry is copied in first because the lines below write through the optional,
    // which must hold a value by then. The four counters all differ, so swapping reads with writes
    // or errors with retries changes the numbers.
    drive.kernelTelemetry = samples::fullReport().kernelTelemetry;
    drive.kernelTelemetry->readErrors = 3;
    drive.kernelTelemetry->writeErrors = 1;
    drive.kernelTelemetry->readRetries = 7;
    drive.kernelTelemetry->writeRetries = 2;
    drive.usbBridge = samples::fullReport().usbBridge;
    drive.usbBridge->linkSpeed = drevon::USBLinkSpeedTier::highSpeedUSB2;
    return drive;
}

// Nothing optional at all: no health, temperature, kernel counters or bridge.
drevon::DriveDiagnosticReport bareDrive() {
    auto drive = samples::bareReport();
    drive.id = "disk6";
    drive.physicalDisk.id = "disk6";
    drive.physicalDisk.mediaName = "";
    // With the media name empty, the summary shows this model as the drive's name. The escaping
    // test depends on that when it puts its hostile text here.
    drive.physicalDisk.deviceModel = "WD My Passport 25E2";
    return drive;
}

drevon::KernelDiskLogEvent kernelEvent() {
    // Each call draws a new id, so two of these events differ in that alone.
    return {host::Uuid::random(), "2026-12-14 03:12:55.120", std::string("disk4"),
            drevon::SmartAttributeSeverity::critical, "disk4: I/O error"};
}

SystemStorageAuditReport threeDriveAudit() {
    const drevon::StoragePanicEvent panic{host::Uuid::random(),
                                          "Kernel-2026-12-13-221004.panic",
                                          "/Library/Logs/DiagnosticReports/Kernel-2026-12-13-221004.panic",
                                          *host::iso8601::parse("2026-12-13T22:10:04Z"),
                                          "NVMe controller",
                                          drevon::SmartAttributeSeverity::critical,
                                          "panic(cpu 2): nvme: fatal error"};
    // The score and grade are passed separately; 68 does lie in the C band of 55 to 71. The values
    // 1, 2, 3 are the critical, warning and advisory counts. Ids are random on each call, so the
    // comparison with fixtures holds only while the Markdown prints none of them.
    return SystemStorageAuditReport(
        host::Uuid::random(), *host::iso8601::parse("2026-12-14T04:27:34Z"), "Studio-Mac", 68,
        SystemAuditLetterGrade::c, {samples::fullReport(), usbDriveWithoutHealth(), bareDrive()},
        {kernelEvent(), kernelEvent()}, 24, {panic}, {{412, "backupd", "/usr/libexec/backupd", 7'200'000'000, 9'000}},
        1, 2, 3, {"Back up disk4 now: it reports unreadable sectors.", "Move disk4 to a USB 3 port."},
        {"disk4'ü hemen yedekleyin: okunamayan sektörler bildiriyor.", "disk4'ü bir USB 3 bağlantı noktasına takın."},
        41.5);
}

SystemStorageAuditReport emptyAudit() {
    // Out-of-range score and window on purpose; the TR action list alone is filled.
    return SystemStorageAuditReport(host::Uuid::random(), *host::iso8601::parse("2026-12-14T04:27:34Z"),
                                    "build-host", 120, SystemAuditLetterGrade::aPlus, {}, {}, 0, {}, {}, 0, 0, 0, {},
                                    {"Denetimi disk bağladıktan sonra yeniden çalıştırın."}, 0.25);
}

TEST(SystemAuditLetterGrade, GradesEveryBoundary) {
    struct Case {
        std::int64_t score;
        SystemAuditLetterGrade want;
    };
    // Both ends of each band are listed, so a limit moved by one fails: 72 is the lowest B and 71
    // the highest C. Scores outside 0 to 100 grade as F instead of being clamped, which is why 101
    // is not an A+.
    const Case cases[] = {
        {100, SystemAuditLetterGrade::aPlus}, {95, SystemAuditLetterGrade::aPlus}, {94, SystemAuditLetterGrade::a},
        {85, SystemAuditLetterGrade::a},      {84, SystemAuditLetterGrade::b},     {72, SystemAuditLetterGrade::b},
        {71, SystemAuditLetterGrade::c},      {55, SystemAuditLetterGrade::c},     {54, SystemAuditLetterGrade::d},
        {35, SystemAuditLetterGrade::d},      {34, SystemAuditLetterGrade::f},     {0, SystemAuditLetterGrade::f},
        {-1, SystemAuditLetterGrade::f},      {101, SystemAuditLetterGrade::f},
    };
    for (const auto& c : cases) EXPECT_EQ(drevon::systemAuditLetterGradeFrom(c.score), c.want) << c.score;

    EXPECT_EQ(drevon::rawValue(SystemAuditLetterGrade::aPlus), "A+");
    // The tag names the enum to read, since the text alone cannot. Matching is exact: "a+" is
    // refused for its case, and "E" because the scale goes from D straight to F.
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SystemAuditLetterGrade>{}, "F"), SystemAuditLetterGrade::f);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SystemAuditLetterGrade>{}, "a+"), std::nullopt);
    EXPECT_EQ(drevon::fromRawValue(host::Tag<SystemAuditLetterGrade>{}, "E"), std::nullopt);
}

TEST(SystemStorageAuditReport, CreationHoldsScoreAndWindowButKeepsTheGrade) {
    // The helper passes 120 and 0, which come out as 100 and 1.
    const auto high = emptyAudit();
    EXPECT_EQ(high.overallScore, 100);
    EXPECT_EQ(high.kernelLogWindowHours, 1);
    // The lower end: -5 becomes 0, yet B stays although a score of 0 would grade as F, so the
    // constructor does not work out the grade again. A window of 72 hours passes unchanged.
    const SystemStorageAuditReport low(host::Uuid::random(), {}, "h", -5, SystemAuditLetterGrade::b, {}, {}, 72, {},
                                       {}, 0, 0, 0, {}, {}, 0);
    EXPECT_EQ(low.overallScore, 0);
    EXPECT_EQ(low.letterGrade, SystemAuditLetterGrade::b);
    EXPECT_EQ(low.kernelLogWindowHours, 72);
}

TEST(SystemStorageAuditReport, MarkdownMatchesTheExpectedDocuments) {
    struct Case {
        const char* file;
        SystemStorageAuditReport report;
        bool turkish;
    };
    const Case cases[] = {
        {"three-drives.en.md", threeDriveAudit(), false},
        {"three-drives.tr.md", threeDriveAudit(), true},
        {"no-drives.en.md", emptyAudit(), false},
        {"no-drives.tr.md", emptyAudit(), true},
    };
    // Declared ahead of the loop so that it lives through every rendering.
    const testsupport::OnRecordedMac mac;
    for (const auto& c : cases) EXPECT_EQ(c.report.toMarkdownSummary(c.turkish), expectedMarkdown(c.file)) << c.file;
}

// Names from the machine, its drives and its processes cannot forge lines, HTML, links, code spans or
// emphasis, nor reverse what follows them; the document's own words stay as they are.
TEST(SystemStorageAuditReport, MarkdownEscapesOutsideText) {
    const testsupport::OnRecordedMac mac;
    const std::string model =
        "<b>Evil</b> [x](javascript:alert(1)) `rm`\nline & co **loud** _soft_ ~~gone~~ \\* \u202Egpj.exe"
        "\u2028- forged\u2029\u200F\u061C";
    // Angle brackets and the ampersand become entities, Markdown marks get a backslash, the
    // newline becomes a space, and each direction or separator character becomes one replacement
    // character. The input \* turns into \\\*, because escaping the asterisk alone would give \\*,
    // a literal backslash followed by a live asterisk. Parentheses stay, since escaped square
    // brackets already stop the link.
    const std::string escapedModel = "&lt;b&gt;Evil&lt;/b&gt; \\[x\\](javascript:alert(1)) \\`rm\\` line &amp; co "
                                     "\\*\\*loud\\*\\* \\_soft\\_ \\~\\~gone\\~\\~ \\\\\\* �gpj.exe"
                                     "�- forged���";
    auto drive = bareDrive();
    drive.physicalDisk.deviceModel = model;
    const SystemStorageAuditReport audit(
        host::Uuid::random(), {}, "mac\n# Owned <img src=x>", 20, SystemAuditLetterGrade::f, {drive}, {}, 2, {},
        {{412, "[p](javascript:1)", "/tmp/p", 7'200'000'000, 0}}, 0, 1, 1,
        {"[WARNING · " + model + "] Keep it cool — back up.", "[TBW · [p](javascript:1)] Wrote 7.2 GB."}, {}, 1);
    // In the actions, the label's own brackets stay bare while the name inside is escaped, even
    // though that name contains a closing bracket itself. The drive has no health data, so the
    // grade line names disk6 as not covered and its row shows N/A and dashes. The text ends
    // without a newline.
    EXPECT_EQ(audit.toMarkdownSummary(false),
              "# Drevon — Storage Health Audit\n"
              "- **Host:** mac # Owned &lt;img src=x&gt;\n"
              "- **Overall Grade:** F (20/100) — Not covering: S.M.A.R.T. counters of disk6 (not read)\n"
              "- **Findings:** Critical 0 · Warning 1 · Advisory 1\n"
              "- **Last 2h Kernel Disk Errors:** 0\n"
              "- **Last 30d Storage Kernel Panics:** 0\n"
              "\n"
              "## Physical Drives (1)\n"
              "- `/dev/disk6` **" + escapedModel + "** — Health `N/A` · Temp `—` · Kernel `—`\n"
              "\n"
              "## Prioritized Actions\n"
              "1. [WARNING · " + escapedModel + "] Keep it cool — back up.\n"
              "2. [TBW · \\[p\\](javascript:1)] Wrote 7.2 GB.");
}

// Counters a driver does not keep are said so in the summary's language.
TEST(SystemStorageAuditReport, MarkdownSaysUnreportedCountersInItsLanguage) {
    auto drive = bareDrive();
    // The telemetry has to be present but without counters; with none at all the field would show
    // a dash instead.
    drive.kernelTelemetry = drevon::KernelDriverTelemetry{};
    drive.kernelTelemetry->errorCountersReported = false;
    const SystemStorageAuditReport audit(host::Uuid::random(), {}, "host", 90, SystemAuditLetterGrade::a, {drive}, {},
                                         24, {}, {}, 0, 0, 0, {}, {}, 1);
    // Cuts out the kernel field up to its closing backtick. The marker is 8 bytes long, so a match
    // at 100 starts the search at 108, just past the opening backtick. Without the marker the
    // result is empty and the comparison fails.
    const auto kernelOf = [](const std::string& markdown) {
        const auto at = markdown.find("Kernel `");
        return at == std::string::npos ? std::string() : markdown.substr(at, markdown.find('`', at + 8) - at + 1);
    };
    EXPECT_EQ(kernelOf(audit.toMarkdownSummary(false)), "Kernel `not reported by this driver`");
    EXPECT_EQ(kernelOf(audit.toMarkdownSummary(true)), "Kernel `bu sürücü tarafından bildirilmiyor`");
}

TEST(SystemStorageAuditReport, JsonRoundTripsWithoutClampingOnRead) {
    // Built once and kept, because a second call would draw new ids.
    const auto audit = threeDriveAudit();
    auto json = host::parseJson(host::encodeJson(audit));
    EXPECT_EQ(json["letterGrade"], "C");
    EXPECT_EQ(json["drives"].size(), 3u);
    EXPECT_EQ(host::decodeJson<SystemStorageAuditReport>(json.dump()), audit);

    // Decoding takes stored numbers as they are: 140 and 0 survive, where the constructor would
    // give 100 and 1. Code that handles a decoded report cannot count on those limits.
    json["overallScore"] = 140;
    json["kernelLogWindowHours"] = 0;
    const auto stored = host::decodeJson<SystemStorageAuditReport>(json.dump());
    EXPECT_EQ(stored.overallScore, 140);
    EXPECT_EQ(stored.kernelLogWindowHours, 0);

    // A missing key is an error, not an empty list, so renaming this field would make JSON stored
    // earlier unreadable. The two altered numbers decoded above, which leaves the erased key as
    // the cause.
    json.erase("topTBWWriters");
    EXPECT_THROW(host::decodeJson<SystemStorageAuditReport>(json.dump()), host::JsonDecodeError);
}

}  // namespace
