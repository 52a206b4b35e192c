#include "VyraKit/Design/VyraLinkOpener.hpp"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace vyra::VyraLinkOpener {

void open(const std::string& link, std::function<void(bool opened)> answer, std::chrono::milliseconds patience) {
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(answer));
    const auto tell = [pending](bool opened) {
        if (!*pending) return;
        const auto once = std::move(*pending);
        *pending = nullptr;
        once(opened);
    };
    const auto opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        QTimer::singleShot(0, [tell] { tell(false); });
        return;
    }
    // Without a parent: an opener that waits for its application outlives whoever asked.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromStdString(link)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
        tell(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        tell(false);
        process->deleteLater();
    });
    QTimer::singleShot(patience, process, [tell] { tell(true); });
    process->start();
}

}  // namespace vyra::VyraLinkOpener
