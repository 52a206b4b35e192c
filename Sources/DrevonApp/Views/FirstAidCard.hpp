#pragma once
// The integrity tab's file-system first-aid card: one row per offered volume with its own Verify button, an
// operation box while a verification runs, and the three newest verification reports.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrevonApp/Views/IntegrityTestCard.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"

class QLabel;
class QVBoxLayout;

namespace drevon::app {

class FirstAidReportBlock;
class FirstAidVolumeRow;
class IntegrityStatusSlot;
class RedidIvuzuvViewModel;
class SmartSpinner;

class FirstAidCard : public IntegrityTestCard {
public:
    explicit FirstAidCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    SmartSpinner* spinner() const { return spinner_; }
    std::vector<FirstAidVolumeRow*> volumeRows() const;
    QLabel* emptyListText() const { return emptyText_; }
    IntegrityStatusSlot* statusBox() const { return status_; }
    std::vector<FirstAidReportBlock*> reportBlocks() const;

private:
    void refresh();
    void showVolumes(const std::vector<ferrow::DiskVolumeInfo>& volumes);
    void showReports();

    RedidIvuzuvViewModel& viewModel_;
    SmartSpinner* spinner_;
    QWidget* volumeList_;
    QVBoxLayout* volumeRows_;
    QLabel* emptyText_;
    IntegrityStatusSlot* status_;
    QWidget* divider_;
    QWidget* reportList_;
    QVBoxLayout* reportBlocks_;
    // What the lists were built from; they are rebuilt only when it changes.
    std::vector<ferrow::DiskVolumeInfo> shownVolumes_;
    std::vector<VolumeVerifyReport> shownReports_;
    std::optional<vyra::VyraLanguage> shownLanguage_;
    // The reports whose log the user opened.
    std::set<host::Uuid> openLogs_;
};

}  // namespace drevon::app
