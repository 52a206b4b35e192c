// The language menu names every language in its own script; `make run` alone must bring the fonts that draw
// those names, not only the tests' set-up.
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "HostPlatform/BuildPaths.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace {

// Runs the command through the shell and gathers its standard output until the end. The exit
// status is not looked at, so a command that fails silently gives the same empty string as one
// that could not be started.
std::string outputOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, read);
    return output;
}

// The packages of the set-up's list for building and running the bundle, with those they bring along.
std::set<std::string> bundlePackages() {
    // A script that cannot be opened yields no lines and so an empty set, which the test's first
    // assertion catches.
    std::ifstream script(std::string(buildpaths::sourceDir) + "/scripts/setup.sh");
    std::set<std::string> packages;
    bool inList = false;
    for (std::string line; std::getline(script, line);) {
        if (line.starts_with("bundle_packages=(")) {
            inList = true;
        } else if (inList && line.starts_with(")")) {
            break;
        } else if (inList) {
            std::istringstream words(line);
            std::string word;
            // Takes only the first word of a line, so a remark after the package name is dropped;
            // blank lines and comment lines add nothing.
            if (words >> word && !word.starts_with("#")) packages.insert(word);
        }
    }
    std::set<std::string> brought;
    // Goes one level deep: the direct dependencies are added, not what those depend on in turn.
    for (const auto& package : packages) {
        // "a (>= 1), b | c": every alternative may be what came.
        std::string depends = outputOf("dpkg-query -W -f='${Depends}' " + package + " 2>/dev/null");
        for (char& c : depends) {
            if (c == ',' || c == '|') c = ' ';
        }
        std::istringstream names(depends);
        for (std::string name; names >> name;) {
            // "a (>= 1), b | c" has become the words a, (>=, 1), b and c; the brackets rule out
            // the two version words, leaving a, b and c. A suffix after a colon is cut, so
            // "python3:any" counts as python3.
            if (!name.starts_with("(") && !name.ends_with(")")) brought.insert(name.substr(0, name.find(':')));
        }
    }
    packages.insert(brought.begin(), brought.end());
    return packages;
}

// The package a font file came with; empty for one no package owns.
std::string packageOf(const std::string& file) {
    // Kept across calls because many letters share the same font files; an empty answer is
    // remembered too, so dpkg runs once per file.
    static std::map<std::string, std::string> known;
    if (const auto found = known.find(file); found != known.end()) return found->second;
    const auto answer = outputOf("dpkg -S '" + file + "' 2>/dev/null");
    return known[file] = answer.substr(0, answer.find(':'));
}

TEST(VyraLanguageMenuFonts, EveryLanguageNameIsDrawnByAFontTheBundlesSetUpInstalls) {
    if (outputOf("command -v fc-list dpkg").empty()) GTEST_SKIP() << "no fontconfig or dpkg here";
    const auto packages = bundlePackages();
    // Guards against a list that was not read: with an empty set every letter would fail and the
    // fonts would seem to be at fault.
    ASSERT_TRUE(packages.contains("fonts-dejavu-core"));
    std::map<char32_t, bool> covered;
    for (const auto language : vyra::VyraLanguage::allCases()) {
        const auto name = QString::fromUtf8(language.nativeName().data(), static_cast<qsizetype>(language.nativeName().size()));
        // Goes by code points, so a letter outside the 16-bit range is looked up whole and not as
        // two surrogates.
        for (const char32_t letter : name.toUcs4()) {
            if (letter < 0x80 || covered.contains(letter)) continue;
            bool drawn = false;
            // The code point goes into the pattern in hexadecimal: ç, U+00E7, asks for
            // ':charset=e7'.
            std::istringstream files(outputOf(QStringLiteral("fc-list ':charset=%1' file").arg(static_cast<uint>(letter), 0, 16).toStdString()));
            for (std::string line; !drawn && std::getline(files, line);) {
                drawn = packages.contains(packageOf(line.substr(0, line.find(':'))));
            }
            // Remembers failures as well, so a missing letter is reported once, under the first
            // language whose name uses it.
            covered[letter] = drawn;
            EXPECT_TRUE(drawn) << std::string(language.nativeName()) << ": U+" << std::hex
                               << static_cast<std::uint32_t>(letter) << " has no font of the bundle's packages";
        }
    }
}

}  // namespace
