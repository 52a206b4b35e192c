#include "VyraKit/Design/VyraFeedbackDesktop.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>

#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Cloud/VyraFeedbackService.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"
#include "VyraKit/Design/VyraGlassAlert.hpp"
#include "VyraKit/Design/VyraLinkOpener.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra::VyraFeedbackService {
namespace {

constexpr std::chrono::seconds busyPointerBound{3};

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

void showAlert(const std::string& title, const std::string& text) {
    vyraShowGlassAlert(title, text, QStringLiteral("feedbackPageNotOpened"));
}

// The page's address goes to the clipboard, so the user can still reach it in a browser of their choosing.
void tellBrowserNotOpened(const std::string& url, VyraLanguage language) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(url));
    showAlert(vyraText("The browser could not be opened", "Tarayıcı açılamadı", std::nullopt, language),
              vyraText("No browser took the feedback page. Its address is on the clipboard: paste it into a browser.",
                       "Geri bildirim sayfasını açan bir tarayıcı olmadı. Adresi panoda: bir tarayıcıya yapıştırın.",
                       std::nullopt, language));
}

}  // namespace

void openInBrowser(std::string_view appName, const VyraAppVersion& version, VyraFeedbackKind kind,
                   VyraLanguage language, const std::optional<std::string>& baseURL) {
    const auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    if (!url) {
        const auto base = resolvedBaseURL(baseURL);
        if (isPlainHttpToAnotherMachine(base)) {
            showAlert(vyraText("The feedback page was not opened", "Geri bildirim sayfası açılmadı", std::nullopt,
                               language),
                      VyraFeedbackError(VyraFeedbackError::InsecureEndpoint{base}).localizedDescription());
        }
        return;
    }
    // The pointer shows that the page is on its way while the opener starts a browser, for as long as a browser
    // takes to start at most: an opener that waits for the browser it started answers only once it has closed.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto busy = std::make_shared<bool>(true);
    const auto settle = [busy] {
        if (std::exchange(*busy, false)) QApplication::restoreOverrideCursor();
    };
    QTimer::singleShot(busyPointerBound, qApp, settle);
    VyraLinkOpener::open(*url, [url = *url, language, settle](VyraLinkOutcome outcome) {
        settle();
        if (outcome != VyraLinkOutcome::opened) tellBrowserNotOpened(url, language);
    });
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
