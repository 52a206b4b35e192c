#pragma once
// The rows of the version-and-logs screen: a titled value chip, one release of the release history and one
// runtime-log entry. Log texts come from outside and are shown as plain text.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include "VyraKit/Design/VyraProductPalette.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraLogEntry.hpp"
#include "VyraKit/System/VyraReleaseLogRecord.hpp"

namespace vyra {

struct VyraColor;

// A plain-text label in one font and colour.
QLabel* vyraTextLabel(const QString& text, const QFont& font, const VyraColor& color);

// A widget whose background is a rounded plate of one colour.
class VyraRoundedPlate : public QWidget {
public:
    VyraRoundedPlate(QColor fill, double cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double cornerRadius_;
};

// "Version: v1.0.0" on a raised plate.
QWidget* vyraInfoChip(const QString& title, const QString& value);

QWidget* vyraReleaseRow(const VyraReleaseLogRecord& record, VyraProductPalette palette, VyraLanguage language);

// `stacked`: the message goes below time, level and category, for a view too narrow to give it a column.
QWidget* vyraLogRow(const VyraLogEntry& entry, VyraProductPalette palette, bool stacked = false);

}  // namespace vyra
