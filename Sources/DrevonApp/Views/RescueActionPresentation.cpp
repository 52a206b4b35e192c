/*
 * Chooses the label and tooltip of the rescue buttons from one flag: whether Pelorin links are
 * opened on this desktop. If they are, the tooltip stays empty; if not, the label names ddrescue
 * and the hero's and sector log's tooltips say what the click copies. These functions only build
 * strings and start nothing, so the click handler has to branch on the same flag for text and
 * effect to agree.
 */
#include "DrevonApp/Views/RescueActionPresentation.hpp"

#include "DrevonApp/Views/StudioText.hpp"

namespace drevon::app {

RescueAction heroRescueAction(bool pelorinTakesLinks, vyra::VyraLanguage language) {
    if (pelorinTakesLinks) return {studioText("Rescue Data", "Pelorin ile Kurtar", language), {}};
    return {studioText("Rescue with ddrescue", "ddrescue ile Kurtar", language),
            studioText("No application here opens Pelorin links: copies the GNU ddrescue commands that scan this "
                       "drive for a mapfile and clone it read-only, good areas first.",
                       "Burada Pelorin bağlantılarını açan bir uygulama yok: bu sürücüyü harita için tarayıp önce "
                       "sağlam alanlardan salt-okunur klonlayan GNU ddrescue komutlarını kopyalar.",
                       language)};
}

RescueAction compactRescueAction(bool pelorinTakesLinks, vyra::VyraLanguage language) {
    if (pelorinTakesLinks) return {"Pelorin", {}};
    // Borrows the hero's tooltip so that both buttons keep one explanation; false is passed
    // because this line is reached only without Pelorin.
    return {"ddrescue", heroRescueAction(false, language).toolTip};
}

RescueAction sectorLogCloneAction(bool pelorinTakesLinks, vyra::VyraLanguage language) {
    if (pelorinTakesLinks) return {studioText("Clone Safely in Pelorin", "Pelorin ile Güvenli Klonla", language), {}};
    // Unlike the hero's text, this one speaks of a scan already made: its mapfile is kept, not
    // created by the copied commands.
    return {studioText("Clone with ddrescue", "ddrescue ile Klonla", language),
            studioText("No application here opens Pelorin links: keeps this scan's mapfile and copies the GNU "
                       "ddrescue commands that clone the scanned device read-only, good areas first.",
                       "Burada Pelorin bağlantılarını açan bir uygulama yok: bu taramanın haritasını saklar ve "
                       "taranan aygıtı önce sağlam alanlardan salt-okunur klonlayan GNU ddrescue komutlarını "
                       "kopyalar.",
                       language)};
}

}  // namespace drevon::app
