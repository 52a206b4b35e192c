#pragma once
// An invisible handle that behaves like a title bar: pressing and dragging on it moves its window, and a
// double-click does what the user's title-bar setting says.

#include <optional>
#include <string>

#include <QWidget>

namespace vyra {

enum class VyraTitlebarDoubleClickAction { zoom, minimize, none };

// "Minimize" and "None" say so; any other text, or none, zooms.
VyraTitlebarDoubleClickAction titlebarDoubleClickAction(const std::optional<std::string>& setting);

// The user's setting "AppleActionOnDoubleClick": the program's own defaults, then the global ones.
std::optional<std::string> titlebarDoubleClickSetting();

class VyraWindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit VyraWindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace vyra
