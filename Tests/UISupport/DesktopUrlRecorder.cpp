/*
 * Registers the object as Qt's handler for one URL scheme until its destructor unregisters it, so
 * matching openUrl calls append to a list.
 */
#include "UISupport/DesktopUrlRecorder.hpp"

#include <QDesktopServices>

namespace testsupport {

DesktopUrlRecorder::DesktopUrlRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

DesktopUrlRecorder::~DesktopUrlRecorder() { QDesktopServices::unsetUrlHandler(scheme_); }

void DesktopUrlRecorder::open(const QUrl& url) { opened_.push_back(url); }

}  // namespace testsupport
