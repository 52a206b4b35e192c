#pragma once
// The integrity and stress tab: the test bench of the selected drive and volume, one scrolling column with the
// drive bar at the top and the eight test cards in their fixed order below it.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;
class SelfTestCard;
class FirstAidCard;
class DataConsistencyCard;
class CapacityIntegrityCard;

class IntegrityAndStressView : public QWidget {
public:
    explicit IntegrityAndStressView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    SelfTestCard* selfTestCard() const { return selfTestCard_; }
    FirstAidCard* firstAidCard() const { return firstAidCard_; }
    DataConsistencyCard* dataConsistencyCard() const { return dataConsistencyCard_; }
    CapacityIntegrityCard* capacityIntegrityCard() const { return capacityIntegrityCard_; }

private:
    SelfTestCard* selfTestCard_;
    FirstAidCard* firstAidCard_;
    DataConsistencyCard* dataConsistencyCard_;
    CapacityIntegrityCard* capacityIntegrityCard_;
};

}  // namespace drevon::app
