#pragma once
// The device's unique identifier: on the desktop the machine id (lower-case hex), or a fixed
// placeholder when the system has none.
#include <string>

namespace eng {

std::string DeviceUniqueIdentifier();

} // namespace eng
