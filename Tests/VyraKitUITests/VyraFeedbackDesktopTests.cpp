#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <regex>

#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"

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

}  // namespace
