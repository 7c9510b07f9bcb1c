/*
 * Builds the two preset devices and keeps one process-wide current device, which starts as the
 * phone preset and is replaced by copying the whole device in setCurrent.
 */
#include "platform/ui/Device.h"

namespace platform {

Device Device::phone() {
    Device d;
    d.name = "phone";
    d.userInterfaceIdiom = UserInterfaceIdiom::phone;
    d.screenSize = {390, 844};
    d.scale = 3;
    d.safeAreaInsets = {47, 0, 34, 0};
    return d;
}

Device Device::tablet() {
    Device d;
    d.name = "tablet";
    d.userInterfaceIdiom = UserInterfaceIdiom::pad;
    d.screenSize = {1024, 1366};
    d.scale = 2;
    d.safeAreaInsets = {24, 0, 20, 0};
    return d;
}

namespace {
// A function-local static is built on first use, so current() never reads an uninitialised device,
// whatever order static objects start in.
Device& storage() {
    static Device device = Device::phone();
    return device;
}
}  // namespace

const Device& Device::current() { return storage(); }
void Device::setCurrent(const Device& device) { storage() = device; }

}  // namespace platform
