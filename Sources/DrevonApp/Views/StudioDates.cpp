#include "DrevonApp/Views/StudioDates.hpp"

#include <QDateTime>
#include <QLocale>

namespace drevon::app {

namespace {

QLocale localeOf(vyra::VyraLanguage language) {
    const auto code = language.rawValue();
    return QLocale(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())));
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
