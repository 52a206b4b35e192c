/*
 * Turns starting at login on and off by writing, reading and removing one desktop entry file.
 * Nothing is cached: status() reads the file anew on each call, so changes made by the desktop
 * session's own settings are seen too. Status, registration and removal first check hasValidID(),
 * because the id becomes part of the path they touch. Registration passes the program path through
 * execValue() and the name through entryString(), so neither can break out of its line.
 */
#include "VyraKit/System/XdgAutostartLoginItem.hpp"
#include "HostPlatform/UnicodeText.hpp"

#include <sstream>
#include <stdexcept>
#include <string_view>

#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Paths.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/System/DesktopEntryKeys.hpp"

namespace vyra {
namespace {

// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// there and pass for control characters.
bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// A display name as a desktop-entry string: control characters become spaces, backslashes are doubled.
std::string entryString(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else {
            // A line break left in the name would end the Name line and let the rest be read as
            // another key; "My\nApp" becomes "My App".
            out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
        }
    }
    return out;
}

// A key that is not in the entry gives an empty string, so an entry with neither key counts as
// switched on.
bool switchedOff(const std::string& entry) {
    std::istringstream lines(entry);
    const auto keys = desktopEntryKeys(lines);
    const auto valueOf = [&](const std::string& key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    return valueOf("Hidden") == "true" || valueOf("X-GNOME-Autostart-enabled") == "false";
}

// The path is empty when the link cannot be read; execValue() refuses an empty path, so
// registerItem() then throws instead of writing an entry.
std::filesystem::path runningExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::string applicationID, std::string name,
                                             std::filesystem::path executable, std::filesystem::path autostartFolder)
    : applicationID_(std::move(applicationID)),
      name_(std::move(name)),
      executable_(std::move(executable)),
      autostartFolder_(std::move(autostartFolder)) {}

XdgAutostartLoginItem XdgAutostartLoginItem::mainApp() {
    const auto executable = runningExecutable();
    std::string id = executable.filename().string();
    std::string name = id;
    // The id and the name are replaced independently: a bundle with an identifier but no name
    // still shows the program's file name.
    if (const auto& bundle = host::Bundle::main()) {
        if (auto identifier = bundle->bundleIdentifier()) id = *identifier;
        if (auto bundleName = bundle->infoString("CFBundleDisplayName").value_or(
                bundle->infoString("CFBundleName").value_or(""));
            !bundleName.empty()) {
            name = bundleName;
        }
    }
    return XdgAutostartLoginItem(id, name, executable, host::paths::config() / "autostart");
}

// Refusing a slash keeps the entry directly inside autostartFolder_; "a/b" would name a file in a
// subfolder.
bool XdgAutostartLoginItem::hasValidID() const {
    return !applicationID_.empty() && applicationID_ != "." && applicationID_ != ".." &&
           applicationID_.find('/') == std::string::npos && !hasControlCharacter(applicationID_);
}

std::optional<std::string> XdgAutostartLoginItem::execValue(const std::filesystem::path& executable) {
    const auto& path = executable.native();
    if (path.empty() || hasControlCharacter(path)) return std::nullopt;
    // Quoted as one argument (", `, $ and \ escaped inside the quotes), then "%" doubled so it is no field code,
    // then every backslash doubled again because the value is itself an escaped string.
    std::string value = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            // Both escape levels are written at once: $ becomes \\$ and a single backslash becomes
            // four, so /opt/a$b ends up as "/opt/a\\$b".
            value += "\\\\";
            value += c == '\\' ? "\\\\" : std::string(1, c);
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value + "\"";
}

VyraLoginItemStatus XdgAutostartLoginItem::status() const {
    if (!hasValidID()) return VyraLoginItemStatus::notFound;
    try {
        const auto entry = host::readFileIfExists(entryFile());
        // A missing file and a switched-off entry give the same answer; only an exception while
        // reading leads to notFound.
        if (!entry || switchedOff(*entry)) return VyraLoginItemStatus::notRegistered;
        return VyraLoginItemStatus::enabled;
    } catch (const std::exception&) {
        return VyraLoginItemStatus::notFound;
    }
}

void XdgAutostartLoginItem::registerItem() {
    if (!hasValidID()) throw std::invalid_argument("no usable application id: \"" + applicationID_ + "\"");
    // Both checks come before the write, so a refused registration leaves an existing entry as it
    // was.
    const auto exec = execValue(executable_);
    if (!exec) throw std::invalid_argument("the program's path cannot be written into a desktop entry");
    // The whole entry is replaced, which also turns a switched-off one back on: the new text has
    // no Hidden key and sets the GNOME key to true.
    host::writeFileAtomically(entryFile(), "[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=" + entryString(name_) + "\n"
                                           "Exec=" + *exec + "\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n");
}

void XdgAutostartLoginItem::unregisterItem() {
    if (!hasValidID()) throw std::invalid_argument("no usable application id: \"" + applicationID_ + "\"");
    std::error_code error;
    // This overload reports a file that is not there as no error, so unregistering twice succeeds.
    std::filesystem::remove(entryFile(), error);
    if (error) throw std::filesystem::filesystem_error("cannot remove the login item", entryFile(), error);
}

}  // namespace vyra
