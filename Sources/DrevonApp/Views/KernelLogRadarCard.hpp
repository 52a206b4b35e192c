#pragma once
// The integrity tab's kernel-log radar and panic forensics.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class KernelLogRadarCard : public QWidget {
public:
    explicit KernelLogRadarCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
