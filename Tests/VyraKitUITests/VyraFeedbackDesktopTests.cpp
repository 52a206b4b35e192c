#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>

#include <optional>
#include <regex>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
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

// What the opener answered for a link, in order, once it has answered `count` times; fewer when it has not within
// 20 s.
std::vector<vyra::VyraLinkOutcome> answersFor(const std::string& link, std::size_t count,
                                              std::chrono::milliseconds patience = std::chrono::milliseconds(100)) {
    auto answers = std::make_shared<std::vector<vyra::VyraLinkOutcome>>();
    vyra::VyraLinkOpener::open(link, [answers](vyra::VyraLinkOutcome outcome) { answers->push_back(outcome); },
                               patience);
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answers->size() >= count;
        },
        std::chrono::seconds(20));
    return *answers;
}

std::optional<vyra::VyraLinkOutcome> answerFor(const std::string& link) {
    const auto answers = answersFor(link, 1);
    if (answers.empty()) return std::nullopt;
    return answers.front();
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
        {"own application, opener finds no way", carve, "pelorin.desktop", 3, Outcome::noApplication, true},
        {"own application, the one started fails", carve, "pelorin.desktop", 4, Outcome::applicationFailed, true},
        {"own application, opener fails otherwise", carve, "pelorin.desktop", 1, Outcome::failed, true},
        {"only a browser declares the scheme", carve, "chromium.desktop", 0, Outcome::browserOnly, false},
        {"an entry of its own starts the browser", carve, "pelorin-web.desktop", 0, Outcome::browserOnly, false},
        {"nothing declares the scheme", carve, std::nullopt, 0, Outcome::noApplication, false},
        {"a declared entry that is not installed", carve, "gone.desktop", 0, Outcome::noApplication, false},
        {"a web page, opener succeeds", "https://example.test/", std::nullopt, 0, Outcome::opened, true},
        {"a web page, the browser fails", "https://example.test/", "chromium.desktop", 4, Outcome::applicationFailed,
         true},
    };
    for (const auto& c : cases) {
        testsupport::DesktopOpenerStandIn desktop(c.openerStatus);
        desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
        desktop.declareApplication("chromium.desktop", "chromium", "Network;WebBrowser;");
        desktop.declareApplication("pelorin-web.desktop", "chromium", "Utility;");
        const auto scheme = QUrl(QString::fromStdString(c.link)).scheme().toStdString();
        if (c.handler) desktop.setDefault("x-scheme-handler/" + scheme, *c.handler);
        EXPECT_EQ(answerFor(c.link), c.outcome) << c.name;
        EXPECT_EQ(desktop.opened(c.reachesOpener ? 1 : 0).size(), c.reachesOpener ? 1u : 0u) << c.name;
    }

    testsupport::TempDir empty;
    testsupport::ScopedEnv noOpener("PATH", empty.path().string());
    EXPECT_EQ(answerFor(carve), Outcome::noApplication);
}

// An opener that walks its browser list gives up seconds after it started, and a browser that starts as root
// fails: long after the patience, neither has opened anything.
TEST(VyraLinkOpener, AnOpenerThatFailsSlowlyIsAFailureNotASuccessAfterThePatience) {
    testsupport::qtApplication();
    struct Case {
        std::string link;
        std::string scheme;
        std::string handler;
        std::string opener;  // the stand-in's xdg-open
        vyra::VyraLinkOutcome outcome;
    };
    const std::vector<Case> cases{
        {"pelorin://carve?source=/dev/rdisk5", "pelorin", "pelorin.desktop", "#!/bin/sh\nsleep 1.5\nexit 3\n",
         vyra::VyraLinkOutcome::noApplication},
        {"https://example.test/", "https", "chromium.desktop", "#!/bin/sh\nchromium \"$1\" || exit 4\n",
         vyra::VyraLinkOutcome::applicationFailed},
    };
    for (const auto& c : cases) {
        testsupport::DesktopOpenerStandIn desktop;
        desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
        desktop.declareApplication("chromium.desktop", "chromium", "Network;WebBrowser;");
        testsupport::writeFile(desktop.programs() / "chromium", "#!/bin/sh\nsleep 1.5\nexit 1\n");
        testsupport::writeFile(desktop.programs() / "xdg-open", c.opener);
        desktop.setDefault("x-scheme-handler/" + c.scheme, c.handler);
        // The browser seen running may be said to hold the page first; the last word is the failure.
        const auto answers = answersFor(c.link, c.scheme == "https" ? 2 : 1);
        ASSERT_FALSE(answers.empty()) << c.link;
        EXPECT_EQ(answers.back(), c.outcome) << c.link;
    }
}

// A generic desktop's opener runs the application in the foreground and waits for it: the application running
// under it with the link is the evidence, long before the opener ends; when the application then fails, the
// opener's exit status takes the early answer back, once the application has ended.
TEST(VyraLinkOpener, AnOpenerWaitingForTheLinksOwnApplicationAnswersWhenItRunsAndAgainWhenItFails) {
    testsupport::qtApplication();
    testsupport::DesktopOpenerStandIn desktop;
    desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
    desktop.setDefault("x-scheme-handler/pelorin", "pelorin.desktop");
    const auto ended = desktop.programs() / "ended";
    testsupport::writeFile(desktop.programs() / "pelorin-launcher",
                           "#!/bin/sh\nsleep 3\ntouch '" + ended.string() + "'\nexit 1\n");
    testsupport::writeFile(desktop.programs() / "xdg-open", "#!/bin/sh\npelorin-launcher \"$1\" && exit 0\nexit 4\n");
    auto answers = std::make_shared<std::vector<std::pair<vyra::VyraLinkOutcome, bool>>>();
    vyra::VyraLinkOpener::open(
        "pelorin://carve?source=/dev/rdisk5",
        [answers, ended](vyra::VyraLinkOutcome outcome) {
            answers->emplace_back(outcome, std::filesystem::exists(ended));
        },
        std::chrono::milliseconds(100));
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answers->size() >= 2;
        },
        std::chrono::seconds(20));
    using Outcome = vyra::VyraLinkOutcome;
    EXPECT_EQ(*answers, (std::vector<std::pair<Outcome, bool>>{{Outcome::opened, false},
                                                               {Outcome::applicationFailed, true}}))
        << "first while the application runs, then once it has failed";
}

TEST(VyraFeedbackBrowser, APageNoBrowserTookIsSaidAndItsAddressPutOnTheClipboard) {
    testsupport::qtApplication();
    QGuiApplication::clipboard()->setText("before");
    // A browser that fails after the seconds an opener may spend on it.
    testsupport::DesktopOpenerStandIn refused(4, std::chrono::milliseconds(3500));
    vyra::VyraFeedbackService::openInBrowser("Drevon", vyra::VyraAppVersion{"2.3.0", "41"},
                                             vyra::VyraFeedbackKind::bug, vyra::VyraLanguage::tr,
                                             std::string("https://feedback.test/"));
    // Something shows that the page is on its way while the opener starts a browser.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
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
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer outlived the opener";
    auto titleFont = alert->font();
    titleFont.setBold(true);
    EXPECT_GE(alert->sizeHint().width(),
              QFontMetrics(titleFont).horizontalAdvance(alert->windowTitle()) + vyra::vyraTitleBarButtonsWidth)
        << "a title bar would cut the title short";
    alert->close();
}

}  // namespace
