#pragma once
// The studio window's content: the header over the sidebar and the active tab (with its toast), on the
// program's ground, and a drop target that turns a dropped disk image, file or folder into the surface scan's
// target. Apart from whether a file hovers over it, all state is the view model's.

#include "VyraKit/Design/VyraGroundBackground.hpp"

class QMenuBar;

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartSidebarView;
class StudioContentArea;
class StudioDropHighlight;
class StudioHeaderBar;

class MainRedidIvuzuvView : public vyra::VyraGroundBackground {
public:
    explicit MainRedidIvuzuvView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    StudioHeaderBar* headerBar() const { return header_; }
    SmartSidebarView* sidebar() const { return sidebar_; }
    StudioContentArea* contentArea() const { return content_; }
    bool isDropTargeted() const;
    // Carries the application's menu bar above the header, in the kit's look. Where the desktop has a global
    // menu bar Qt shows it there instead, and it takes no room here.
    void setMenuBar(QMenuBar* bar);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RedidIvuzuvViewModel& viewModel_;
    StudioHeaderBar* header_;
    SmartSidebarView* sidebar_;
    StudioContentArea* content_;
    StudioDropHighlight* dropHighlight_;
};

}  // namespace drevon::app
