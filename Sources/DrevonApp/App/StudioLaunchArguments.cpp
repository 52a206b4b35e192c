#include "DrevonApp/App/StudioLaunchArguments.hpp"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace drevon::app {

namespace {

bool hasScheme(const QString& argument) {
    // A scheme is a letter followed by letters, digits, "+", "-" or "." up to the first colon; "C:" style drive
    // letters do not occur here.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(argument).hasMatch();
}

}  // namespace

QStringList studioLaunchLinks(const QStringList& arguments, const QString& workingDirectory) {
    QStringList links;
    for (const auto& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(u'-')) continue;
        if (hasScheme(argument)) {
            links << argument;
        } else {
            links << QUrl::fromLocalFile(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument)))
                         .toString(QUrl::FullyEncoded);
        }
    }
    return links;
}

}  // namespace drevon::app
