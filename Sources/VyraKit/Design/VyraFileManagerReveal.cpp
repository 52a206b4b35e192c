/*
 * Asks the desktop's file manager to select a file by running dbus-send, and turns the way that
 * process ends into a VyraLinkOutcome. Without the tool, or when it fails to start, crashes or
 * exits with an error, control passes to openFolder and the link opener takes over the answer. The
 * caller can hand the outcome to failureText for the sentence to show. No state is kept between
 * calls: what a request needs travels in the closures tied to its process.
 */
#include "VyraKit/Design/VyraFileManagerReveal.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <string>

#include <fmt/format.h>
#include <system_error>

#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/Design/VyraDesktopToolProcess.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra::VyraFileManagerReveal {
namespace {

// A file URI with every byte outside the unreserved set escaped, so a comma in a name cannot split the D-Bus array
// argument.
std::string fileUri(const std::filesystem::path& file) { return "file://" + host::percentEncoded(file.string()); }

}  // namespace

void selectFile(const std::filesystem::path& file, std::function<void(VyraLinkOutcome)> answer,
                std::chrono::milliseconds fileManagerPatience) {
    // The file manager is another process with its own working directory, so the path must be
    // absolute: out/a.png asked for from /home/u becomes /home/u/out/a.png. On an error this
    // overload returns an empty path, and the path is then used as it came.
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(file, ignored);
    if (absolute.empty()) absolute = file;
    const auto tools = VyraDesktopToolEnvironment::current();
    const auto showItems = tools.locate("dbus-send");
    if (!showItems) {
        openFolder(absolute.parent_path(), std::move(answer));
        return;
    }
    // --print-reply makes dbus-send wait for the method's reply, so a missing file manager or a
    // timeout shows in its exit code.
    auto* process = vyraDesktopToolProcess(
        *showItems,
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         // The client's own default is 25 s of silence; one that has not answered by then is taken for none.
         QStringLiteral("--reply-timeout=%1").arg(fileManagerPatience.count()),
         QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
         QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
         QString::fromStdString("array:string:" + fileUri(absolute)), QStringLiteral("string:")},
        tools);
    process->setStandardOutputFile(QProcess::nullDevice());
    const auto fallBack = [folder = absolute.parent_path(), answer](bool shown) {
        if (shown) {
            answer(VyraLinkOutcome::opened);
        } else {
            openFolder(folder, answer);
        }
    };
    QObject::connect(process, &QProcess::finished, process, [process, fallBack](int code, QProcess::ExitStatus status) {
        // Ended by the program's own end: the opener is not started after it.
        if (QCoreApplication::closingDown()) return;
        // A crash also arrives as finished, with an exit code that means nothing, so both the
        // status and the code must be good.
        fallBack(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fallBack](QProcess::ProcessError error) {
        // Only a failed start has no finished signal after it. A crash raises errorOccurred too,
        // and acting on it here would answer twice.
        if (error != QProcess::FailedToStart) return;
        fallBack(false);
        process->deleteLater();
    });
    process->start();
}

void openFolder(const std::filesystem::path& folder, std::function<void(VyraLinkOutcome)> answer) {
    const auto link = QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString(QUrl::FullyEncoded);
    VyraLinkOpener::open(link.toStdString(), std::move(answer));
}

std::optional<std::string> failureText(VyraLinkOutcome outcome, const std::filesystem::path& shown,
                                       VyraLanguage language) {
    const auto path = shown.string();
    const auto text = [language](const std::string& en, const std::string& tr) {
        return vyraText(en, tr, std::nullopt, language);
    };
    // `failed` leaves the switch for the general sentence at the end, which also serves a value
    // outside the enumeration.
    switch (outcome) {
        case VyraLinkOutcome::opened: return std::nullopt;
        case VyraLinkOutcome::noApplication:
        case VyraLinkOutcome::browserOnly:
            return text(fmt::format("No file manager on this desktop showed {}.", path),
                        fmt::format("Bu masaüstünde {} konumunu gösteren bir dosya yöneticisi olmadı.", path));
        case VyraLinkOutcome::applicationFailed:
            return text(fmt::format("The file manager this desktop started for {} ended with a failure.", path),
                        fmt::format("Bu masaüstünün {} için başlattığı dosya yöneticisi bir hatayla kapandı.", path));
        case VyraLinkOutcome::failed: break;
    }
    return text(fmt::format("The desktop's opener could not show {}.", path),
                fmt::format("Masaüstünün açıcısı {} konumunu gösteremedi.", path));
}

}  // namespace vyra::VyraFileManagerReveal
