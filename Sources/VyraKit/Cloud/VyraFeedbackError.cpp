/*
 * Turns a feedback error case into its English and Turkish texts. The constructor hands the case
 * and `describe` to the base class; `describe` visits the variant, and overload resolution picks
 * the `describeCase` for the alternative it holds. Network failures take one more step, since
 * their detail is English and has to be matched to Turkish words.
 */
#include "VyraKit/Cloud/VyraFeedbackError.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace vyra {
namespace {

using E = VyraFeedbackError;

BilingualText describeCase(const E::TooManyScreenshots& c) {
    return {fmt::format("You can attach up to {} screenshots.", c.max),
            fmt::format("En fazla {} ekran görüntüsü ekleyebilirsiniz.", c.max)};
}

BilingualText describeCase(const E::ScreenshotTooLarge& c) {
    return {fmt::format("Each screenshot must be smaller than {} MB.", c.maxMB),
            fmt::format("Her ekran görüntüsü en fazla {} MB olabilir.", c.maxMB)};
}

// The service's message is a single text, so it stands unchanged for both languages.
BilingualText describeCase(const E::ServerRejected& c) { return {c.message, c.message, false}; }

// The transport's own words are English: in Turkish the kind of failure they name, else a network error.
std::string_view networkFailureInTurkish(std::string_view detail) {
    // Order matters, as the first row whose words occur in the detail wins: "SSL certificate
    // problem" gives the SSL text and does not reach the certificate row. Matching is
    // case-sensitive, so "Connection timed out" needs its own row beside "Timeout".
    static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {"resolve", "sunucu adı çözülemedi"},
        {"connect to server", "sunucuya bağlanılamadı"},
        {"Timeout", "zaman aşımı"},
        {"timed out", "zaman aşımı"},
        {"SSL", "güvenli bağlantı kurulamadı"},
        {"certificate", "sunucunun sertifikası doğrulanamadı"},
    };
    for (const auto& [words, turkish] : kinds) {
        if (detail.find(words) != std::string_view::npos) return turkish;
    }
    // A detail such as "Invalid HTTP response", which `submit` uses for status 0, holds none of
    // the words and ends here.
    return "ağ hatası";
}

BilingualText describeCase(const E::NetworkFailure& c) {
    return {fmt::format("Could not reach {} ({}). You can open the feedback page in your browser instead.",
                        vyraFeedbackHost, c.detail),
            fmt::format("{} adresine ulaşılamadı ({}). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz.",
                        vyraFeedbackHost, networkFailureInTurkish(c.detail))};
}

BilingualText describeCase(const E::InvalidEndpoint&) {
    return {"Feedback server address could not be resolved.", "Geri bildirim sunucu adresi çözümlenemedi."};
}

BilingualText describeCase(const E::InsecureEndpoint& c) {
    return {fmt::format("The feedback server {} uses plain http, which anyone on the way could read: feedback is "
                        "sent only over https (plain http only to this machine).",
                        c.address),
            fmt::format("Geri bildirim sunucusu {} şifresiz http kullanıyor; yoldaki herkes okuyabilir: geri bildirim "
                        "yalnızca https üzerinden gönderilir (şifresiz http yalnızca bu makineye).",
                        c.address)};
}

BilingualText describeCase(const E::InvalidEmail&) {
    return {"Please enter a valid email address.", "Lütfen geçerli bir e-posta adresi girin."};
}

BilingualText describeCase(const E::MessageTooShort&) {
    return {"Please write a bit more detail (at least 10 characters).",
            "Lütfen en az 10 karakterlik kısa bir açıklama yazın."};
}

BilingualText describe(const E::Case& errorCase) {
    // Each alternative needs a `describeCase` overload declared above; adding one to `Case`
    // without it stops the build here.
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

VyraFeedbackError::VyraFeedbackError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace vyra
