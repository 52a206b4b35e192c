/*
 * Turns a caught exception into the text to show by throwing it again and letting the handlers
 * sort it by type.
 */
#include "DrevonApp/ViewModels/SurfaceScanFailure.hpp"

#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "VyraKit/System/VyraProcessError.hpp"

namespace drevon::app {

// The pointer must not be null, as rethrowing a null one is undefined. Handlers are tried from the
// top, so the specific types stay above std::exception; a std::runtime_error("x") falls through to
// it and yields "x" with an empty second text.
vyra::BilingualText surfaceScanFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SurfaceScanError& error) {
        return error.description();
    } catch (const pelorin::RawDeviceAccessError& error) {
        return error.description();
    } catch (const pelorin::FileCarvingError& error) {
        return error.description();
    } catch (const vyra::VyraProcessError& error) {
        return {error.localizedDescription(), {}, false};
    } catch (const std::exception& error) {
        return {error.what(), {}, false};
    } catch (...) {
        return {"The scan failed for an unknown reason.", "Tarama bilinmeyen bir nedenle başarısız oldu."};
    }
}

}  // namespace drevon::app
