/*
 * Passes control requests straight to ioctl through one process-wide instance, which the first
 * call to system() builds and later calls share.
 */
#include "HostPlatform/Devices/DeviceControl.hpp"

#include <sys/ioctl.h>

namespace host {

namespace {

class SystemDeviceControl final : public DeviceControl {
public:
    int control(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
};

}  // namespace

DeviceControl& DeviceControl::system() {
    static SystemDeviceControl instance;
    return instance;
}

}  // namespace host
