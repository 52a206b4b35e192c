#include "VyraKit/Design/VyraLinkOpener.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

#include "VyraKit/Design/VyraLinkHandler.hpp"

namespace vyra::VyraLinkOpener {
namespace {

using Answer = std::function<void(VyraLinkOutcome)>;

// Runs a short tool and gives the first line it printed; empty when it could not run or failed. Tools still running
// when the program ends are ended with it, and what waited for them does not go on.
void firstLineOf(const QString& program, const QStringList& arguments, std::function<void(std::string)> then) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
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
void mimeTypeOf(const QUrl& url, const QString& mime, std::function<void(std::string)> then) {
    if (!url.isLocalFile()) {
        then("x-scheme-handler/" + url.scheme().toLower().toStdString());
        return;
    }
    firstLineOf(mime, {QStringLiteral("query"), QStringLiteral("filetype"), url.toLocalFile()},
                [then](std::string type) { then(type.substr(0, type.find(';'))); });
}

// The desktop's default application for the link, when it names one that can be found.
void handlerFor(const QUrl& url, std::function<void(std::optional<VyraLinkHandler>)> then) {
    const auto mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty()) {
        QTimer::singleShot(0, [then] { then(std::nullopt); });
        return;
    }
    mimeTypeOf(url, mime, [mime, then](std::string type) {
        if (type.empty()) {
            then(std::nullopt);
            return;
        }
        firstLineOf(mime, {QStringLiteral("query"), QStringLiteral("default"), QString::fromStdString(type)},
                    [then](std::string entry) {
                        then(entry.empty() ? std::nullopt : vyraDesktopEntryHandler(entry));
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

// What an ended opener says, given whether the link's application was seen running under it.
VyraLinkOutcome endedOpener(int code, QProcess::ExitStatus status, bool applicationSeen) {
    if (status == QProcess::NormalExit && code == 0) return VyraLinkOutcome::opened;
    if (applicationSeen) return VyraLinkOutcome::applicationFailed;
    if (status == QProcess::NormalExit && code == openerFoundNoMethod) return VyraLinkOutcome::noApplication;
    if (status == QProcess::NormalExit && code == openerActionFailed) return VyraLinkOutcome::applicationFailed;
    return VyraLinkOutcome::failed;
}

void runOpener(const QString& opener, const QString& link, const std::optional<VyraLinkHandler>& handler,
               Answer answer, std::chrono::milliseconds patience) {
    // The application's, not the asker's: an opener that waits for its application outlives whoever asked, and
    // goes when the program ends.
    auto* process = new QProcess(QCoreApplication::instance());
    auto applicationSeen = std::make_shared<bool>(false);
    process->setProgram(opener);
    process->setArguments({link});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer, applicationSeen](int code, QProcess::ExitStatus status) {
                         if (QCoreApplication::closingDown()) return;
                         const auto outcome = endedOpener(code, status, *applicationSeen);
                         // An application already said to hold the link is not said to again.
                         if (!(*applicationSeen && outcome == VyraLinkOutcome::opened)) answer(outcome);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        answer(VyraLinkOutcome::failed);
        process->deleteLater();
    });
    if (handler && !handler->program.empty()) {
        // Looked for again and again: the application may start only after the opener has walked its lists.
        auto* watch = new QTimer(process);
        watch->setInterval(patience);
        QObject::connect(watch, &QTimer::timeout, process,
                         [process, watch, answer, applicationSeen, program = handler->program] {
                             if (!vyraRunsUnder(static_cast<pid_t>(process->processId()), program)) return;
                             watch->stop();
                             *applicationSeen = true;
                             answer(VyraLinkOutcome::opened);
                         });
        watch->start();
    }
    process->start();
}

}  // namespace

void open(const std::string& link, std::function<void(VyraLinkOutcome)> answer, std::chrono::milliseconds patience) {
    const auto opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const auto url = QUrl(QString::fromStdString(link));
    if (opener.isEmpty()) {
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(VyraLinkOutcome::noApplication); });
        return;
    }
    handlerFor(url, [opener, url, link, answer = std::move(answer), patience](std::optional<VyraLinkHandler> handler) {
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
        runOpener(opener, QString::fromStdString(link), handler, answer, patience);
    });
}

}  // namespace vyra::VyraLinkOpener
