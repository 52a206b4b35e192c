#include "VyraKit/Design/VyraFeedbackDesktop.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <chrono>

#include "VyraKit/Cloud/VyraFeedbackService.hpp"

namespace vyra::VyraFeedbackService {
namespace {

std::optional<std::vector<std::uint8_t>> pngOf(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || encoded.isEmpty()) return std::nullopt;
    return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

std::optional<std::vector<std::uint8_t>> clipboardPng() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return std::nullopt;
    if (const auto png = mime->data("image/png"); !png.isEmpty()) {
        return std::vector<std::uint8_t>(png.begin(), png.end());
    }
    if (const auto tiff = mime->data("image/tiff"); !tiff.isEmpty()) {
        if (auto converted = pngOf(QImage::fromData(tiff, "TIFF"))) return converted;
    }
    if (mime->hasImage()) return pngOf(qvariant_cast<QImage>(mime->imageData()));
    return std::nullopt;
}

}  // namespace

void openInBrowser(std::string_view appName, const VyraAppVersion& version, VyraFeedbackKind kind,
                   VyraLanguage language, const std::optional<std::string>& baseURL) {
    const auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    if (!url) return;
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(*url), QUrl::StrictMode));
}

std::optional<VyraFeedbackScreenshot> readScreenshotFromPasteboard() {
    auto png = clipboardPng();
    if (!png) return std::nullopt;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return VyraFeedbackScreenshot{host::Uuid::random(), "clipboard-" + std::to_string(seconds) + ".png", "image/png",
                                  std::move(*png)};
}

}  // namespace vyra::VyraFeedbackService
