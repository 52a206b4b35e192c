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

// What the opener answered for a link, once it has.
std::optional<bool> answerFor(const std::string& link) {
    auto answer = std::make_shared<std::optional<bool>>();
    vyra::VyraLinkOpener::open(link, [answer](bool opened) { *answer = opened; }, std::chrono::seconds(30));
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answer->has_value();
        },
        std::chrono::seconds(20));
    return *answer;
}

TEST(VyraLinkOpener, ALinkCountsAsOpenedOnlyWhenTheDesktopsOpenerTookIt) {
    testsupport::qtApplication();
    {
        testsupport::DesktopOpenerStandIn taken(0);
        EXPECT_EQ(answerFor("pelorin://carve?source=/dev/rdisk5"), true);
    }
    {
        testsupport::DesktopOpenerStandIn noMethod(3);  // "xdg-open: no method available"
        EXPECT_EQ(answerFor("pelorin://carve?source=/dev/rdisk5"), false);
    }
    testsupport::TempDir empty;
    testsupport::ScopedEnv noOpener("PATH", empty.path().string());
    EXPECT_EQ(answerFor("https://example.test/"), false);
}

TEST(VyraLinkOpener, AnOpenerStillWaitingForItsApplicationHasOpenedTheLink) {
    testsupport::qtApplication();
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "xdg-open", "#!/bin/sh\nexec sleep 30\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    testsupport::ScopedEnv path("PATH", folder.path().string() + ":/usr/bin:/bin");
    auto answer = std::make_shared<std::optional<bool>>();
    vyra::VyraLinkOpener::open("https://example.test/", [answer](bool opened) { *answer = opened; },
                               std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer->has_value());  // not before the patience ran out
    testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return answer->has_value();
        },
        std::chrono::seconds(20));
    EXPECT_EQ(*answer, true);
}

TEST(VyraFeedbackBrowser, APageNoBrowserTookIsSaidAndItsAddressPutOnTheClipboard) {
    testsupport::qtApplication();
    QGuiApplication::clipboard()->setText("before");
    testsupport::DesktopOpenerStandIn refused(3);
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
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("https://feedback.test/tr/"));
    alert->close();
}

}  // namespace
