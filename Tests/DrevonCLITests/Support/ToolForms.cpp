/*
 * Works out the ways to run the tool by reading the notation of its usage lines. formsOfTheTool
 * walks the command table, gets each command's words from usageOf, and takes from the brackets in
 * them what is required, optional or exported. A usage line written in another notation therefore
 * changes the forms: angle brackets mark a value to fill in, square brackets an option, a bar
 * separates choices.
 */
#include "DrevonCLITests/Support/ToolForms.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "DrevonCLI/UsageText.hpp"
#include "Support/TextOccurrences.hpp"

namespace clitest {
namespace {

// "<file.html|file.json>" and "report.html|json|md]": the extensions offered.
std::vector<std::string> extensionsIn(std::string choices) {
    std::erase_if(choices, [](char c) { return c == '<' || c == '>' || c == '[' || c == ']'; });
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (start <= choices.size()) {
        // For the last choice find gives npos, which min turns into the size; start then becomes
        // size + 1 and ends the loop.
        const auto end = std::min(choices.find('|', start), choices.size());
        const auto choice = choices.substr(start, end - start);
        // "report.html" gives "html". A bare "json" has no dot, and npos + 1 is 0, so all of it is
        // taken.
        extensions.push_back(choice.substr(choice.rfind('.') + 1));
        start = end + 1;
    }
    return extensions;
}

}  // namespace

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        // After the last word this is npos: substr stops at the line's end and the next search
        // ends the loop.
        const auto end = line.find(' ', at);
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<std::vector<std::string>> usageOf(const drevon::cli::CommandEntry& entry) {
    std::optional<std::vector<std::string>> described;
    for (const auto& line : testsupport::linesOf(drevon::cli::usageText())) {
        auto words = wordsOf(line);
        if (words.size() < 2 || words[0] != "drevon") continue;
        const auto* named = drevon::cli::findCommand(words[1]);
        // Compared by address, so a command's own line is recognized only for the table's own
        // element, not a copy.
        if (named == &entry) return words;
        // Kept rather than returned, since a later line may be the command's own, which wins.
        if (named != nullptr && named->handler == entry.handler && !described) {
            words[1] = std::string(entry.word);
            described = words;
        }
    }
    return described;
}

std::vector<Form> formsOfTheTool(const std::string& disk) {
    std::vector<Form> forms;
    for (const auto& entry : drevon::cli::commandTable()) {
        const auto words = usageOf(entry);
        if (!words) {
            ADD_FAILURE() << entry.word << " has no usage line";
            continue;
        }
        std::string line;
        for (const auto& word : *words) line += word + " ";
        const auto command = std::string(entry.word);
        const auto out = std::find_if(words->begin(), words->end(),
                                      [](const std::string& word) { return word.find("--out") != std::string::npos; });
        // Only a value before --out is a target; the file name after it is not. Without --out the
        // whole line is searched.
        const bool needsTarget = line.substr(0, line.find("--out")).find('<') != std::string::npos;
        const bool needsOut = out != words->end() && !out->starts_with("[");
        const bool offersJson = line.find("[--json]") != std::string::npos;
        if (!needsTarget) {
            std::vector<std::vector<std::string>> named{{command}};
            if (!entry.diskArguments.empty()) {
                named.push_back({command});
                for (auto word : wordsOf(std::string(entry.diskArguments))) {
                    named.back().push_back(word == "{}" ? disk : word);
                }
            }
            for (const auto& arguments : named) {
                if (!needsOut) forms.push_back({arguments, ""});
                if (offersJson) {
                    forms.push_back({arguments, ""});
                    forms.back().arguments.push_back("--json");
                }
            }
        }
        if (out != words->end() && out + 1 != words->end()) {
            // The arguments end at --out; the extension says what kind of file name has to follow.
            for (const auto& extension : extensionsIn(*(out + 1))) forms.push_back({{command, "--out"}, extension});
        }
    }
    return forms;
}

}  // namespace clitest
