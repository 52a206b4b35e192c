#pragma once
// The place of a card's operation box: shows an ActiveOperationStatusBox with the given texts, making a new box
// only when the texts change (the box is made with its texts), so its spinner keeps turning between refreshes.

#include <QString>
#include <QWidget>

namespace drevon::app {

class ActiveOperationStatusBox;

class IntegrityStatusSlot : public QWidget {
public:
    explicit IntegrityStatusSlot(QWidget* parent = nullptr);

    void showOperation(const QString& title, const QString& subtitle);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }

private:
    ActiveOperationStatusBox* box_ = nullptr;
    QString title_;
    QString subtitle_;
};

}  // namespace drevon::app
