#include "DrevonApp/Views/StudioDates.hpp"

#include <QDateTime>
#include <QLocale>

namespace drevon::app {

namespace {

// The studio's texts are English or Turkish; a date inside them follows the text, not the language chosen (an
// Arabic choice reads English texts, which Arabic digits and month names would break up).
QLocale localeOf(vyra::VyraLanguage language) {
    return language == vyra::VyraLanguage::tr ? QLocale(QLocale::Turkish, QLocale::Turkey)
                                               : QLocale(QLocale::English, QLocale::UnitedStates);
}

QDateTime localTime(std::chrono::system_clock::time_point date) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds);
}

}  // namespace

std::string studioShortDateTime(std::chrono::system_clock::time_point date, vyra::VyraLanguage language) {
    return localeOf(language).toString(localTime(date), QLocale::ShortFormat).toStdString();
}

std::string studioMonthAndYear(std::chrono::system_clock::time_point date, vyra::VyraLanguage language) {
    return localeOf(language).toString(localTime(date).date(), QStringLiteral("MMM yyyy")).toStdString();
}

}  // namespace drevon::app
