/*
 * Prepares a process with a given program, arguments and environment, and leaves starting it to
 * the caller.
 */
#include "VyraKit/Design/VyraDesktopToolProcess.hpp"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace vyra {

QProcess* vyraDesktopToolProcess(const std::filesystem::path& tool, const QStringList& arguments,
                                 const VyraDesktopToolEnvironment& tools) {
    // The application object must already exist: before that instance() is null and the process
    // would have no owner.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QString::fromStdString(tool.string()));
    process->setArguments(arguments);
    // Filled from nothing rather than from systemEnvironment(), which would bring in the
    // application's own variables.
    QProcessEnvironment environment;
    for (const auto& [name, value] : tools.environment()) {
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process->setProcessEnvironment(environment);
    process->setStandardErrorFile(QProcess::nullDevice());
    return process;
}

}  // namespace vyra
