/*
 * Translates the helper's error text part by part: it is cut at each ": ", every part is matched
 * by its opening words, and the results are joined again with the same separator.
 */
#include "PelorinCore/Models/AuthorizationHelperDetail.hpp"

#include <string_view>

#include "VyraKit/Localization/VyraSystemErrorText.hpp"

namespace pelorin {
namespace {

struct Words {
    std::string_view en;
    std::string_view tr;
};

// The helper's own words; a part may go on after them ("only read-only opens are offered (-w)").
constexpr Words helperWords[] = {
    {"only read-only opens are offered", "yalnızca salt-okunur açma sunulur"},
    {"standard output is not a local socket of the user who asked for the disk",
     "standart çıktı, diski isteyen kullanıcının yerel soketi değil"},
    {"not a disk that is opened with administrator rights", "yönetici yetkisiyle açılan bir disk değil"},
    {"cannot pass the descriptor on standard output", "dosya tanımlayıcısı standart çıktıdan aktarılamadı"},
    {"cannot run pkexec", "pkexec çalıştırılamadı"},
};

std::string partInTurkish(const std::string& part) {
    for (const auto& words : helperWords) {
        // Only the opening words are replaced, so "only read-only opens are offered (-w)" keeps
        // its " (-w)".
        if (part.starts_with(words.en)) return std::string(words.tr) + part.substr(words.en.size());
    }
    return vyra::vyraSystemMessageText(part, vyra::VyraLanguage::tr);
}

}  // namespace

std::string authorizationHelperDetailInTurkish(const std::string& detail) {
    constexpr std::string_view separator = ": ";
    std::string turkish;
    std::size_t start = 0;
    while (true) {
        const auto end = detail.find(separator, start);
        // With no separator left, the rest of the text is the last part. "a: b" is cut at 1 and
        // goes on from 3; an empty detail makes one pass with an empty part.
        turkish += partInTurkish(detail.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return turkish;
        turkish += separator;
        start = end + separator.size();
    }
}

}  // namespace pelorin
