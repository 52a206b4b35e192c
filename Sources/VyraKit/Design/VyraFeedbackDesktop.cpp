/*
 * Opens the feedback page in a browser, and turns the clipboard's image into a PNG attachment.
 * Opening forms the address, shows a busy pointer and a note, and passes the address to the link
 * opener. The opener's answer clears both, and an outcome other than opened also puts the address
 * on the clipboard and raises an alert. The busy pointer can end by a timer or by that answer, so
 * the two share one flag.
 */
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QToolTip>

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

// Bounds only the pointer; the note may stay up to 120 seconds, so a slow browser start leaves the
// note without the busy cursor.
constexpr std::chrono::seconds busyPointerBound{3};

// A null image, a failed save and an empty result all come back as absent, so callers need to test
// only one thing.
std::optional<std::vector<std::uint8_t>> pngOf(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || encoded.isEmpty()) return std::nullopt;
    return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

// The order goes from least to most work. PNG bytes are passed on without decoding, TIFF is
// decoded and encoded again, and the last step takes whatever Qt can present as an image.
std::optional<std::vector<std::uint8_t>> clipboardPng() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return std::nullopt;
    if (const auto png = mime->data("image/png"); !png.isEmpty()) {
        return std::vector<std::uint8_t>(png.begin(), png.end());
    }
    if (const auto tiff = mime->data("image/tiff"); !tiff.isEmpty()) {
        // A TIFF that cannot be decoded does not end the search: pngOf gives nothing for the null
        // image, and the general image step below still gets its turn.
        if (auto converted = pngOf(QImage::fromData(tiff, "TIFF"))) return converted;
    }
    if (mime->hasImage()) return pngOf(qvariant_cast<QImage>(mime->imageData()));
    return std::nullopt;
}

void showAlert(const std::string& title, const std::string& text) {
    vyraShowGlassAlert(title, text, QStringLiteral("feedbackPageNotOpened"));
}

struct NotOpenedText {
    std::string title;
    std::string reason;
};

// Whether a browser was started and failed, or none was found, or the opener failed before either.
NotOpenedText notOpenedText(VyraLinkOutcome outcome, VyraLanguage language) {
    // Binds the language once, so that the cases below list only their English and Turkish texts.
    const auto text = [language](const char* en, const char* tr) { return vyraText(en, tr, std::nullopt, language); };
    switch (outcome) {
        case VyraLinkOutcome::noApplication:
        case VyraLinkOutcome::browserOnly:
            return {text("No browser was found", "Tarayıcı bulunamadı"),
                    text("No browser on this desktop takes web pages.",
                         "Bu masaüstünde web sayfalarını açan bir tarayıcı yok.")};
        case VyraLinkOutcome::applicationFailed:
            return {text("The browser could not be opened", "Tarayıcı açılamadı"),
                    text("A browser was started for the feedback page and ended with a failure.",
                         "Geri bildirim sayfası için bir tarayıcı başlatıldı, ancak bir hatayla kapandı.")};
        // These two leave the switch for the general text below. The caller asks for a text only
        // when the outcome is not opened, so in practice it describes failed.
        case VyraLinkOutcome::opened:
        case VyraLinkOutcome::failed: break;
    }
    return {text("The browser could not be opened", "Tarayıcı açılamadı"),
            text("The desktop's opener failed before it started a browser.",
                 "Masaüstünün açıcısı bir tarayıcı başlatamadan hata verdi.")};
}

// The page's address goes to the clipboard, so the user can still reach it in a browser of their choosing.
void tellBrowserNotOpened(const std::string& url, VyraLinkOutcome outcome, VyraLanguage language) {
    // Copied before the alert appears, because the alert's last sentence tells the user that the
    // address is already there.
    QGuiApplication::clipboard()->setText(QString::fromStdString(url));
    const auto said = notOpenedText(outcome, language);
    showAlert(said.title, said.reason + " " +
                              vyraText("Its address is on the clipboard: paste it into a browser.",
                                       "Adresi panoda: bir tarayıcıya yapıştırın.", std::nullopt, language));
}

// Shown at the pointer from the click until the desktop answers: a browser may take seconds to start, and an opener
// that walks its list of browsers longer still.
void showOpening(VyraLanguage language) {
    constexpr int shownAtMostMilliseconds = 120'000;
    QToolTip::showText(QCursor::pos(),
                       QString::fromStdString(vyraText("Opening the feedback page in a browser…",
                                                       "Geri bildirim sayfası bir tarayıcıda açılıyor…",
                                                       std::nullopt, language)),
                       nullptr, {}, shownAtMostMilliseconds);
}

}  // namespace

void openInBrowser(std::string_view appName, const VyraAppVersion& version, VyraFeedbackKind kind,
                   VyraLanguage language, const std::optional<std::string>& baseURL) {
    const auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    if (!url) {
        // The resolved base tells why no address came out. Plain http to another machine is
        // explained in an alert, while other causes end here without a message.
        const auto base = resolvedBaseURL(baseURL);
        if (isPlainHttpToAnotherMachine(base)) {
            showAlert(vyraText("The feedback page was not opened", "Geri bildirim sayfası açılmadı", std::nullopt,
                               language),
                      VyraFeedbackError(VyraFeedbackError::InsecureEndpoint{base}).localizedDescription());
        }
        return;
    }
    // The pointer shows that the page is on its way while the opener starts a browser, for as long as a browser
    // takes to start at most; the note beside it stays until the desktop has answered.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    showOpening(language);
    // Shared by the timer and the opener's answer, and kept alive by their copies of settle after
    // this function has returned.
    auto busy = std::make_shared<bool>(true);
    // Qt keeps override cursors on a stack, so one set needs exactly one restore. If the timer
    // fires at 3 seconds and the answer comes at 5, the first call flips the flag and restores;
    // the second finds it false and leaves the stack alone, where it might otherwise remove a
    // cursor set by someone else.
    const auto settle = [busy] {
        if (std::exchange(*busy, false)) QApplication::restoreOverrideCursor();
    };
    QTimer::singleShot(busyPointerBound, qApp, settle);
    // The closure keeps its own copy of the address, because the local one may be gone when the
    // answer arrives. It settles the pointer and hides the note before the alert, so neither
    // lingers behind it.
    VyraLinkOpener::open(*url, [url = *url, language, settle](VyraLinkOutcome outcome) {
        settle();
        QToolTip::hideText();
        if (outcome != VyraLinkOutcome::opened) tellBrowserNotOpened(url, outcome, language);
    });
}

std::optional<VyraFeedbackScreenshot> readScreenshotFromPasteboard() {
    auto png = clipboardPng();
    if (!png) return std::nullopt;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // At 1700000000.9 seconds the cast drops the fraction and the name is
    // "clipboard-1700000000.png". Two images read within one second share that name and are told
    // apart by their random ids.
    return VyraFeedbackScreenshot{host::Uuid::random(), "clipboard-" + std::to_string(seconds) + ".png", "image/png",
                                  std::move(*png)};
}

}  // namespace vyra::VyraFeedbackService
