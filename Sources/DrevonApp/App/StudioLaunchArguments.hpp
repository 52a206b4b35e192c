#pragma once
// What a start of the studio was asked to open: the links and files on its command line, as links the
// application delegate takes ("drevon:" commands and "file:" links). A later start hands these to the running
// instance, whose working folder differs, so a relative path becomes an absolute file link here.

#include <QString>
#include <QStringList>

namespace drevon::app {

// `arguments` without the program's own name. Options (starting with "-") are left out; an argument with a
// scheme is kept as it is; anything else is a path, relative to `workingDirectory`.
QStringList studioLaunchLinks(const QStringList& arguments, const QString& workingDirectory);

}  // namespace drevon::app
