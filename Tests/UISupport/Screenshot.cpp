/*
 * Turns a widget factory into PNG files: language and palette are set first, the widget is built
 * under them, laid out without appearing on a display, painted into an image and saved under a
 * path made from the same settings. Language and palette are process-wide and stay as the last
 * shot left them, so each shot sets both again.
 */
#include "UISupport/Screenshot.hpp"

#include <QApplication>
#include <QLayout>
#include <QPainter>

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/PrivateHome.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace testsupport {

std::filesystem::path screenshotsRoot() { return buildpaths::screenshotsDir; }

std::filesystem::path screenshotPath(const ScreenshotShot& shot) {
    // Scale 2 gives "@2x" and 1.5 gives "@1.5x", as {:g} drops trailing zeros; scale 1 adds
    // nothing.
    const auto scaleSuffix = shot.scale == 1 ? std::string() : fmt::format("@{:g}x", shot.scale);
    return screenshotsRoot() / shot.area /
           fmt::format("{}-{}-{}{}.png", shot.name, shot.language.rawValue(), shot.dark ? "dark" : "light",
                       scaleSuffix);
}

QImage renderShot(const ScreenshotShot& shot, const WidgetFactory& makeWidget) {
    qtApplication();
    vyra::VyraLanguage::setCurrent(shot.language);
    useColorScheme(shot.dark);
    const auto widget = makeWidget();
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(shot.size);
    widget->show();
    if (auto* layout = widget->layout()) layout->activate();
    QApplication::processEvents();

    // A 200 × 100 shot at scale 2 gets 400 × 200 pixels; the ratio set next lets the widget still
    // paint in 200 × 100 points.
    QImage image(shot.size * shot.scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(shot.scale);
    // A new QImage holds uninitialised memory, so parts the widget leaves unpainted need this
    // colour.
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image);
    return image;
}

std::filesystem::path writeScreenshot(const ScreenshotShot& shot, const WidgetFactory& makeWidget) {
    const auto image = renderShot(shot, makeWidget);
    const auto path = screenshotPath(shot);
    std::filesystem::create_directories(path.parent_path());
    if (!image.save(QString::fromStdString(path.string()), "PNG")) {
        throw std::runtime_error("could not write " + path.string());
    }
    return path;
}

void writeEveryLook(const std::string& area, const std::string& name, const WidgetFactory& makeWidget, QSize minimum,
                    double scale) {
    for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            vyra::VyraLanguage::setCurrent(language);
            // Measured on a widget of its own, after the language is set, since its texts can
            // decide the width. A hint of 180 × 40 with a minimum of 200 × 30 gives 200 × 40.
            const QSize size = makeWidget()->sizeHint().expandedTo(minimum);
            writeScreenshot({area, name, size, scale, language, dark}, makeWidget);
        }
    }
}

int runScreenshotProgram(const std::string& area, const std::function<void()>& shoot) {
    TempDir home("drevon-screenshots-home");
    usePrivateHome(home.path());
    // The disks in the pictures are the same simulated machine's wherever they are taken, never those of the
    // machine the program runs on; a shot of another machine's studio switches while that studio lives.
    const ScopedEnv machine(std::string(host::kHostFixtureVariable),
                            machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    // Made after the private home and the simulated machine are set, so that its start already
    // sees them.
    qtApplication();
    try {
        shoot();
    } catch (const std::exception& error) {
        fmt::print(stderr, "screenshots of {} failed: {}\n", area, error.what());
        return 1;
    }
    fmt::print("screenshots of {} written to {}\n", area, (screenshotsRoot() / area).string());
    return 0;
}

}  // namespace testsupport
