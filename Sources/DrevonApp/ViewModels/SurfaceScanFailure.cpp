#include "DrevonApp/ViewModels/SurfaceScanFailure.hpp"

#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace drevon::app {

std::string surfaceScanFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SurfaceScanError& error) {
        return error.localizedDescription();
    } catch (const pelorin::RawDeviceAccessError& error) {
        return error.localizedDescription();
    } catch (const pelorin::FileCarvingError& error) {
        return error.localizedDescription();
    } catch (const vyra::VyraProcessError& error) {
        return error.localizedDescription();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return vyra::vyraText("The scan failed for an unknown reason.", "Tarama bilinmeyen bir nedenle başarısız oldu.",
                              std::nullopt, vyra::VyraLanguage::current());
    }
}

}  // namespace drevon::app
