#include "VyraKit/Design/VyraLinkOpener.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "VyraKit/Design/VyraDesktopToolProcess.hpp"
#include "VyraKit/System/VyraLinkHandler.hpp"
#include "VyraKit/System/VyraLinkHolder.hpp"

namespace vyra::VyraLinkOpener {
namespace {

using Answer = std::function<void(VyraLinkOutcome)>;

// The opener and its MIME query, found once for the link, with the environment they run with.
struct Opener {
    VyraDesktopToolEnvironment tools;
    std::filesystem::path open;
    std::optional<std::filesystem::path> mime;
};

// Runs a short tool and gives the first line it printed; empty when it could not run or failed. Tools still running
// when the program ends are ended with it, and what waited for them does not go on.
void firstLineOf(const Opener& opener, const QStringList& arguments, std::function<void(std::string)> then) {
    auto* process = vyraDesktopToolProcess(*opener.mime, arguments, opener.tools);
    QObject::connect(process, &QProcess::finished, process,
                     [process, then](int code, QProcess::ExitStatus status) {
                         // Ended by the program's own end: nothing is asked after it.
                         if (QCoreApplication::closingDown()) return;
                         const auto line = QString::fromUtf8(process->readAllStandardOutput()).section('\n', 0, 0);
                         then(status == QProcess::NormalExit && code == 0 ? line.trimmed().toStdString() : "");
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, then](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        then("");
        process->deleteLater();
    });
    process->start();
}

// The MIME type whose default application the opener will use for the link.
void mimeTypeOf(const QUrl& url, const Opener& opener, std::function<void(std::string)> then) {
    if (!url.isLocalFile()) {
        then("x-scheme-handler/" + url.scheme().toLower().toStdString());
        return;
    }
    firstLineOf(opener, {QStringLiteral("query"), QStringLiteral("filetype"), url.toLocalFile()},
                [then](std::string type) { then(type.substr(0, type.find(';'))); });
}

// The desktop's default application for the link, when it names one that can be found.
void handlerFor(const QUrl& url, std::shared_ptr<const Opener> opener,
                std::function<void(std::optional<VyraLinkHandler>)> then) {
    if (!opener->mime) {
        QTimer::singleShot(0, [then] { then(std::nullopt); });
        return;
    }
    mimeTypeOf(url, *opener, [opener, then](std::string type) {
        if (type.empty()) {
            then(std::nullopt);
            return;
        }
        firstLineOf(*opener, {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(type)},
                    [opener, then](std::string entry) {
                        then(entry.empty() ? std::nullopt : vyraDesktopEntryHandler(entry, opener->tools));
                    });
    });
}

bool isWebOrFile(const QUrl& url) {
    const auto scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

// xdg-open's exit statuses: 3 when it found no way to open the link, 4 when the tool it ran failed.
constexpr int openerFoundNoMethod = 3;
constexpr int openerActionFailed = 4;

VyraLinkOutcome endedOpener(int code, QProcess::ExitStatus status) {
    if (status == QProcess::NormalExit && code == 0) return VyraLinkOutcome::opened;
    if (status == QProcess::NormalExit && code == openerFoundNoMethod) return VyraLinkOutcome::noApplication;
    if (status == QProcess::NormalExit && code == openerActionFailed) return VyraLinkOutcome::applicationFailed;
    return VyraLinkOutcome::failed;
}

std::filesystem::path canonicalOrNothing(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path() : canonical;
}

// The programs the opener hands the link to on the desktops it knows, before any application has it.
constexpr std::array<std::string_view, 9> openerDelegates = {
    "kde-open",   "kde-open5", "kfmclient", "gio", "gvfs-open", "gnome-open", "exo-open", "mate-open",
    "enlightenment_open",
};

// What the application is known by: the link as given, and as the path the opener hands a file link on as.
VyraOpenedLink openedLink(const QUrl& url, const std::string& link, const std::optional<VyraLinkHandler>& handler,
                          const Opener& opener) {
    VyraOpenedLink opened{.targets = {link}, .handlerProgram = handler ? handler->program : std::filesystem::path(),
                          .openerTools = {canonicalOrNothing(opener.open)}, .forwardedDocumentName = {}};
    if (url.isLocalFile()) {
        opened.targets.push_back(url.toLocalFile().toStdString());
        if (handler && handler->forwardsDocuments) opened.forwardedDocumentName = url.fileName().toStdString();
    }
    if (opener.mime) opened.openerTools.push_back(canonicalOrNothing(*opener.mime));
    for (const auto name : openerDelegates) {
        if (const auto delegate = opener.tools.locate(name)) {
            opened.openerTools.push_back(canonicalOrNothing(*delegate));
        }
    }
    return opened;
}

// How long a process must hold the link while the opener runs on before it counts as the application: a fallback
// the opener tries (a browser script that finds no browser) holds the link a moment, and a launcher that fails
// does so within seconds, before the opener fails in turn.
constexpr auto heldLongEnough = std::chrono::seconds(5);

// What the watch of one opener has seen: the processes holding the link, each since it was first seen.
struct Watch {
    std::map<pid_t, std::chrono::steady_clock::time_point> holders;
    bool answered = false;
};

void runOpener(std::shared_ptr<const Opener> opener, const std::string& link, VyraOpenedLink opened, Answer answer,
               std::chrono::milliseconds patience) {
    // The application's, not the asker's: an opener that waits for its application outlives whoever asked, and
    // goes when the program ends.
    auto* process = vyraDesktopToolProcess(opener->open, {QString::fromStdString(link)}, opener->tools);
    process->setStandardOutputFile(QProcess::nullDevice());
    auto watch = std::make_shared<Watch>();
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer, watch](int code, QProcess::ExitStatus status) {
                         if (QCoreApplication::closingDown()) return;
                         process->deleteLater();
                         // An application that held the link long enough has opened it: its later end, closed,
                         // crashed or ended with the session, is its own and no failure to open.
                         if (watch->answered) return;
                         watch->answered = true;
                         // One that holds it and outlives the opener has too, whatever the opener said; one that
                         // held it a moment and ended before the opener failed has not.
                         const bool holderRuns = std::any_of(watch->holders.begin(), watch->holders.end(),
                                                             [](const auto& holder) {
                                                                 return vyraProcessRuns(holder.first);
                                                             });
                         answer(holderRuns ? VyraLinkOutcome::opened : endedOpener(code, status));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        answer(VyraLinkOutcome::failed);
        process->deleteLater();
    });
    // Looked for again and again: the application may start only after the opener has walked its lists.
    const auto longEnough = std::max<std::chrono::steady_clock::duration>(patience, heldLongEnough);
    auto* timer = new QTimer(process);
    timer->setInterval(patience);
    QObject::connect(timer, &QTimer::timeout, process,
                     [process, timer, answer, watch, longEnough, opened = std::move(opened)] {
                         const auto now = std::chrono::steady_clock::now();
                         std::map<pid_t, std::chrono::steady_clock::time_point> holders;
                         for (const auto holder : vyraLinkHoldersUnder(static_cast<pid_t>(process->processId()),
                                                                       opened)) {
                             const auto seen = watch->holders.find(holder);
                             holders[holder] = seen == watch->holders.end() ? now : seen->second;
                         }
                         watch->holders = std::move(holders);
                         const bool held = std::any_of(watch->holders.begin(), watch->holders.end(),
                                                       [&](const auto& holder) {
                                                           return now - holder.second >= longEnough;
                                                       });
                         if (!held || watch->answered) return;
                         timer->stop();
                         watch->answered = true;
                         answer(VyraLinkOutcome::opened);
                     });
    timer->start();
    process->start();
}

}  // namespace

void open(const std::string& link, std::function<void(VyraLinkOutcome)> answer, std::chrono::milliseconds patience) {
    auto tools = VyraDesktopToolEnvironment::current();
    const auto open = tools.locate("xdg-open");
    if (!open) {
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(VyraLinkOutcome::noApplication); });
        return;
    }
    const auto mime = tools.locate("xdg-mime");
    auto opener = std::make_shared<const Opener>(Opener{std::move(tools), *open, mime});
    const auto url = QUrl(QString::fromStdString(link));
    handlerFor(url, opener,
               [opener, url, link, answer = std::move(answer), patience](std::optional<VyraLinkHandler> handler) {
                   if (!isWebOrFile(url)) {
                       if (!handler) {
                           answer(VyraLinkOutcome::noApplication);
                           return;
                       }
                       if (handler->isWebBrowser) {
                           answer(VyraLinkOutcome::browserOnly);
                           return;
                       }
                   }
                   runOpener(opener, link, openedLink(url, link, handler, *opener), answer, patience);
               });
}

}  // namespace vyra::VyraLinkOpener
