#pragma once
// The screenshot harness shared by every widget test and screenshot program: a widget is made under a chosen
// language and colour scheme, rendered offscreen at a logical size and scale, and written as PNG under
// build/<config>/screenshots/<area>/. Nothing compares the pictures: a person opens and judges them.

#include <QImage>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace testsupport {

struct ScreenshotShot {
    std::string area;  // folder under the screenshots root, such as "emblems"
    std::string name;  // file stem; language, scheme and scale are appended
    QSize size;        // the widget's size in points
    double scale = 1;  // device pixels per point
    vyra::VyraLanguage language = vyra::VyraLanguage::en;
    bool dark = false;
};

using WidgetFactory = std::function<std::unique_ptr<QWidget>()>;

// build/<config>/screenshots
std::filesystem::path screenshotsRoot();

// <root>/<area>/<name>-<language>-<light|dark>.png, with "@2x" before the extension at scale 2.
std::filesystem::path screenshotPath(const ScreenshotShot& shot);

// Sets the shot's language and colour scheme, makes the widget, lays it out at the shot's size and renders it
// with its window background into an image of size × scale pixels.
QImage renderShot(const ScreenshotShot& shot, const WidgetFactory& makeWidget);

// renderShot written to screenshotPath; returns the path. Throws std::runtime_error when it cannot be written.
std::filesystem::path writeScreenshot(const ScreenshotShot& shot, const WidgetFactory& makeWidget);

// Writes the widget in English and Turkish, light and dark, each at the size it asks for in that language (at
// least `minimum`).
void writeEveryLook(const std::string& area, const std::string& name, const WidgetFactory& makeWidget,
                    QSize minimum = QSize(), double scale = 1);

// The main of a screenshot program: a private home, the simulated Mac mini as the host, the offscreen
// application, then `shoot`. Prints the folder written to and returns the exit status (1 when `shoot` threw).
int runScreenshotProgram(const std::string& area, const std::function<void()>& shoot);

}  // namespace testsupport
