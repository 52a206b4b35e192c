#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>
#include <QToolTip>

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
// fails at once: neither has opened anything, and neither is seen holding the link before it failed.
TEST(VyraLinkOpener, AnOpenerThatFailsSlowlyOrABrowserThatFailsAtOnceIsAFailure) {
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
        testsupport::writeFile(desktop.programs() / "chromium", "#!/bin/sh\nexit 1\n");
        testsupport::writeFile(desktop.programs() / "xdg-open", c.opener);
        desktop.setDefault("x-scheme-handler/" + c.scheme, c.handler);
        // Looked for after a patience the failing browser has long ended in.
        EXPECT_EQ(answersFor(c.link, 1, std::chrono::seconds(2)), std::vector{c.outcome}) << c.link;
    }
}

// The opener's processes ended and their answers given: nothing more can come.
void untilOpenersEnded() {
    testsupport::waitFor(
        [] {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
        },
        std::chrono::seconds(20));
}

// A generic desktop's opener runs the application in the foreground and waits for it. Most applications start
// through a launcher script that `exec`s the real program: the process is known by what it became, holding the
// link, long before the opener ends. Once seen, its later end with a failure (closed, crashed, the session ended)
// is no failure to open; one that failed before it was seen is.
TEST(VyraLinkOpener, AnApplicationIsKnownByWhatItsLauncherBecameAndItsLaterEndIsNoFailure) {
    testsupport::qtApplication();
    using Outcome = vyra::VyraLinkOutcome;
    enum class Launcher { execsAnotherProgram, isTheProgram, execsAProgramThatFailsAtOnce };
    struct Case {
        std::string name;
        Launcher launcher;
        std::chrono::milliseconds patience;
        std::vector<Outcome> answers;
    };
    const std::vector<Case> cases{
        {"a launcher that execs another program", Launcher::execsAnotherProgram, std::chrono::milliseconds(100),
         {Outcome::opened}},
        {"the handler's program itself", Launcher::isTheProgram, std::chrono::milliseconds(100), {Outcome::opened}},
        // Looked for after a patience the failing program has long ended in.
        {"a launcher whose program fails at once", Launcher::execsAProgramThatFailsAtOnce, std::chrono::seconds(2),
         {Outcome::applicationFailed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DesktopOpenerStandIn desktop;
        desktop.declareApplication("pelorin.desktop", "pelorin-launcher", "Utility;");
        desktop.setDefault("x-scheme-handler/pelorin", "pelorin.desktop");
        // Runs until the test lets it go, then fails.
        const auto release = desktop.programs() / "release";
        const auto real = "#!/bin/sh\nuntil [ -e '" + release.string() + "' ]; do sleep 0.05; done\nexit 1\n";
        const auto realProgram = desktop.programs() / "lib" / "pelorin-real";
        testsupport::writeFile(realProgram, real);
        ::chmod(realProgram.c_str(), 0755);
        switch (c.launcher) {
            case Launcher::execsAnotherProgram:
                testsupport::writeFile(desktop.programs() / "pelorin-launcher",
                                       "#!/bin/sh\nexec " + realProgram.string() + " --from-launcher \"$@\"\n");
                break;
            case Launcher::isTheProgram: testsupport::writeFile(desktop.programs() / "pelorin-launcher", real); break;
            case Launcher::execsAProgramThatFailsAtOnce:
                testsupport::writeFile(desktop.programs() / "pelorin-launcher", "#!/bin/sh\nexec /bin/false \"$@\"\n");
                break;
        }
        testsupport::writeFile(desktop.programs() / "xdg-open", "#!/bin/sh\npelorin-launcher \"$1\" && exit 0\nexit 4\n");

        auto answers = std::make_shared<std::vector<Outcome>>();
        vyra::VyraLinkOpener::open("pelorin://carve?source=/dev/rdisk5",
                                   [answers](Outcome outcome) { answers->push_back(outcome); }, c.patience);
        testsupport::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return !answers->empty();
            },
            std::chrono::seconds(20));
        EXPECT_EQ(*answers, std::vector{c.answers.front()}) << "the first answer, while the application may run";
        testsupport::writeFile(release, "");
        untilOpenersEnded();
        EXPECT_EQ(*answers, c.answers) << "after the application and its opener ended";
    }
}

// A program opened the link only once it held it for a while as the opener ran on, or outlived the opener. With
// no file manager the opener's own fallback hands a file to a browser script that holds it for 2 s and fails, and
// the opener then says it found no way (3); a launcher that holds the link for 3 s and fails is no application
// either, though both are seen holding it. A sandbox wrapper that forwards the file as a document of its own is known by what it became: its
// application holds the document's path, not the file's.
TEST(VyraLinkOpener, WhatHeldTheLinkAMomentOpenedNothingAndAForwardingWrapperIsKnownByItsApplication) {
    testsupport::qtApplication();
    using Outcome = vyra::VyraLinkOutcome;
    struct Case {
        std::string name;
        std::string link;
        std::string opener;    // the stand-in's xdg-open; PROGRAMS stands for its folder
        std::string launcher;  // what the handler's program does, given the link
        bool viewerTakesFiles;  // the wrapper's entry is the default for the saved file
        Outcome outcome;
    };
    testsupport::TempDir files("opened-files");
    const auto saved = files / "report.json";
    testsupport::writeFile(saved, "{}");
    const auto savedLink = QUrl::fromLocalFile(QString::fromStdString(saved.string())).toString().toStdString();
    const std::vector<Case> cases{
        {"no file manager: the opener's browser fallback", savedLink,
         "#!/bin/sh\n/bin/sh PROGRAMS/x-www-browser \"$1\"\nexit 3\n", "exit 0", false, Outcome::noApplication},
        {"a launcher that fails at 3 s", "pelorin://carve?source=/dev/rdisk5",
         "#!/bin/sh\nlauncher \"$1\" && exit 0\nexit 4\n", "sleep 3\nexit 1", false, Outcome::applicationFailed},
        {"a document-forwarding sandbox wrapper", savedLink,
         "#!/bin/sh\nflatpak run --file-forwarding org.test.Viewer @@ \"${1#file://}\" @@ && exit 0\nexit 4\n",
         "exit 0", true, Outcome::opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DesktopOpenerStandIn desktop;
        const auto programs = desktop.programs().string();
        const auto release = desktop.programs() / "release";
        desktop.declareApplication("launcher.desktop", "launcher", "Utility;");
        desktop.setDefault("x-scheme-handler/pelorin", "launcher.desktop");
        testsupport::writeFile(desktop.programs() / "launcher", "#!/bin/sh\n" + c.launcher + "\n");
        // The fallback browser script: it holds the link a moment and finds no browser.
        testsupport::writeFile(desktop.programs() / "x-www-browser", "#!/bin/sh\nsleep 2\nexit 1\n");
        // The wrapper hands its application the file as a document of its own, and the application runs until the
        // test lets it go.
        desktop.declareApplication("viewer.desktop", "flatpak", "Utility;");
        testsupport::writeFile(desktop.programs().parent_path() / "data/applications/viewer.desktop",
                               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=flatpak run --file-forwarding "
                               "org.test.Viewer @@ %f @@\n");
        if (c.viewerTakesFiles) desktop.setDefault("application/octet-stream", "viewer.desktop");
        const auto viewer = desktop.programs() / "lib" / "viewer";
        testsupport::writeFile(viewer, "#!/bin/sh\nuntil [ -e '" + release.string() +
                                           "' ]; do sleep 0.05; done\nexit 1\n");
        ::chmod(viewer.c_str(), 0755);
        testsupport::writeFile(desktop.programs() / "flatpak",
                               "#!/bin/sh\nfile=$5\ndoc=" + programs + "/run/doc/4b1e\nmkdir -p $doc\n"
                               "cp \"$file\" $doc/\nexec " + viewer.string() + " \"$doc/$(basename \"$file\")\"\n");
        auto opener = c.opener;
        for (auto at = opener.find("PROGRAMS"); at != std::string::npos; at = opener.find("PROGRAMS")) {
            opener.replace(at, 8, programs);
        }
        testsupport::writeFile(desktop.programs() / "xdg-open", opener);

        auto answers = std::make_shared<std::vector<Outcome>>();
        vyra::VyraLinkOpener::open(c.link, [answers](Outcome outcome) { answers->push_back(outcome); });
        testsupport::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return !answers->empty();
            },
            std::chrono::seconds(30));
        EXPECT_EQ(*answers, std::vector{c.outcome}) << "the first answer, while the application may run";
        testsupport::writeFile(release, "");
        untilOpenersEnded();
        EXPECT_EQ(*answers, std::vector{c.outcome}) << "after the application and its opener ended";
    }
}

// From the click to the answer a note at the pointer says the page is on its way; when no browser took it, the
// alert says why (none found, one started that failed, or the opener's own failure) and the address is on the
// clipboard.
TEST(VyraFeedbackBrowser, APageNoBrowserTookIsSaidWithWhyAndItsAddressPutOnTheClipboard) {
    testsupport::qtApplication();
    struct Case {
        int openerStatus;
        QString title;
        QString reason;
    };
    const std::vector<Case> cases{
        {3, "Tarayıcı bulunamadı", "Bu masaüstünde web sayfalarını açan bir tarayıcı yok."},
        {4, "Tarayıcı açılamadı", "Geri bildirim sayfası için bir tarayıcı başlatıldı, ancak bir hatayla kapandı."},
        {1, "Tarayıcı açılamadı", "Masaüstünün açıcısı bir tarayıcı başlatamadan hata verdi."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openerStatus);
        QGuiApplication::clipboard()->setText("before");
        testsupport::DesktopOpenerStandIn refused(c.openerStatus, std::chrono::milliseconds(500));
        vyra::VyraFeedbackService::openInBrowser("Drevon", vyra::VyraAppVersion{"2.3.0", "41"},
                                                 vyra::VyraFeedbackKind::bug, vyra::VyraLanguage::tr,
                                                 std::string("https://feedback.test/"));
        // Something shows that the page is on its way while the opener starts a browser.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), "Geri bildirim sayfası bir tarayıcıda açılıyor…");
        ASSERT_EQ(refused.opened(1).size(), 1u);
        QMessageBox* alert = nullptr;
        testsupport::waitFor(
            [&] {
                QCoreApplication::processEvents();
                for (auto* widget : QApplication::topLevelWidgets()) {
                    if (widget->objectName() == "feedbackPageNotOpened" && widget->isVisible()) {
                        alert = qobject_cast<QMessageBox*>(widget);
                    }
                }
                return alert != nullptr;
            },
            std::chrono::seconds(20));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle().toStdString(), c.title.toStdString());
        EXPECT_EQ(alert->text().toStdString(), c.title.toStdString());
        EXPECT_EQ(alert->informativeText().toStdString(),
                  (c.reason + " Adresi panoda: bir tarayıcıya yapıştırın.").toStdString());
        EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("https://feedback.test/tr/"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer outlived the opener";
        EXPECT_FALSE(QToolTip::isVisible()) << "the note outlived the answer";
        auto titleFont = alert->font();
        titleFont.setBold(true);
        EXPECT_GE(alert->sizeHint().width(),
                  QFontMetrics(titleFont).horizontalAdvance(alert->windowTitle()) + vyra::vyraTitleBarButtonsWidth)
            << "a title bar would cut the title short";
        alert->close();
    }
}

}  // namespace
