// The feedback composer: the form empty, filled, sending and after a failed send, and the receipt card, in
// English and Turkish (light and dark) and in Arabic (left to right while no pack gives it Arabic texts); and the
// alert of a feedback page no browser took.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <deque>
#include <stdexcept>

#include <QApplication>

#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/FeedbackSheetFakes.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraFeedbackSheet.hpp"

namespace {

using vyra::VyraLanguage;

// How far `sheetAt` takes the form: `empty` stops before any input, `filled` before submitting,
// `sending` after submitting, and `failed` and `receipt` also release the submission.
enum class Moment { empty, filled, sending, failed, receipt };

// A picture of a screen: a window bar over coloured rows.
vyra::VyraFeedbackScreenshot screenPicture(QSize size, QColor colour, const char* name) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the whole picture is filled before anything is drawn
    // on it.
    image.fill(colour.darker(160));
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width(), size.height() / 6, colour.lighter(130));
    // Integer steps: a height of 400 gives rows 28 high at 100, 166, 232, 298 and 364, below a bar
    // 66 high. The height must be at least 6, or the step would be zero and the loop would not
    // end.
    for (int y = size.height() / 4; y < size.height(); y += size.height() / 6) {
        painter.fillRect(size.width() / 10, y, size.width() * 7 / 10, size.height() / 14, colour);
    }
    // Painting ends before the image is encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {host::Uuid::random(), name, "image/png", {png.begin(), png.end()}};
}

// Builds a new sheet and drives its state through the same steps a user would take, stopping at
// `moment`. The order matters: clipboard before pasting, answer before submitting, submitting
// before releasing.
std::unique_ptr<QWidget> sheetAt(Moment moment, VyraLanguage language) {
    // Each sheet keeps its stand-ins for the rest of the run.
    static std::deque<testsupport::FakeFeedbackDesktop> desktops;
    // A deque keeps references to its elements valid when more are added at the end, so the
    // desktops of earlier sheets stay where they are.
    auto& desktop = desktops.emplace_back();
    // The empty form and the receipt get a callback for closing; the other moments get an empty
    // function, which tells the sheet there is none.
    const bool closable = moment == Moment::receipt || moment == Moment::empty;
    auto sheet = std::make_unique<vyra::VyraFeedbackSheet>(
        "Drevon", vyra::VyraAppVersion{"1.4.2", "120"}, vyra::VyraProductPalette::deepCyan, language, std::nullopt,
        closable ? std::function<void()>([] {}) : std::function<void()>(), desktop.services());
    if (moment == Moment::empty) return sheet;

    auto& state = sheet->state();
    state.setKind(vyra::VyraFeedbackKind::bug);
    state.setEmail("ada@example.com");
    state.setSenderName("Ada Yılmaz");
    state.setSubject("Surface scan stops at 40 percent");
    state.setMessage("The surface scan of the external disk stops at 40 percent and the progress grid stays grey. "
                     "It happens every time after the disk wakes from sleep.");
    desktop.clipboard = {screenPicture({640, 400}, QColor(40, 120, 200), "clipboard-1765700000.png"),
                         screenPicture({300, 500}, QColor(200, 90, 60), "clipboard-1765700001.png"),
                         testsupport::pictureOf(180'000, "notes.png")};
    // One call for each of the three pictures placed on the clipboard above.
    for (int i = 0; i < 3; ++i) state.pasteFromClipboard();
    // The failing answer is the default. It is meant for `failed`; `receipt` replaces it below,
    // `filled` does not submit, and `sending` does not release its submission.
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) -> vyra::VyraFeedbackReceipt {
        throw vyra::VyraFeedbackError(vyra::VyraFeedbackError::NetworkFailure{"Could not connect to server"});
    };
    if (moment == Moment::receipt) {
        desktop.answer = [](const vyra::VyraFeedbackSubmission&) {
            return vyra::VyraFeedbackReceipt{"FB-2026-0042", 3, "Thank you! Your feedback has been received."};
        };
    }
    // `empty` has returned already, so this submits for `sending`, `failed` and `receipt`.
    if (moment != Moment::filled) state.submitFeedback();
    // Leaving out `sending` here is what sets it apart from the other two submitted moments.
    if (moment == Moment::failed || moment == Moment::receipt) desktop.releaseSubmissions();
    return sheet;
}

// Takes five pictures under one name: English and Turkish, each light and dark, and Arabic in dark
// alone. Each callback builds its own sheet.
void shoot(const std::string& name, Moment moment, QSize size) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            testsupport::writeScreenshot({"feedbackcomposer", name, size, 1, language, dark},
                                         [&] { return sheetAt(moment, language); });
        }
    }
    testsupport::writeScreenshot({"feedbackcomposer", name, size, 1, VyraLanguage::ar, true},
                                 [&] { return sheetAt(moment, VyraLanguage::ar); });
}

// The alert of a feedback page that no browser took: the desktop's opener fails.
std::unique_ptr<QWidget> browserNotOpened(VyraLanguage language) {
    // Must stand before the page is opened and stay through the wait, since the alert comes from
    // the failure it causes.
    testsupport::DesktopOpenerStandIn failing(4);
    vyra::VyraFeedbackService::openInBrowser("Drevon", vyra::VyraAppVersion{"1.4.2", "120"},
                                             vyra::VyraFeedbackKind::bug, language,
                                             std::string("https://feedback.example.com/"));
    QWidget* alert = nullptr;
    testsupport::waitFor(
        [&] {
            // No event loop runs here, so the condition handles the pending events itself;
            // otherwise the alert could not come up while the wait goes on.
            QCoreApplication::processEvents();
            for (auto* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == "feedbackPageNotOpened") alert = widget;
            }
            return alert != nullptr;
        },
        std::chrono::seconds(30));
    // After 30 seconds without the alert the run stops with an error instead of handing on a null
    // widget.
    if (alert == nullptr) throw std::runtime_error("the alert did not appear");
    // The returned pointer owns the alert from here on. If closing still deleted the widget, it
    // would be deleted a second time by that pointer.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<QWidget>(alert);
}

void shootAll() {
    testsupport::writeEveryLook("feedbackcomposer", "browser-not-opened",
                                [] { return browserNotOpened(VyraLanguage::current()); });
    const QSize form(600, 940);
    shoot("form-empty", Moment::empty, form);
    shoot("form-filled", Moment::filled, form);
    shoot("form-sending", Moment::sending, form);
    shoot("form-failed", Moment::failed, form);
    shoot("receipt", Moment::receipt, QSize(600, 540));
    // The smallest the sheet gets: the form scrolls.
    for (const auto language : {VyraLanguage::tr, VyraLanguage::ar}) {
        testsupport::writeScreenshot({"feedbackcomposer", "form-minimum", QSize(560, 540), 1, language, true},
                                     [=] { return sheetAt(Moment::filled, language); });
    }
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("feedbackcomposer", shootAll); }
