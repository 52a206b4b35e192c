#pragma once
// A test card's size picker: its title beside a pop-up of fixed width whose entries ("32 MiB", …) carry their
// number of MiB.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;

namespace drevon::app {

class IntegritySizePicker : public QWidget {
public:
    // `onChoose` gets the MiB of an entry the user chose.
    IntegritySizePicker(std::vector<std::int64_t> sizesMB, int width, std::function<void(std::int64_t)> onChoose,
                        QWidget* parent = nullptr);

    // Shows the entry of `valueMB`; a size that is not one of the offered ones (set other than through this
    // picker) is shown as an entry of its own among them, so the pop-up never reads empty.
    void update(const QString& title, std::int64_t valueMB, bool enabled);

    std::int64_t shownMB() const;
    QComboBox* popUp() const { return popUp_; }

private:
    void showEntries(std::vector<std::int64_t> entriesMB);

    std::vector<std::int64_t> offeredMB_;
    std::vector<std::int64_t> entriesMB_;
    QLabel* title_;
    QComboBox* popUp_;
};

}  // namespace drevon::app
