/*
 * Lays out a feedback form and the thank-you card that takes its place, both fed from one state
 * object. Edits and presses go to that object through its setters and actions, and its changed
 * signal leads back to showState, which writes the state into the widgets. The constructor builds
 * the widgets, aligns them, and only then connects the signal and shows the state, because
 * showState expects them to exist. Closing is left to an optional callback; without it there is no
 * close button, Done button or Escape shortcut.
 */
#include "VyraKit/Design/VyraFeedbackSheet.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

#include "VyraKit/Design/VyraAppIdentity.hpp"
#include "VyraKit/Design/VyraBrandMark.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraFeedbackSheetControls.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassCard.hpp"
#include "VyraKit/Design/VyraGlassInputField.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"
#include "VyraKit/Design/VyraLanguageEnvironment.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

namespace tokens = VyraGlassTokens;
namespace type = VyraFeedbackSheetType;

QString qText(const std::string& text) { return QString::fromStdString(text); }

QFont caption(QFont::Weight weight = QFont::Normal) { return vyraSystemFont(type::caption, weight); }

// Gives the "#AARRGGBB" form, which Qt style sheets accept, so a translucent token keeps its
// alpha; opaque white becomes "#ffffffff".
QString cssColor(const VyraColor& color) { return toQColor(color).name(QColor::HexArgb); }

// The layout's own margins are cleared so that the card's padding is the only inset. The layout
// passes to the inner widget here, so a caller must not install it anywhere else.
QWidget* glassCard(QLayout* content, int spacing, double padding = 14) {
    content->setSpacing(spacing);
    content->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    inner->setLayout(content);
    return new VyraGlassCard(padding, 14, inner);
}

VyraButton* glassButton(const QString& title, std::string symbol) {
    auto* button = new VyraButton(title, VyraGlassButtonStyle{false});
    button->setSymbol(std::move(symbol));
    button->setLabelFont(caption());
    return button;
}

// A labelled input: the label above it in caption semibold.
QLayout* labelled(const QString& label, QWidget* input) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(4);
    stack->addWidget(vyraTextLabel(label, caption(QFont::DemiBold), tokens::textSecondary()));
    stack->addWidget(input);
    return stack;
}

QLineEdit* textField(const QString& placeholder) {
    auto* field = new QLineEdit;
    vyraGlassInputField(field, 6, 8, 5);
    field->setPlaceholderText(placeholder);
    // Starts from the field's current palette, so that only the placeholder's colour changes and
    // the other roles stay as they are.
    auto palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, toQColor(tokens::textMuted()));
    field->setPalette(palette);
    return field;
}

// Starts at its minimum height and grows only when the page has room to spare.
class DetailsEditor : public QPlainTextEdit {
public:
    static constexpr int minimumHeight = 105;
    // Only the height is replaced. The stock hint is taller than this form wants, and the width
    // still comes from the base class.
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), minimumHeight}; }
};

QPlainTextEdit* detailsEditor() {
    auto* editor = new DetailsEditor;
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    editor->setFont(vyraSystemFont(13, QFont::Normal));
    editor->setMinimumHeight(DetailsEditor::minimumHeight);
    editor->setStyleSheet(QString("QPlainTextEdit { color: %1; background-color: %2; border: 1px solid %3; "
                                  "border-radius: 8px; padding: 6px; }")
                              .arg(cssColor(tokens::textPrimary()), cssColor(tokens::surface1()),
                                   cssColor(tokens::borderSubtle())));
    return editor;
}

// QLineEdit::setText moves the cursor to the end and clears the undo history. Typing "b" between
// the letters of "ac" gives "abc"; when the state holds "abc" too, the field is left alone and the
// cursor stays after the "b". Without the comparison, a refresh during typing would throw it to
// the end.
void setIfChanged(QLineEdit* field, const std::string& text) {
    if (field->text().toStdString() != text) field->setText(qText(text));
}

}  // namespace

// The state is built from the members, not the parameters, since the parameters have been moved
// from by then. Members are initialised in the order of their declaration, so the name, version,
// language and base address must be declared before the state. The desktop services are made only
// when the caller supplies none, and they receive this widget while it is still under
// construction.
VyraFeedbackSheet::VyraFeedbackSheet(std::string appName, VyraAppVersion version, VyraProductPalette palette,
                                     VyraLanguage language, std::optional<std::string> baseURL,
                                     std::function<void()> onClose, std::optional<VyraFeedbackSheetServices> services,
                                     QWidget* parent)
    : QWidget(parent),
      appName_(std::move(appName)),
      version_(std::move(version)),
      palette_(palette),
      language_(language),
      baseURL_(std::move(baseURL)),
      onClose_(std::move(onClose)),
      state_(std::make_shared<VyraFeedbackSheetState>(
          appName_, version_, language_, baseURL_,
          services ? std::move(*services) : vyraDesktopFeedbackSheetServices(this))) {
    setMinimumSize(560, 540);
    // Must come before the alignment step below, which reads layoutDirection() to find the leading
    // edge.
    vyraContentLayoutDirection(this, language_);

    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    stack->addWidget(headerRow());
    // Building the form also sets the member pointers to the fields, banner, strip and send
    // button. The alignment step and showState use them without a null check.
    form_ = composerForm();
    stack->addWidget(form_);
    receiptCard_ = receiptCard();
    stack->addWidget(receiptCard_);
    // Takes spare height at the bottom, so the short receipt card stays at the top of the page
    // when the form is hidden.
    stack->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    // The content follows the viewport's width, which makes long labels wrap; only the height
    // scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vyraMakeScrollAreaClear(scroll);
    auto* ground = new VyraGroundBackground(palette_);
    auto* groundLayout = new QVBoxLayout(ground);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    groundLayout->addWidget(scroll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ground);

    // A label or input aligns by its text's own direction; the texts here start at the leading edge of the view
    // instead, English ones in a right-to-left view included.
    const auto leading = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute;
    // In a right-to-left view visualAlignment turns left into right, and AlignAbsolute stops Qt
    // from mirroring that result a second time. The search sees only widgets that exist now, so
    // labels created later, such as those in screenshot tiles, are not covered and must align
    // themselves.
    for (auto* label : content->findChildren<QLabel*>()) label->setAlignment(leading | Qt::AlignVCenter);
    for (auto* field : content->findChildren<QLineEdit*>()) field->setAlignment(leading | Qt::AlignVCenter);
    // The editor has no alignment setter of its own for plain text, so the document's default
    // option is read, changed and put back, which keeps its other settings.
    auto details = detailsEditor_->document()->defaultTextOption();
    details.setAlignment(leading);
    detailsEditor_->document()->setDefaultTextOption(details);

    // Calling an empty std::function throws, so the ways to close are created only when a callback
    // exists. The header's close button and the receipt's Done button follow the same rule.
    if (onClose_) {
        auto* escape = new QShortcut(Qt::Key_Escape, this);
        connect(escape, &QShortcut::activated, this, [this] { onClose_(); });
    }
    connect(state_.get(), &VyraFeedbackSheetState::changed, this, &VyraFeedbackSheet::showState);
    // The signal reports later changes only, so the first display has to be asked for. It also
    // hides the receipt card, banner and hint when the state has nothing for them.
    showState();
}

QString VyraFeedbackSheet::text(const char* en, const char* tr) const {
    return qText(vyraText(en, tr, std::nullopt, language_));
}

QWidget* VyraFeedbackSheet::headerRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const auto identity = VyraAppIdentityResolution::resolve(appName_);
    // The mark is chosen by the name passed in; when that name resolves to no known identity, the
    // mark of the running application is used.
    layout->addWidget(
        new VyraBrandMark(28, identity ? VyraBrandMarkStyle::app(*identity) : VyraBrandMarkStyle::currentApp()), 0,
        Qt::AlignTop);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = vyraTextLabel(text("We continuously improve our programs by listening to you",
                                     "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz"),
                                vyraSystemFont(16, QFont::Bold), VyraColor::white(1));
    title->setWordWrap(true);
    titles->addWidget(title);
    // These sentences contain the app name and so are built as strings at run time. They go to
    // vyraText directly, because the text() helper takes only character literals or pointers.
    const auto subtitleEN = "Spotted a bug in " + appName_ +
                            ", have a feature wish, or a new app idea? Share your email and an optional screenshot.";
    const auto subtitleTR = appName_ +
                            " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program fikriniz mi var? "
                            "E-postanız ve ekran görüntüsüyle bize yazın.";
    auto* subtitle = vyraTextLabel(qText(vyraText(subtitleEN, subtitleTR, std::nullopt, language_)), caption(),
                                   tokens::textSecondary());
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    layout->addLayout(titles, 1);

    if (onClose_) {
        auto* close = new VyraSymbolButton("xmark.circle.fill", 18, toQColor(tokens::textSecondary()));
        close->setAccessibleName(text("Close", "Kapat"));
        connect(close, &QAbstractButton::clicked, this, [this] { onClose_(); });
        layout->addWidget(close, 0, Qt::AlignTop);
    }
    return row;
}

QWidget* VyraFeedbackSheet::composerForm() {
    auto* form = new QWidget;
    auto* stack = new QVBoxLayout(form);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    stack->addWidget(kindCard());
    stack->addWidget(fieldsCard());
    stack->addWidget(screenshotsCard());
    // Placed right above the send button, where a failed submission is noticed. A hidden widget
    // takes no room in the layout, so there is no gap while there is no error.
    stack->addWidget(errorBanner());
    stack->addWidget(actionRow());
    return form;
}

QWidget* VyraFeedbackSheet::kindCard() {
    auto* stack = new QVBoxLayout;
    stack->addWidget(vyraTextLabel(text("What is this about?", "Konu türü"), caption(QFont::DemiBold),
                                   tokens::textSecondary()));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const auto& kinds = allCases(host::Tag<VyraFeedbackKind>{});
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto kind = kinds[i];
        auto* button = new VyraFeedbackKindButton(kind, qText(title(kind, language_)), toQColor(accentColor(palette_)));
        // A press only tells the state; the highlight is set by showState from the state's kind,
        // so the buttons cannot disagree with it. The kind is captured by value because the loop
        // variable is gone by then.
        connect(button, &QAbstractButton::clicked, this, [this, kind] { state_->setKind(kind); });
        // Fills two columns row by row: index 3 lands in row 1, column 1. An odd number of kinds
        // leaves the last right-hand cell empty.
        grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
        kindButtons_.push_back(button);
    }
    // Equal stretch shares spare width evenly, so longer titles on one side do not take it all.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    stack->addLayout(grid);
    return glassCard(stack, 10);
}

QWidget* VyraFeedbackSheet::fieldsCard() {
    emailField_ = textField(text("name@example.com", "adiniz@ornek.com"));
    nameField_ = textField(text("Optional", "Opsiyonel"));
    subjectField_ = textField(text("Summarize in one line…", "Konuyu tek cümlede özetleyin…"));
    detailsEditor_ = detailsEditor();
    // textEdited reports the user's edits but not setText, so showState can write to these three
    // fields without the text coming back as a new edit.
    connect(emailField_, &QLineEdit::textEdited, this, [this](const QString& t) { state_->setEmail(t.toStdString()); });
    connect(nameField_, &QLineEdit::textEdited, this,
            [this](const QString& t) { state_->setSenderName(t.toStdString()); });
    connect(subjectField_, &QLineEdit::textEdited, this,
            [this](const QString& t) { state_->setSubject(t.toStdString()); });
    // QPlainTextEdit offers only textChanged, which also fires when showState sets the text. That
    // sends the text to the state once more; showState then finds editor and state equal and
    // writes nothing, which ends the round.
    connect(detailsEditor_, &QPlainTextEdit::textChanged, this,
            [this] { state_->setMessage(detailsEditor_->toPlainText().toStdString()); });

    auto* stack = new QVBoxLayout;
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addLayout(labelled(text("Your Email *", "E-posta Adresiniz *"), emailField_));
    pair->addLayout(labelled(text("Name (optional)", "Adınız (opsiyonel)"), nameField_));
    stack->addLayout(pair);
    stack->addLayout(labelled(text("Short Title *", "Kısa Başlık *"), subjectField_));
    stack->addLayout(labelled(text("Details *", "Detaylar / Fikriniz *"), detailsEditor_));
    return glassCard(stack, 12);
}

QWidget* VyraFeedbackSheet::screenshotsCard() {
    // The heading wraps rather than losing its limit when the buttons leave it little room.
    auto* heading = vyraTextLabel(text("Screenshots (optional, up to 5)", "Ekran Görüntüleri (opsiyonel, en fazla 5)"),
                                  caption(QFont::DemiBold), tokens::textPrimary());
    // Together with the stretch below, this lets the heading give way while the two buttons keep
    // their size.
    heading->setWordWrap(true);
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(new VyraSymbolGlyph("photo.on.rectangle.angled", 12, toQColor(tokens::textPrimary())));
    label->addWidget(heading, 1);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addLayout(label, 1);
    auto* paste = glassButton(text("Paste Clipboard", "Panodan Yapıştır"), "doc.on.clipboard");
    connect(paste, &QAbstractButton::clicked, this, [this] { state_->pasteFromClipboard(); });
    auto* choose = glassButton(text("Choose Image…", "Görsel Seç…"), "plus.circle");
    connect(choose, &QAbstractButton::clicked, this, [this] { state_->pickScreenshotsFromDisk(); });
    header->addWidget(paste);
    header->addWidget(choose);

    // Created empty; showState supplies the text and hides the label when the state has no hint.
    hint_ = vyraTextLabel({}, vyraSystemFont(type::caption2, QFont::Normal), tokens::textSecondary());
    hint_->setWordWrap(true);

    auto* tilesContent = new QWidget;
    tilesContent->setAttribute(Qt::WA_TranslucentBackground);
    tiles_ = new QHBoxLayout(tilesContent);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(10);
    // The row keeps its own width, so more tiles than fit scroll sideways.
    strip_ = new QScrollArea;
    strip_->setWidget(tilesContent);
    strip_->setFrameShape(QFrame::NoFrame);
    // With both bars off, nothing covers the tiles or takes height from them. showScreenshots sets
    // the strip's height to match the row.
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vyraMakeScrollAreaClear(strip_);

    auto* stack = new QVBoxLayout;
    stack->addLayout(header);
    stack->addWidget(hint_);
    stack->addWidget(strip_);
    return glassCard(stack, 10);
}

QWidget* VyraFeedbackSheet::errorBanner() {
    auto fill = toQColor(tokens::danger());
    fill.setAlphaF(0.22F);
    banner_ = new VyraRoundedPlate(fill, 10);
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(new VyraSymbolGlyph("exclamationmark.triangle.fill", 13, toQColor(tokens::warning())), 0,
                   Qt::AlignTop);
    bannerText_ = vyraTextLabel({}, caption(), tokens::textPrimary());
    bannerText_->setWordWrap(true);
    row->addWidget(bannerText_, 1);
    return banner_;
}

QWidget* VyraFeedbackSheet::actionRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* browser = glassButton(text("Open in Browser", "Tarayıcıda Aç"), "safari");
    // The kind is read at the moment of the press, so the page opens for the current choice. The
    // typed text and the screenshots are not passed along and stay in the sheet.
    connect(browser, &QAbstractButton::clicked, this, [this] {
        VyraFeedbackService::openInBrowser(appName_, version_, state_->kind(), language_, baseURL_);
    });
    layout->addWidget(browser);
    layout->addStretch();
    layout->addWidget(vyraTextLabel(qText(appName_ + " v" + version_.shortVersion),
                                    vyraMonospacedFont(type::caption2, QFont::Normal), tokens::textMuted()));
    // Made without a title, because showState chooses between the sending and the idle text.
    sendButton_ = new VyraProminentButton({}, toQColor(accentColor(palette_)),
                                          vyraSystemFont(type::callout, QFont::DemiBold));
    connect(sendButton_, &QAbstractButton::clicked, this, [this] { state_->submitFeedback(); });
    layout->addWidget(sendButton_);
    return row;
}

// Built once with empty labels and kept next to the form in the same column. showState decides
// which of the two is seen, and showReceipt fills in the message, code and count.
QWidget* VyraFeedbackSheet::receiptCard() {
    auto* thanks = new QHBoxLayout;
    thanks->setSpacing(8);
    thanks->addWidget(new VyraSymbolGlyph("checkmark.seal.fill", 22, toQColor(tokens::success())));
    thanks->addWidget(vyraTextLabel(text("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!"),
                                    vyraSystemFont(type::headline, QFont::Bold), VyraColor::white(1)),
                      1);

    receiptMessage_ = vyraTextLabel({}, vyraSystemFont(type::callout, QFont::Normal), tokens::textSecondary());
    receiptMessage_->setWordWrap(true);

    auto* badge = new VyraRoundedPlate(toQColor(tokens::surface2()), 8);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(10, 5, 10, 5);
    referenceBadge_ = vyraTextLabel({}, vyraMonospacedFont(type::caption, QFont::Bold), tokens::textPrimary());
    // Lets the user select the reference code with the mouse and copy it.
    referenceBadge_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    badgeLayout->addWidget(referenceBadge_);
    attachmentCount_ = vyraTextLabel({}, caption(), tokens::textSecondary());
    auto* reference = new QHBoxLayout;
    reference->setSpacing(10);
    reference->addWidget(badge);
    reference->addWidget(attachmentCount_);
    reference->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    auto* another = glassButton(text("Send Another Note", "Yeni Bildirim Gönder"), "");
    // Only the state is reset here. The form returns through showState, once a change is announced
    // and the receipt is absent.
    connect(another, &QAbstractButton::clicked, this, [this] { state_->reset(); });
    buttons->addWidget(another);
    buttons->addStretch();
    if (onClose_) {
        auto* done = new VyraProminentButton(text("Done", "Tamam"), toQColor(accentColor(palette_)),
                                             vyraSystemFont(type::callout, QFont::DemiBold));
        connect(done, &QAbstractButton::clicked, this, [this] { onClose_(); });
        buttons->addWidget(done);
    }

    auto* stack = new QVBoxLayout;
    stack->addLayout(thanks);
    stack->addWidget(receiptMessage_);
    stack->addLayout(reference);
    stack->addLayout(buttons);
    return glassCard(stack, 12, 20);
}

// Writes everything from the state on each call, without asking what changed, so it can be run at
// any time and repeated without harm. Form and receipt card depend on the same value in opposite
// ways, so exactly one of them is set visible.
void VyraFeedbackSheet::showState() {
    const auto& state = *state_;
    form_->setVisible(!state.receipt());
    receiptCard_->setVisible(state.receipt().has_value());
    for (auto* button : kindButtons_) button->setSelected(button->kind() == state.kind());
    setIfChanged(emailField_, state.email());
    setIfChanged(nameField_, state.senderName());
    setIfChanged(subjectField_, state.subject());
    // setPlainText resets the cursor and the undo history, so the editor is written only when its
    // text differs, as with the line fields above.
    if (detailsEditor_->toPlainText().toStdString() != state.message()) detailsEditor_->setPlainText(qText(state.message()));
    hint_->setVisible(state.statusHint().has_value());
    // An absent hint clears the text too, so an old message cannot show up when the label becomes
    // visible again.
    hint_->setText(qText(state.statusHint().value_or("")));
    showScreenshots();
    banner_->setVisible(state.errorMessage().has_value());
    bannerText_->setText(qText(state.errorMessage().value_or("")));
    // Disabled while a submission runs, so that a second click cannot start another one.
    sendButton_->setEnabled(!state.isSubmitting());
    sendButton_->setBusy(state.isSubmitting());
    sendButton_->setText(state.isSubmitting() ? text("Sending…", "Gönderiliyor…")
                                              : text("Send Feedback", "Geri Bildirimi Gönder"));
    showReceipt();
}

// Rebuilds the row of tiles only when the list of ids changes in content or order. showState also
// runs for unrelated changes such as typing, and those must leave the tiles alone. Going from ids
// A, B to B counts as a change: both old tiles go and one new tile is made.
void VyraFeedbackSheet::showScreenshots() {
    std::vector<host::Uuid> ids;
    for (const auto& shot : state_->screenshots()) ids.push_back(shot.id);
    // Set before the early return, so that the first call with no screenshots, where both lists
    // are empty and equal, still hides the strip.
    strip_->setVisible(!ids.empty());
    if (ids == shownScreenshots_) return;
    shownScreenshots_ = ids;
    // Tiles go later: the one whose remove button was pressed is still handling the press.
    while (tiles_->count() > 0) {
        // takeAt hands the layout item to the caller, which must delete it. The item does not own
        // its widget, so the tile needs its own removal.
        auto* item = tiles_->takeAt(0);
        // Deferred deletion waits for the event loop, so the old tile is hidden now to keep it
        // from being seen beside the new ones.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const auto& shot : state_->screenshots()) {
        // The id is copied into the callback, since the reference to the screenshot does not
        // outlive the loop and the entry itself may be gone when the button is pressed.
        auto* tile = new VyraFeedbackScreenshotTile(shot, [this, id = shot.id] { state_->removeScreenshot(id); });
        tiles_->addWidget(tile, 0, Qt::AlignVCenter);
        tile->show();  // now rather than on the next turn of the event loop, so the row is measured with it
    }
    // The scroll area does not resize its content, so the row must first take the size of its new
    // tiles. Only then is its height right for the strip; read earlier, it would still be that of
    // the previous tiles.
    strip_->widget()->adjustSize();
    strip_->setFixedHeight(strip_->widget()->height());
}

// Without a receipt the labels keep their old texts, which is harmless because showState has
// already hidden the card.
void VyraFeedbackSheet::showReceipt() {
    const auto& receipt = state_->receipt();
    if (!receipt) return;
    receiptMessage_->setText(qText(receipt->message));
    referenceBadge_->setText(text("Reference", "Takip Kodu") + ": " + qText(receipt->referenceCode));
    // With no attachments the count is hidden instead of showing a zero; with two it reads as a
    // camera sign followed by 2.
    attachmentCount_->setVisible(receipt->attachmentsCount >= 1);
    attachmentCount_->setText(qText("\U0001F4F7 " + std::to_string(receipt->attachmentsCount)));
}

}  // namespace vyra
