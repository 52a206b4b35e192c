#include "VyraKit/Design/VyraVersionLogsRows.hpp"

#include <QHBoxLayout>
#include <QPalette>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraLineMetrics.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraVersionLogsState.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {

namespace {

namespace tokens = VyraGlassTokens;

QString qText(const std::string& text) { return QString::fromStdString(text); }

const VyraColor& levelColor(VyraLogLevel level) {
    switch (level) {
        case VyraLogLevel::info: return tokens::success();
        case VyraLogLevel::warn: return tokens::warning();
        case VyraLogLevel::error: return tokens::danger();
        case VyraLogLevel::debug: break;
    }
    return tokens::textMuted();
}

// The kind of increment in words; a kind the release tooling wrote that is not one of the four, as written.
std::string bumpKindText(const std::string& bumpKind, VyraLanguage language) {
    const auto text = [language](const char* en, const char* tr) { return vyraText(en, tr, std::nullopt, language); };
    if (bumpKind == "major") return text("Major release", "Büyük sürüm");
    if (bumpKind == "minor") return text("Minor release", "Küçük sürüm");
    if (bumpKind == "patch") return text("Patch", "Yama");
    if (bumpKind == "build") return text("New build", "Yeni derleme");
    return bumpKind;
}

// The changelog section a release falls under; one the release tooling wrote that is not listed, as written.
std::string sectionText(const std::string& section, VyraLanguage language) {
    static const std::pair<const char*, const char*> sections[] = {
        {"Added", "Eklendi"},       {"Changed", "Değiştirildi"}, {"Fixed", "Düzeltildi"},
        {"Removed", "Kaldırıldı"}, {"Deprecated", "Kullanımdan kalktı"}, {"Security", "Güvenlik"},
    };
    for (const auto& [en, tr] : sections) {
        if (section == en) return vyraText(en, tr, std::nullopt, language);
    }
    return section;
}

QLabel* fixedColumn(QLabel* label, int width) {
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

QLabel* vyraTextLabel(const QString& text, const QFont& font, const VyraColor& color) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    vyraKeepAccentRoom(*label);
    // Through the palette: a style sheet of its own would make each label set up and polish a style of its own.
    auto palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    label->setPalette(palette);
    return label;
}

VyraRoundedPlate::VyraRoundedPlate(QColor fill, double cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(fill), cornerRadius_(cornerRadius) {
    // Rows never shrink below their text; a long list scrolls instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void VyraRoundedPlate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}

QWidget* vyraInfoChip(const QString& title, const QString& value) {
    auto* chip = new VyraRoundedPlate(toQColor(tokens::surface2()), 6);
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(vyraTextLabel(title + ":", vyraSystemFont(10, QFont::Normal), tokens::textMuted()));
    layout->addWidget(vyraTextLabel(value, vyraMonospacedFont(10, QFont::Bold), tokens::textPrimary()));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QWidget* vyraReleaseRow(const VyraReleaseLogRecord& record, VyraProductPalette palette, VyraLanguage language) {
    auto* row = new VyraRoundedPlate(toQColor(tokens::surface1()), 10);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(vyraTextLabel("v" + qText(record.toVersion), vyraMonospacedFont(11, QFont::Bold),
                                 accentColor(palette)),
                   0, Qt::AlignTop);
    // The build, its kind and its section wrap between the version and the date where the row is narrow (the
    // settings screen gives the whole view 320 points): on one line they would make the card wider than its box.
    auto* kind = vyraTextLabel(
        qText(vyraText("Build ", "Derleme ", std::nullopt, language) + std::to_string(record.toBuild) + " · " +
              bumpKindText(record.bumpKind, language) + " · " + sectionText(record.section, language)),
        vyraMonospacedFont(10, QFont::Normal), tokens::textSecondary());
    kind->setWordWrap(true);
    top->addWidget(kind, 1, Qt::AlignTop);
    top->addWidget(vyraTextLabel(qText(record.shortDate()), vyraMonospacedFont(10, QFont::Normal), tokens::textMuted()),
                   0, Qt::AlignTop);
    layout->addLayout(top);

    if (const auto summary = record.localizedSummary(language); !summary.empty()) {
        auto* label = vyraTextLabel(qText(summary), vyraSystemFont(10, QFont::Medium), tokens::textPrimary());
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    for (const auto& detail : record.localizedDetails(language)) {
        auto* label = vyraTextLabel(qText("• " + detail), vyraSystemFont(10, QFont::Normal), tokens::textSecondary());
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return row;
}

QWidget* vyraLogRow(const VyraLogEntry& entry, VyraProductPalette palette, bool stacked) {
    QColor plate = toQColor(tokens::surface1());
    plate.setAlphaF(plate.alphaF() * 0.65);
    auto* row = new VyraRoundedPlate(plate, 6);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignTop);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(6, 3, 6, 3);
    lines->setSpacing(2);
    lines->addLayout(layout);
    auto accent = accentColor(palette);
    accent.opacity *= 0.9;
    layout->addWidget(fixedColumn(
        vyraTextLabel(qText(logRowTime(entry.timestamp)), vyraMonospacedFont(10, QFont::Normal), tokens::textMuted()),
        66));
    layout->addWidget(fixedColumn(
        vyraTextLabel(qText(label(entry.level)), vyraMonospacedFont(9.5, QFont::Bold), levelColor(entry.level)), 42));
    // The category column is at least as wide as the others' and grows for a longer name ("[lifecycle]"): cut
    // short it would name another category.
    auto* category = vyraTextLabel(qText("[" + entry.category + "]"), vyraMonospacedFont(10, QFont::Normal), accent);
    category->setMinimumWidth(82);
    category->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(category);
    auto* message = vyraTextLabel(qText(entry.message), vyraSystemFont(11, QFont::Normal), tokens::textPrimary());
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Still as tall as its lines at the width it gets: a policy without height-for-width would keep the height the
    // label guesses for a narrower width, with empty lines above and below the text.
    QSizePolicy grows(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grows.setHeightForWidth(true);
    message->setSizePolicy(grows);
    if (stacked) {
        layout->addStretch();
        lines->addWidget(message);
    } else {
        layout->addWidget(message, 1);
    }
    return row;
}

}  // namespace vyra
