// The glass components: every button style and the kit's capsule buttons in their normal, hovered, pressed and
// disabled states; cards, input fields, toasts, brand marks and a wrapping row of badges on the studio's ground.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraBrandMark.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraCapsuleButton.hpp"
#include "VyraKit/Design/VyraFeedbackButton.hpp"
#include "VyraKit/Design/VyraFileDialog.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassCard.hpp"
#include "VyraKit/Design/VyraGlassInputField.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraQtTranslations.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Design/VyraToastBanner.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace {

using vyra::VyraLanguage;
namespace tokens = vyra::VyraGlassTokens;

// Reads the current language at the moment of the call. A widget keeps the text it was built with,
// so the language must be set before the widget is made.
QString text(const char* en, const char* tr) {
    return QString::fromStdString(vyra::vyraText(en, tr, std::nullopt, VyraLanguage::current()));
}

QLabel* label(const QString& content, const vyra::VyraColor& colour, double size = 11,
              QFont::Weight weight = QFont::Medium) {
    auto* made = new QLabel(content);
    made->setFont(vyra::vyraSystemFont(size, weight));
    // The HexArgb form writes the alpha along with the colour, so a translucent token stays
    // translucent in the style sheet.
    made->setStyleSheet(QString("color: %1;").arg(vyra::toQColor(colour).name(QColor::HexArgb)));
    return made;
}

enum class State { normal, hovered, pressed, disabled };

// Puts a button into a state without any mouse input, so the look does not depend on where the
// pointer is.
void apply(QAbstractButton* button, State state) {
    switch (state) {
        case State::normal: break;
        // Sets the flag that `underMouse()` reports; no enter event is sent.
        case State::hovered: button->setAttribute(Qt::WA_UnderMouse); break;
        // Shows the button as held down without emitting `pressed` or `clicked`, so no action
        // starts.
        case State::pressed: button->setDown(true); break;
        case State::disabled: button->setEnabled(false); break;
    }
}

using ButtonFactory = std::function<QWidget*(State)>;

QWidget* feedbackButton(vyra::VyraFeedbackButtonStyle style, State state) {
    auto* made = new vyra::VyraFeedbackButton("Drevon", {"1.0.0", "100"}, vyra::VyraFeedbackKind::feature,
                                              VyraLanguage::current(), style, std::nullopt);
    // The state goes to the inner button, while the outer widget is what gets placed in the grid.
    apply(made->button(), state);
    return made;
}

// Pairs each row's name with a function that makes a new button in a given state. `buttonSheet`
// takes the first three rows by index, so a change of order here changes its window row too.
std::vector<std::pair<QString, ButtonFactory>> buttonRows() {
    const auto styled = [](const char* en, const char* tr, vyra::VyraButtonStyle style) {
        // Captures by value because the factory outlives this call. The text is looked up when the
        // factory runs, so the button takes the language current at that time.
        return [=](State state) -> QWidget* {
            auto* button = new vyra::VyraButton(text(en, tr), style);
            apply(button, state);
            return button;
        };
    };
    return {
        {"Primary", styled("Start Surface Scan", "Y\u00fczey Taramas\u0131n\u0131 Ba\u015flat",
                           vyra::VyraPrimaryButtonStyle{})},
        {"Glass", styled("Export Report\u2026", "Raporu D\u0131\u015fa Aktar\u2026", vyra::VyraGlassButtonStyle{false})},
        {"Glass, active", styled("Live I/O", "Canl\u0131 G/\u00c7", vyra::VyraGlassButtonStyle{true})},
        {"Feedback, compact",
         [](State state) { return feedbackButton(vyra::VyraFeedbackButtonStyle::compactIcon, state); }},
        {"Feedback, pill", [](State state) { return feedbackButton(vyra::VyraFeedbackButtonStyle::labeledPill, state); }},
        {"Language", [](State state) -> QWidget* {
             // The callback is empty, so picking a language here changes nothing.
             auto* button = new vyra::VyraLanguageMenuButton(VyraLanguage::current(), [](VyraLanguage) {});
             apply(button, state);
             return button;
         }},
    };
}

// Every style in every state on the ground, and the glass styles once more straight on the window background.
std::unique_ptr<QWidget> buttonSheet() {
    auto sheet = std::make_unique<QWidget>();
    auto* outer = new QVBoxLayout(sheet.get());
    outer->setContentsMargins(16, 12, 16, 16);
    outer->setSpacing(10);

    // Has no parent until `addLayout` below, which also makes the sheet the parent of the widgets
    // in the row.
    auto* windowRow = new QHBoxLayout;
    auto* caption = new QLabel(text("On the window background:", "Pencere zemininde:"));
    windowRow->addWidget(caption);
    // Rows 0, 1 and 2 are Primary, Glass and the active Glass. Calling `buttonRows()` again is
    // cheap, since a button is made when its factory is called and not before.
    windowRow->addWidget(buttonRows()[0].second(State::normal));
    windowRow->addWidget(buttonRows()[1].second(State::normal));
    windowRow->addWidget(buttonRows()[2].second(State::normal));
    windowRow->addStretch();
    outer->addLayout(windowRow);

    auto* ground = new vyra::VyraGroundBackground(vyra::VyraProductPalette::deepEmerald);
    auto* grid = new QGridLayout(ground);
    grid->setContentsMargins(18, 14, 18, 18);
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(14);
    const QString states[] = {text("Normal", "Normal"), text("Hovered", "\u00dczerinde"), text("Pressed", "Bas\u0131l\u0131"),
                              text("Disabled", "Devre d\u0131\u015f\u0131")};
    // Column 0 is kept for the row names, so the heading of state 0 stands in column 1 and that of
    // state 3 in column 4.
    for (int column = 0; column < 4; ++column) {
        grid->addWidget(label(states[column], tokens::textMuted()), 0, column + 1, Qt::AlignLeft);
    }
    // Row 0 holds the headings.
    int row = 1;
    for (const auto& [name, make] : buttonRows()) {
        grid->addWidget(label(name, tokens::textSecondary()), row, 0);
        int column = 1;
        // Must run in the same order as `states`, or the buttons would stand under the wrong
        // headings.
        for (const auto state : {State::normal, State::hovered, State::pressed, State::disabled}) {
            grid->addWidget(make(state), row, column++, Qt::AlignLeft | Qt::AlignVCenter);
        }
        ++row;
    }
    outer->addWidget(ground);
    return sheet;
}

QWidget* badgeRow() {
    auto* badges = new QWidget;
    auto* flow = new vyra::VyraFlowLayout(6, 6, badges);
    const std::pair<const char*, const char*> names[] = {
        {"Compressed 2.1 GB", "S\u0131k\u0131\u015ft\u0131r\u0131lm\u0131\u015f 2.1 GB"},
        {"Swap 512 MB", "Takas 512 MB"},
        {"Pressure: normal", "Bask\u0131: normal"},
        {"Wired 3.4 GB", "Sabit 3.4 GB"},
        {"Expansions 2", "Geni\u015fletmeler 2"},
        {"Free 7.9 GB", "Bo\u015f 7.9 GB"},
    };
    // The badges are ordinary glass buttons in their inactive form. In the card of `surfaceSheet`,
    // 360 wide with a padding of 14, they have 360 - 28 = 332 points to wrap in.
    for (const auto& [en, tr] : names) {
        flow->addWidget(new vyra::VyraButton(text(en, tr), vyra::VyraGlassButtonStyle{false}));
    }
    return badges;
}

// Shows one input style in three conditions: with text, empty with a placeholder, and disabled.
QWidget* cardContent() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label(text("Drive notes", "S\u00fcr\u00fcc\u00fc notlar\u0131"), tokens::textPrimary(), 13,
                            QFont::DemiBold));
    layout->addWidget(label(text("Glass card, padding 14, corner radius 14", "Cam kart, i\u00e7 bo\u015fluk 14, k\u00f6\u015fe yar\u0131\u00e7ap\u0131 14"),
                            tokens::textSecondary()));
    // The Turkish text ends in a run of letters outside ASCII, so the picture shows how the field
    // draws them.
    auto* filled = new QLineEdit(text("Backup disk in the office", "Ofisteki yedek disk \u011f\u00fc\u015f\u0131\u00f6\u00e7 \u0130"));
    vyra::vyraGlassInputField(filled, 8, 10, 6);
    auto* empty = new QLineEdit;
    // A placeholder shows while the field has no text, so this field is left empty.
    empty->setPlaceholderText(text("Search drives", "S\u00fcr\u00fcc\u00fc ara"));
    vyra::vyraGlassInputField(empty, 8, 10, 6);
    auto* disabled = new QLineEdit(text("Read only", "Salt okunur"));
    vyra::vyraGlassInputField(disabled, 8, 10, 6);
    disabled->setEnabled(false);
    layout->addWidget(filled);
    layout->addWidget(empty);
    layout->addWidget(disabled);
    layout->addWidget(badgeRow());
    return content;
}

QWidget* marksRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The suite mark comes in two sizes for comparison; the other two marks are at 48, the last
    // for a default-made identity.
    layout->addWidget(new vyra::VyraBrandMark(48, vyra::VyraBrandMarkStyle::brantovelSuite()));
    layout->addWidget(new vyra::VyraBrandMark(24, vyra::VyraBrandMarkStyle::brantovelSuite()));
    layout->addWidget(new vyra::VyraBrandMark(48, vyra::VyraBrandMarkStyle::currentApp()));
    layout->addWidget(new vyra::VyraBrandMark(48, vyra::VyraBrandMarkStyle::app(vyra::VyraAppIdentity{})));
    layout->addStretch();
    return row;
}

// The card with its fields and badges, toasts and brand marks on the ground.
std::unique_ptr<QWidget> surfaceSheet() {
    auto sheet = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepEmerald);
    auto* layout = new QVBoxLayout(sheet.get());
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(16);
    auto* card = new vyra::VyraGlassCard(14, 14, cardContent());
    // With the margins of 22 on both sides the sheet needs 360 + 44 = 404 points, the width
    // `shootAll` asks for. Change the three together.
    card->setFixedWidth(360);
    layout->addWidget(card);
    // Aligned left, the toast keeps its own width; without an alignment the layout would stretch
    // it across the column. The last argument is false here and true for the toast that tells of a
    // failure.
    layout->addWidget(new vyra::VyraToastBanner(text("Report exported", "Rapor d\u0131\u015fa aktar\u0131ld\u0131"), false),
                      0, Qt::AlignLeft);
    layout->addWidget(new vyra::VyraToastBanner(
                          text("The drive did not answer", "S\u00fcr\u00fcc\u00fc yan\u0131t vermedi"), true),
                      0, Qt::AlignLeft);
    layout->addWidget(marksRow());
    return sheet;
}

// Glass pickers closed, with their drop-down arrow, and one opened: its list as the window it opens in.
std::unique_ptr<QWidget> pickerSheet() {
    auto sheet = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepEmerald);
    auto* layout = new QHBoxLayout(sheet.get());
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    auto* pickers = new QVBoxLayout;
    pickers->setSpacing(10);
    // The third list serves twice: for a closed picker and for the opened one below.
    const QStringList choices[] = {{"64 MiB", "256 MiB", "1 GiB"},
                                   {text("6h (Medium)", "6 Saat (Orta)"), text("1h (Short)", "1 Saat (Kısa)")},
                                   {text("File Surface", "Dosya Yüzeyi"), text("Raw Device", "Ham Aygıt")}};
    for (const auto& items : choices) {
        auto* picker = new QComboBox;
        picker->addItems(items);
        vyra::vyraStyleGlassPopUp(picker);
        picker->setFixedWidth(150);
        pickers->addWidget(picker);
    }
    auto* disabled = new QComboBox;
    disabled->addItem("64 MiB");
    vyra::vyraStyleGlassPopUp(disabled);
    disabled->setFixedWidth(150);
    disabled->setEnabled(false);
    pickers->addWidget(disabled);
    pickers->addStretch(1);
    layout->addLayout(pickers);

    // Belongs to the sheet, which deletes it, but is in no layout and stays hidden: it exists to
    // produce the list.
    auto* opened = new QComboBox(sheet.get());
    opened->addItems(choices[2]);
    vyra::vyraStyleGlassPopUp(opened);
    opened->setFixedWidth(150);
    opened->hide();
    // The list opens in a window of its own, which would not be part of a picture of the sheet. So
    // it is opened for a moment, grabbed, and shown as a pixmap in a label.
    opened->showPopup();
    // Lets the popup handle its pending events before it is grabbed.
    QApplication::processEvents();
    auto* list = new QLabel;
    list->setPixmap(opened->view()->window()->grab());
    // Comes after the grab, which needs the list still open.
    opened->hidePopup();
    layout->addWidget(list, 0, Qt::AlignTop);
    layout->addStretch(1);
    return sheet;
}

// Qt's own save dialog as the studio opens it for the HTML report, in the shot's language.
std::unique_ptr<QWidget> saveDialog() {
    // Static, because the dialog is still drawn after this function has returned and the
    // translations must last that long. `use` switches them on each call, before the dialog is
    // built and takes its texts.
    static vyra::VyraQtTranslations translations;
    translations.use(VyraLanguage::current());
    // The studio has drawn its symbols from the icon theme by the time a dialog opens, so Qt takes the dialog's
    // icons from that theme too.
    vyra::vyraPrepareSymbol("folder.fill");
    const auto home = QDir::home();
    // WriteOnly creates each file, or empties one that has the name already; the temporary QFile
    // closes it at once. The report must exist on disk, or `replaceQuestion` would have no
    // question to show.
    for (const char* name : {"Drevon-Report.html", "notes.txt"}) QFile(home.filePath(name)).open(QIODevice::WriteOnly);
    home.mkpath("Documents");
    auto dialog = std::make_unique<QFileDialog>();
    vyra::vyraPrepareFileDialog(*dialog);
    // In save mode, accepting a name that exists makes the dialog ask first, which
    // `replaceQuestion` relies on.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter("HTML (*.html *.htm)");
    dialog->selectFile("Drevon-Report.html");
    // The folder view fills in its own thread.
    for (int turn = 0; turn < 100; ++turn) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return dialog;
}

// The question the save dialog asks when the file is there already, as the dialog shows it.
std::unique_ptr<QWidget> replaceQuestion() {
    auto dialog = saveDialog();
    // The cast holds because `saveDialog` builds a QFileDialog and returns it as a plain widget.
    auto* fileDialog = static_cast<QFileDialog*>(dialog.get());
    QPixmap asked;
    // Set up before `accept`, which does not return while the question is open. The timer fires
    // inside the question's own event loop, takes the picture and then answers.
    QTimer::singleShot(0, [&asked] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box up, `asked` stays a null pixmap and the label below is empty.
        if (!question) return;
        asked = question->grab();
        // Ends the question's event loop so that `accept` can return; No leaves the save dialog
        // unaccepted and the file untouched.
        question->done(QMessageBox::No);
    });
    // `accept` is a protected slot of QFileDialog, so it is called by name. The call is direct
    // within this thread, so `asked` is settled when it returns.
    QMetaObject::invokeMethod(fileDialog, "accept");
    // The question is gone by now, so its picture stands in a label as the widget to shoot.
    auto shot = std::make_unique<QLabel>();
    shot->setPixmap(asked);
    return shot;
}

void shootAll() {
    // The functions themselves are passed, not widgets, so a new widget can be built for each
    // look, with the texts of its language.
    testsupport::writeEveryLook("glass", "save-dialog", saveDialog, QSize(780, 480));
    testsupport::writeEveryLook("glass", "replace-question", replaceQuestion);
    testsupport::writeEveryLook("glass", "pickers", pickerSheet, QSize(400, 0));
    testsupport::writeEveryLook("glass", "buttons", buttonSheet);
    testsupport::writeEveryLook("glass", "surfaces", surfaceSheet, QSize(404, 0));
    // Must come before the next statement: `buttonSheet()` there reads the current language while
    // its size hint is taken, and Turkish captions differ in width from English ones.
    vyra::VyraLanguage::setCurrent(VyraLanguage::tr);
    testsupport::writeScreenshot({"glass", "buttons", buttonSheet()->sizeHint(), 2, VyraLanguage::tr, true},
                                 buttonSheet);
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("glass", shootAll); }
