#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <QApplication>
#include <QMessageBox>

#include <optional>
#include <regex>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraLinkOpener.hpp"

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage swatch() {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    return image;
}

TEST(VyraFeedbackPasteboard, TakesPngThenTiffThenAnyImage) {
    testsupport::qtApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();

    auto* png = new QMimeData;
    png->setData("image/png", "not even a picture");
    clipboard->setMimeData(png);
    auto shot = vyra::VyraFeedbackService::readScreenshotFromPasteboard();
    ASSERT_TRUE(shot);
    EXPECT_EQ(std::string(shot->data.begin(), shot->data.end()), "not even a picture");
    EXPECT_EQ(shot->mimeType, "image/png");
    EXPECT_TRUE(std::regex_match(shot->filename, std::regex("clipboard-[0-9]{10,}\\.png")));

    // Empty PNG data is passed over for the TIFF beside it.
    auto* tiff = new QMimeData;
    tiff->setData("image/png", QByteArray());
    tiff->setData("image/tiff", encoded(swatch(), "TIFF"));
    clipboard->setMimeData(tiff);
    shot = vyra::VyraFeedbackService::readScreenshotFromPasteboard();
    ASSERT_TRUE(shot);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(shot->data.data(), static_cast<int>(shot->data.size()), "PNG"));
    EXPECT_EQ(decoded.size(), QSize(6, 4));
    EXPECT_EQ(decoded.pixel(2, 2), qRgb(10, 200, 30));

    clipboard->setImage(swatch());
    shot = vyra::VyraFeedbackService::readScreenshotFromPasteboard();
    ASSERT_TRUE(shot);
    EXPECT_EQ(std::string(shot->data.begin(), shot->data.begin() + 4), "\x89PNG");

    clipboard->setText("just words");
    EXPECT_EQ(vyra::VyraFeedbackService::readScreenshotFromPasteboard(), std::nullopt);
}

// What the opener answered for a link, once it has; none when it has not within 20 s.
std::optional<vyra::VyraLinkOutcome> answerFor(const std::string& link,
                                              std::chrono::milliseconds patience = std::chrono::milliseconds(100)) {
    auto answer = std::make_shared<std::optional<vyra::VyraLinkOutcome>>();
    vyra::VyraLinkOpener::open(link, [answer](vyra::VyraLinkOutcome outcome) { *answer = outcome; }, patience);
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answer->has_value();
        },
        std::chrono::seconds(20));
    return *answer;
}

TEST(VyraLinkOpener, ALinkCountsAsOpenedOnlyWhenItsOwnApplicationOrTheOpenersExitStatusSaysSo) {
    testsupport::qtApplication();
    using Outcome = vyra::VyraLinkOutcome;
    const std::string carve = "pelorin://carve?source=/dev/rdisk5";
    struct Case {
        std::string name;
        std::string link;
        std::optional<std::string> handler;  // the default application for the link's scheme
        int openerStatus;
        Outcome outcome;
        bool reachesOpener;
    };
    const std::vector<Case> cases{
        {"own application, opener succeeds", carve, "pelorin.desktop", 0, Outcome::opened, true},
        {"own application, opener fails", carve, "pelorin.desktop", 3, Outcome::failed, true},
        {"only a browser declares the scheme", carve, "chromium.desktop", 0, Outcome::browserOnly, false},
        {"nothing declares the scheme", carve, std::nullopt, 0, Outcome::noApplication, false},
        {"a declared entry that is not installed", carve, "gone.desktop", 0, Outcome::noApplication, false},
        {"a web page, opener succeeds", "https://example.test/", std::nullopt, 0, Outcome::opened, true},
        {"a web page, opener fails", "https://example.test/", "chromium.desktop", 4, Outcome::failed, true},
    };
    for (const auto& c : cases) {
        testsupport::DesktopOpenerStandIn desktop(c.openerStatus);
        desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
        desktop.declareApplication("chromium.desktop", "chromium", "Network;WebBrowser;");
        const auto scheme = QUrl(QString::fromStdString(c.link)).scheme().toStdString();
        if (c.handler) desktop.setDefault("x-scheme-handler/" + scheme, *c.handler);
        EXPECT_EQ(answerFor(c.link), c.outcome) << c.name;
        EXPECT_EQ(desktop.opened(c.reachesOpener ? 1 : 0).size(), c.reachesOpener ? 1u : 0u) << c.name;
    }

    testsupport::TempDir empty;
    testsupport::ScopedEnv noOpener("PATH", empty.path().string());
    EXPECT_EQ(answerFor(carve), Outcome::noApplication);
}

// An opener that walks its browser list fails seconds after it started, and so does a browser that starts as root
// and gives up: long after the patience, neither has opened anything.
TEST(VyraLinkOpener, AnOpenerThatFailsSlowlyIsAFailureNotASuccessAfterThePatience) {
    testsupport::qtApplication();
    struct Case {
        std::string link;
        std::string scheme;
        std::string handler;
        std::string opener;  // the stand-in's xdg-open
    };
    const std::vector<Case> cases{
        {"pelorin://carve?source=/dev/rdisk5", "pelorin", "pelorin.desktop", "#!/bin/sh\nsleep 1.5\nexit 3\n"},
        {"https://example.test/", "https", "chromium.desktop", "#!/bin/sh\nchromium \"$1\" || exit 4\n"},
    };
    for (const auto& c : cases) {
        testsupport::DesktopOpenerStandIn desktop;
        desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
        desktop.declareApplication("chromium.desktop", "chromium", "Network;WebBrowser;");
        testsupport::writeFile(desktop.programs() / "chromium", "#!/bin/sh\nsleep 1.5\nexit 1\n");
        testsupport::writeFile(desktop.programs() / "xdg-open", c.opener);
        desktop.setDefault("x-scheme-handler/" + c.scheme, c.handler);
        EXPECT_EQ(answerFor(c.link), vyra::VyraLinkOutcome::failed) << c.link;
    }
}

// A generic desktop's opener runs the application in the foreground and waits for it: the application running
// under it with the link is the evidence, long before the opener ends.
TEST(VyraLinkOpener, AnOpenerWaitingForTheLinksOwnApplicationHasOpenedTheLink) {
    testsupport::qtApplication();
    testsupport::DesktopOpenerStandIn desktop;
    desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
    desktop.setDefault("x-scheme-handler/pelorin", "pelorin.desktop");
    testsupport::writeFile(desktop.programs() / "pelorin-launcher", "#!/bin/sh\nsleep 5\n");
    testsupport::writeFile(desktop.programs() / "xdg-open", "#!/bin/sh\npelorin-launcher \"$1\"\nexit 3\n");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(answerFor("pelorin://carve?source=/dev/rdisk5"), vyra::VyraLinkOutcome::opened);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "answered by the exit status";
}

TEST(VyraFeedbackBrowser, APageNoBrowserTookIsSaidAndItsAddressPutOnTheClipboard) {
    testsupport::qtApplication();
    QGuiApplication::clipboard()->setText("before");
    // A browser that fails after the seconds an opener may spend on it.
    testsupport::DesktopOpenerStandIn refused(4, std::chrono::milliseconds(3500));
    vyra::VyraFeedbackService::openInBrowser("Drevon", vyra::VyraAppVersion{"2.3.0", "41"},
                                             vyra::VyraFeedbackKind::bug, vyra::VyraLanguage::tr,
                                             std::string("https://feedback.test/"));
    ASSERT_EQ(refused.opened(1).size(), 1u);
    QMessageBox* alert = nullptr;
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            for (auto* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == "feedbackPageNotOpened") alert = qobject_cast<QMessageBox*>(widget);
            }
            return alert != nullptr;
        },
        std::chrono::seconds(20));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Tarayıcı açılamadı");
    EXPECT_EQ(alert->text(), "Tarayıcı açılamadı");
    EXPECT_TRUE(alert->informativeText().startsWith("Geri bildirim sayfasını"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("https://feedback.test/tr/"));
    alert->close();
}

}  // namespace
