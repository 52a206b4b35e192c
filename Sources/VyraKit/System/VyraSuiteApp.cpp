/*
 * Maps each application of the suite to its names and icon, finds its bundle on disk and finds,
 * activates or starts a copy of it. A single constant table supplies the product name, and the
 * bundle identifier, the bundle folder and the launcher path are all built from that name.
 * Launching first asks the workspace for a running copy and turns to the installed bundle only
 * when there is none. Nothing is cached between calls, so each question about running or installed
 * copies is answered afresh.
 */
#include "VyraKit/System/VyraSuiteApp.hpp"

#include <unistd.h>

#include <utility>

#include "HostPlatform/Paths.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/VyraWorkspace.hpp"

namespace vyra {
namespace {

// Both views point at string literals, so the views handed out by the lookup functions stay valid
// for the whole run of the program.
struct AppFacts {
    std::string_view rawValue;
    std::string_view symbolName;
};

// The first string of a row is more than a label: the bundle identifier, drop file names,
// notification names and launcher path derive from it, so changing its spelling changes all of
// them. A new case needs a row here and a larger array size in allCases.
constexpr auto kApps = host::makeRawTable<VyraSuiteApp, AppFacts>({

    {VyraSuiteApp::brakka, {"Brakka", "xmark.octagon.fill"}},
    {VyraSuiteApp::kestrin, {"Kestrin", "memorychip.fill"}},
    {VyraSuiteApp::sorvel, {"Sorvel", "waveform.path.ecg"}},
    {VyraSuiteApp::quenvar, {"Quenvar", "network"}},
    {VyraSuiteApp::tessalin, {"Tessalin", "battery.100.bolt"}},
    {VyraSuiteApp::varnok, {"Varnok", "lock.shield.fill"}},
    {VyraSuiteApp::prellin, {"Prellin", "timer"}},
    {VyraSuiteApp::dunmar, {"Dunmar", "checklist.checked"}},
    {VyraSuiteApp::mirrendel, {"Mirrendel", "camera.viewfinder"}},
    {VyraSuiteApp::oskevar, {"Oskevar", "doc.on.clipboard.fill"}},
    {VyraSuiteApp::halvrin, {"Halvrin", "keyboard.fill"}},
    {VyraSuiteApp::zendrel, {"Zendrel", "wifi"}},
    {VyraSuiteApp::corvash, {"Corvash", "trash.slash.fill"}},
    {VyraSuiteApp::ildmere, {"Ildmere", "folder.fill.badge.gearshape"}},
    {VyraSuiteApp::brunvik, {"Brunvik", "archivebox.fill"}},
    {VyraSuiteApp::falkrin, {"Falkrin", "magnifyingglass"}},
    {VyraSuiteApp::gethral, {"Gethral", "cpu.fill"}},
    {VyraSuiteApp::nyvosk, {"Nyvosk", "display.2"}},
    {VyraSuiteApp::rundell, {"Rundell", "rectangle.split.3x1.fill"}},
    {VyraSuiteApp::sablor, {"Sablor", "paintpalette.fill"}},
    {VyraSuiteApp::thessor, {"Thessor", "textformat.abc"}},
    {VyraSuiteApp::ulmarek, {"Ulmarek", "globe"}},
    {VyraSuiteApp::vintral, {"Vintral", "calendar"}},
    {VyraSuiteApp::wexford, {"Wexford", "envelope.fill"}},
    {VyraSuiteApp::yarrick, {"Yarrick", "photo.stack.fill"}},
    {VyraSuiteApp::zaltren, {"Zaltren", "gauge.with.dots.needle.67percent"}},
    {VyraSuiteApp::amvrel, {"Amvrel", "bell.badge.fill"}},
    {VyraSuiteApp::dravost, {"Dravost", "clock.arrow.circlepath"}},
    {VyraSuiteApp::tavlen, {"Tavlen", "music.note.list"}},
    {VyraSuiteApp::elskar, {"Elskar", "moon.zzz.fill"}},
    {VyraSuiteApp::orlenz, {"Orlenz", "slider.horizontal.3"}},
    {VyraSuiteApp::gorvane, {"Gorvane", "speaker.wave.3.fill"}},
    {VyraSuiteApp::harnish, {"Harnish", "mic.fill"}},
    {VyraSuiteApp::joslin, {"Joslin", "headphones"}},
    {VyraSuiteApp::kelvask, {"Kelvask", "thermometer.medium"}},
    {VyraSuiteApp::lornet, {"Lornet", "bolt.horizontal.fill"}},
    {VyraSuiteApp::marvesh, {"Marvesh", "printer.fill"}},
    {VyraSuiteApp::nolvar, {"Nolvar", "cloud.fill"}},
    {VyraSuiteApp::ferrow, {"Ferrow", "externaldrive.fill.badge.checkmark"}},
    {VyraSuiteApp::pentrek, {"Pentrek", "arrow.triangle.2.circlepath"}},
    {VyraSuiteApp::rostrel, {"Rostrel", "key.fill"}},
    {VyraSuiteApp::sivrant, {"Sivrant", "eye.slash.fill"}},
    {VyraSuiteApp::torvesk, {"Torvesk", "hammer.fill"}},
    {VyraSuiteApp::umbrel, {"Umbrel", "sun.max.fill"}},
    {VyraSuiteApp::pelorin, {"Pelorin", "externaldrive.badge.timemachine"}},
    {VyraSuiteApp::drevon, {"Drevon", "stethoscope"}},
    {VyraSuiteApp::vesklar, {"Vesklar", "square.and.arrow.up.fill"}},
    {VyraSuiteApp::welmar, {"Welmar", "list.bullet.rectangle.fill"}},
    {VyraSuiteApp::xandrel, {"Xandrel", "terminal.fill"}},
});

AppFacts facts(VyraSuiteApp app) { return kApps.raw(app); }

// Compares lower-cased copies of both sides, so neither argument needs to be normalised first.
bool equalsIgnoringCase(std::string_view a, std::string_view b) { return host::lowercased(a) == host::lowercased(b); }

// Takes the first match in the workspace's own order. Both tests are made on one entry before the
// next is looked at, so an earlier entry matching by name wins over a later one matching by
// identifier.
std::optional<VyraRunningApplication> firstRunningMatch(VyraSuiteApp app, VyraWorkspace& workspace) {
    const auto identifier = bundleIdentifier(app);
    for (auto& running : workspace.runningApplications()) {
        // Either property may be absent on a running application; the check before the dereference
        // makes an absent one simply fail its test.
        const bool byIdentifier = running.bundleIdentifier && equalsIgnoringCase(*running.bundleIdentifier, identifier);
        const bool byName = running.localizedName && equalsIgnoringCase(*running.localizedName, rawValue(app));
        // Moves the entry out instead of copying it, which leaves the list's own entry emptied;
        // the list is not looked at again here.
        if (byIdentifier || byName) return std::move(running);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(VyraSuiteApp app) { return facts(app).rawValue; }

std::optional<VyraSuiteApp> fromRawValue(host::Tag<VyraSuiteApp>, std::string_view raw) {
    // A linear search over the table; an empty or unknown name, or one in the wrong case, runs
    // through all rows and ends as absent.
    for (const auto& [value, row] : kApps.rows) {
        if (row.rawValue == raw) return value;
    }
    return std::nullopt;
}

const std::array<VyraSuiteApp, 49>& allCases(host::Tag<VyraSuiteApp>) {
    // Static because the function returns a reference, which would dangle if the array were a
    // local built on each call.
    static constexpr auto cases = kApps.allCases();
    return cases;
}

std::string lowercasedName(VyraSuiteApp app) { return host::lowercased(rawValue(app)); }

std::string bundleIdentifier(VyraSuiteApp app) { return "com.brantovel." + lowercasedName(app); }

std::string_view symbolName(VyraSuiteApp app) { return facts(app).symbolName; }

// The bundle's program named as the product ("Drevon"), as its Info.plist names it; a program of the lower-case
// name beside it ("drevon") is the command-line tool, which a launch must not start.
std::filesystem::path launcherPath(const std::filesystem::path& bundle, VyraSuiteApp app) {
    return bundle / "Contents" / "MacOS" / std::string(rawValue(app));
}

std::optional<std::filesystem::path> installedURL(VyraSuiteApp app) {
    const auto bundleName = std::string(rawValue(app)) + ".app";
    // The user's own Applications folder comes first, so a copy there hides one in the shared
    // folder. A bundle without a usable launcher does not end the search: the shared folder is
    // still tried.
    for (const auto& folder : {host::paths::home() / "Applications", std::filesystem::path("/Applications")}) {
        const auto bundle = folder / bundleName;
        // A folder of that name without a launcher cannot be started, so it does not count as installed.
        if (::access(launcherPath(bundle, app).c_str(), X_OK) == 0) return bundle;
    }
    return std::nullopt;
}

bool isInstalled(VyraSuiteApp app) { return installedURL(app).has_value(); }

bool isRunning(VyraSuiteApp app, VyraWorkspace& workspace) { return firstRunningMatch(app, workspace).has_value(); }

bool launch(VyraSuiteApp app, VyraWorkspace& workspace) {
    // Checked before the installed bundle, so a copy running from some other folder is brought
    // forward even when neither Applications folder holds one.
    if (const auto running = firstRunningMatch(app, workspace)) {
        workspace.activate(*running);
        // True means that activation was requested; its outcome is not examined.
        return true;
    }
    const auto bundle = installedURL(app);
    if (!bundle) return false;
    // The launcher inside the bundle is passed, not the bundle folder itself. The flag is the one
    // through which the command bus passes its bringToFront choice, so a copy started here asks
    // for the front.
    return workspace.openApplication(launcherPath(*bundle, app), true);
}

}  // namespace vyra
