#include "DrevonApp/ViewModels/SurfaceScanFailure.hpp"

#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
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
        return "Unknown error";
    }
}

}  // namespace drevon::app
