#include "UISupport/QtTestApplication.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "VyraKit/Design/VyraGlassStyle.hpp"

// Qt's font database keeps a fontconfig allocation for the life of the process; sanitized runs would report it
// as a leak of every program that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace testsupport {
namespace {

QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x1f, 0x22, 0x27);
    const QColor base(0x16, 0x18, 0x1c);
    const QColor text(0xe8, 0xea, 0xee);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window.lighter(130));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, text.darker(160));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, window.lighter(150));
    palette.setColor(QPalette::Dark, base.darker(120));
    return palette;
}

}  // namespace

QApplication& qtApplication() {
    static QApplication* application = [] {
        // A program may have chosen the offscreen platform with options of its own (a larger screen). Else one
        // screen of a desktop's size, as the studio's window opens no larger than its screen; the platform reads
        // the file while the application is made, and programs this one starts get the plain platform.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        std::filesystem::path screens;
        if (platform == nullptr || std::string_view(platform).substr(0, 9) != "offscreen") {
            screens = std::filesystem::temp_directory_path() /
                      ("drevon-offscreen-screens-" + std::to_string(::getpid()) + ".json");
            std::ofstream(screens) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,)"
                                   << R"( "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "drevon-ui-tests";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        if (!screens.empty()) {
            std::error_code ignored;
            std::filesystem::remove(screens, ignored);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        vyra::vyraUseGlassStyle();
        return made;
    }();
    return *application;
}

void useColorScheme(bool dark) {
    qtApplication();
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
}

}  // namespace testsupport
