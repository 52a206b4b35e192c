#pragma once
// Plain text in one font and colour that never pushes its row wider: within a line limit it wraps at words, and
// what does not fit is elided at the chosen end. It may first shrink its font down to a given share.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vyra {

// The text word-wrapped at `width` into at most `maximumLines` lines, the last one taking the rest of the text
// elided at the chosen end.
QStringList vyraWrappedLines(const QString& text, const QFont& font, double width, int maximumLines,
                             Qt::TextElideMode elide);

struct VyraElidedLabelLook {
    QFont font;
    QColor color;
    Qt::TextElideMode elide = Qt::ElideRight;
    int maximumLines = 1;
    double minimumScale = 1;  // the smallest share of the font's size tried before eliding
};

class VyraElidedLabel : public QWidget {
public:
    VyraElidedLabel(const QString& text, VyraElidedLabelLook look, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The lines as drawn at the current width, and the font they are drawn in.
    QStringList shownLines() const;
    QFont shownFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontAt(double width) const;
    QStringList linesAt(const QFont& font, double width) const;
    double textWidth() const;
    int oneLineHeight() const;

    QString text_;
    VyraElidedLabelLook look_;
    // Layouts ask for sizes many times per pass; the text is measured once and laid out once per width.
    mutable std::optional<double> textWidth_;
    mutable QHash<int, int> heightsByWidth_;
};

}  // namespace vyra
