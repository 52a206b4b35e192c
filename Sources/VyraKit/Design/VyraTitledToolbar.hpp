#pragma once
// A title with its controls at the trailing end, on one line while both fit at their full width; on a narrower
// row the controls move to a line of their own below the title, so neither is cut.

#include <QWidget>

class QBoxLayout;

namespace vyra {

class VyraTitledToolbar : public QWidget {
public:
    VyraTitledToolbar(QWidget* title, QWidget* controls, int spacing, QWidget* parent = nullptr);

    bool isStacked() const;

    QSize sizeHint() const override;
    // As narrow as the wider of the two, stacked.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int oneLineWidth() const;

    QWidget* title_;
    QWidget* controls_;
    QBoxLayout* layout_;
};

}  // namespace vyra
