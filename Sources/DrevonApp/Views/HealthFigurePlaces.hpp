#pragma once
// Every place of the studio that shows a drive's health, a health grade or an audit's grade, with what it shows
// there, taken from the same presentation its view is built from. A view that shows one joins this list, so what
// each place says of a drive of which nothing was read is checked with all the others.

#include <functional>
#include <string_view>
#include <vector>

#include "DrevonApp/Views/ShownHealth.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

struct HealthFigurePlace {
    std::string_view name;
    // What the place shows now, one figure per drive, row or point it draws; empty while it shows none.
    std::function<std::vector<ShownHealth>(const RedidIvuzuvViewModel&)> figures;
};

const std::vector<HealthFigurePlace>& healthFigurePlaces();

}  // namespace drevon::app
