#pragma once
// The one seam through which the host layer sends control requests (ioctl) to devices, so tests
// can answer them without any real device. Backends take a DeviceControl and default to the
// system's.

namespace host {

class DeviceControl {
public:
    virtual ~DeviceControl() = default;
    // As ioctl(2): 0 or more on success, -1 with errno set on failure.
    virtual int control(int fd, unsigned long request, void* argument) = 0;

    static DeviceControl& system();
};

}  // namespace host
