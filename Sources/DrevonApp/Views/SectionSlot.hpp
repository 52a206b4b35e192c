#pragma once
// A place in a column whose content is built afresh each time what it shows changes; empty, it is hidden and
// takes no room.

#include <QWidget>

namespace drevon::app {

class SectionSlot : public QWidget {
public:
    explicit SectionSlot(QWidget* parent = nullptr);

    // Takes the content over and drops the previous one; none empties the slot.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
};

}  // namespace drevon::app
