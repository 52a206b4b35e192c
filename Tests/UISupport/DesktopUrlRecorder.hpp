#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

namespace testsupport {

// Takes the desktop's part for one URL scheme while it lives: every QDesktopServices::openUrl of that scheme is
// recorded here instead of starting a browser.
class DesktopUrlRecorder : public QObject {
    Q_OBJECT

public:
    explicit DesktopUrlRecorder(const QString& scheme);
    ~DesktopUrlRecorder() override;

    const std::vector<QUrl>& opened() const { return opened_; }

public slots:
    void open(const QUrl& url);

private:
    QString scheme_;
    std::vector<QUrl> opened_;
};

}  // namespace testsupport
