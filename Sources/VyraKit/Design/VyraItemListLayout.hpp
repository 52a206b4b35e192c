#pragma once
// The item list every kit layout keeps: items in the order added, owned and deleted with the layout. Layouts whose
// height follows their width derive from it and place the items themselves.

#include <QLayout>

#include <vector>

namespace vyra {

class VyraItemListLayout : public QLayout {
public:
    explicit VyraItemListLayout(QWidget* parent = nullptr) : QLayout(parent) {}
    ~VyraItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    bool hasHeightForWidth() const override { return true; }

protected:
    const std::vector<QLayoutItem*>& items() const { return items_; }

private:
    std::vector<QLayoutItem*> items_;
};

}  // namespace vyra
