/*
 * Translates a reason by its shape: each English pattern is tried in table order against the whole
 * text, and the first that fits supplies the Turkish sentence. slotsOf cuts the variable parts out
 * of the English text, notCheckedReasonTR translates each part in turn, and filled puts them into
 * the Turkish pattern. Text that fits no pattern comes back unchanged, which is also how paths and
 * numbers pass through.
 */
#include "DrevonCore/Engine/VerifyNotCheckedReasons.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace drevon {
namespace {

struct ReasonText {
    std::string_view en;
    std::string_view tr;
};

// "{0}" to "{4}" stand for the parts of a reason taken over as they are. A longer shape comes before a
// shorter one that would also match it.
constexpr ReasonText kReasons[] = {
    {"{0} could not be opened: the volume is mounted and in use", "{0} açılamadı: birim bağlı ve kullanımda"},
    {"{0} could not be opened: the system refused the device", "{0} açılamadı: sistem aygıtı reddetti"},
    {"{0} could not be opened: permission denied; run as root or as a member of the {1} group",
     "{0} açılamadı: izin verilmedi; root olarak veya {1} grubunun bir üyesi olarak çalıştırın"},
    {"{0} could not be opened: permission denied; run as root", "{0} açılamadı: izin verilmedi; root olarak çalıştırın"},
    {"the volume is mounted and in use", "birim bağlı ve kullanımda"},
    {"the checker stopped with exit code {0}", "denetleyici {0} çıkış koduyla durdu"},
    {"{0} stopped with exit code {1} ({2})", "{0} {1} çıkış koduyla durdu ({2})"},
    {"{0} stopped with exit code {1}", "{0} {1} çıkış koduyla durdu"},
    {"{0} did not finish within {1} s", "{0} {1} sn içinde bitmedi"},
    {"{0} counted {1} folders and {2} files where the folders read hold {3} and {4}, so part of the volume went "
     "unchecked",
     "{0} {1} klasör ve {2} dosya saydı, okunan klasörlerde ise {3} ve {4} var; birimin bir kısmı denetlenmedi"},
    {"the medium could not be read ({0}); a repair would write to the failing medium, so copy what can still be "
     "read first",
     "ortam okunamadı ({0}); onarım arızalı ortama yazacağı için önce hâlâ okunabilenleri kopyalayın"},
    {"{0} is mounted read-write, and a full check needs it unmounted or mounted read-only; the file system itself "
     "records no errors (state: {1})",
     "{0} okuma-yazma bağlı ve tam denetim için ayrılması ya da salt-okunur bağlanması gerekiyor; dosya sistemi "
     "kendisi hata kaydetmemiş (durum: {1})"},
    {"{0} is mounted read-write, and a full check needs it unmounted or mounted read-only; reading its recorded "
     "state needs dumpe2fs, which is not installed",
     "{0} okuma-yazma bağlı ve tam denetim için ayrılması ya da salt-okunur bağlanması gerekiyor; kayıtlı durumunu "
     "okumak için dumpe2fs gerekiyor, ancak kurulu değil"},
    {"{0} is mounted read-write, and a full check needs it unmounted or mounted read-only; its recorded state could "
     "not be read either: {1}",
     "{0} okuma-yazma bağlı ve tam denetim için ayrılması ya da salt-okunur bağlanması gerekiyor; kayıtlı durumu da "
     "okunamadı: {1}"},
    {"{0} is mounted read-write, and a full check needs it unmounted or mounted read-only",
     "{0} okuma-yazma bağlı ve tam denetim için ayrılması ya da salt-okunur bağlanması gerekiyor"},
    {"the kernel made no device of {0} (attach the disk with partition scanning)",
     "çekirdek {0} için aygıt oluşturmadı (diski bölüm taramasıyla bağlayın)"},
    {"no file system recognised", "tanınan bir dosya sistemi yok"},
    {"the inode tables past the inodes in use ({0} inodes, {1} KiB)",
     "kullanımdaki düğümlerin ötesindeki düğüm tabloları ({0} düğüm, {1} KiB)"},
    {"{0} holds a {1} partition table, not a file system; verify its partitions: {2}",
     "{0} bir dosya sistemi değil, {1} bölüm tablosu içeriyor; bölümlerini doğrulayın: {2}"},
    {"{0} holds a {1} partition table, not a file system; attach it with partition scanning (losetup -r -P) to "
     "verify its partitions",
     "{0} bir dosya sistemi değil, {1} bölüm tablosu içeriyor; bölümlerini doğrulamak için bölüm taramasıyla "
     "bağlayın (losetup -r -P)"},
    {"{0} holds a {1} partition table, not a file system, and no partitions",
     "{0} bir dosya sistemi değil, {1} bölüm tablosu içeriyor ve hiç bölümü yok"},
    {"diskutil could not be started ({0})", "diskutil başlatılamadı ({0})"},
    {"The file system check could not be started: {0}", "Dosya sistemi denetimi başlatılamadı: {0}"},
    {"Verification of {0} volumes is not available: there is no read-only checker for {1}",
     "{0} birimleri doğrulanamıyor: {1} için salt-okunur denetleyici yok"},
    {"Verification of {0} volumes needs {1}, which is not installed",
     "{0} birimlerinin doğrulanması için {1} gerekiyor, ancak kurulu değil"},
};

// A slot's index here is its number, and slotsOf returns values by position, so an English pattern
// must number its slots from {0} in reading order. The Turkish one may place them in any order.
// All markers have the same length, which the splitting relies on.
constexpr std::string_view kSlots[] = {"{0}", "{1}", "{2}", "{3}", "{4}"};

// The parts of `text` in the slots of `pattern`, each at least one character long; none when `text` does not
// have the pattern's shape.
std::optional<std::vector<std::string>> slotsOf(std::string_view pattern, std::string_view text) {
    std::vector<std::string_view> literals;  // around the slots
    for (auto rest = pattern;;) {
        // Every opening brace counts as the start of a slot, so a pattern cannot hold one as plain
        // text. "{0} did not finish within {1} s" splits into an empty text, " did not finish
        // within " and " s": always one literal more than slots.
        const auto slot = rest.find('{');
        literals.push_back(rest.substr(0, slot));
        if (slot == std::string_view::npos) break;
        rest.remove_prefix(slot + kSlots[0].size());
    }
    const auto first = literals.front();
    const auto last = literals.back();
    // Without slots the whole text must be equal. The empty vector returned then still means a
    // match, unlike nullopt.
    if (literals.size() == 1) return text == first ? std::optional(std::vector<std::string>{}) : std::nullopt;
    // The length test keeps the opening and closing literals from overlapping in a short text, and
    // keeps the subtraction below from wrapping around.
    if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last)) {
        return std::nullopt;
    }
    auto middle = text.substr(first.size(), text.size() - first.size() - last.size());
    std::vector<std::string> values;
    // Walks the literals between the first and the last. For "fsck did not finish within 30 s" the
    // middle is "fsck did not finish within 30"; the inner literal is found at 4, giving "fsck"
    // and leaving "30" for the last slot.
    for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
        // Searching from 1 keeps the slot from being empty. The earliest occurrence is taken, so a
        // slot ends at the first place where the next literal appears.
        const auto at = middle.find(literals[i], 1);
        if (at == std::string_view::npos) return std::nullopt;
        values.emplace_back(middle.substr(0, at));
        middle.remove_prefix(at + literals[i].size());
    }
    if (middle.empty()) return std::nullopt;
    values.emplace_back(middle);
    return values;
}

std::string filled(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out(pattern);
    // Stops at the number of known slots, so a longer list of values cannot index past kSlots. A
    // value whose slot the pattern lacks is left out.
    for (std::size_t i = 0; i < values.size() && i < std::size(kSlots); ++i) {
        const auto at = out.find(kSlots[i]);
        if (at != std::string::npos) out.replace(at, kSlots[i].size(), values[i]);
    }
    return out;
}

}  // namespace

// The recursion ends because each pattern with a slot also has fixed text, which makes every part
// shorter than its whole. A pattern of just "{0}" would hand the same text back to itself without
// end.
std::string notCheckedReasonTR(const std::string& reasonEN) {
    // Order decides here: "the checker stopped with exit code 8" also fits "{0} stopped with exit
    // code {1}", which would keep "the checker" in English, so the specific row has to be met
    // first.
    for (const auto& reason : kReasons) {
        if (auto values = slotsOf(reason.en, reasonEN)) {
            // A part may be a reason of its own ("… could not be read either: <why>"); each part is shorter.
            for (auto& value : *values) value = notCheckedReasonTR(value);
            return filled(reason.tr, *values);
        }
    }
    return reasonEN;
}

}  // namespace drevon
