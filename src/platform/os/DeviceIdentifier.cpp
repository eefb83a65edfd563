/*
 * Returns the hex digits from the first line of the first machine-id file that yields any,
 * dropping all other characters, or a fixed placeholder when neither does.
 */
#include "platform/os/DeviceIdentifier.h"

#include <cctype>
#include <fstream>

namespace eng {

std::string DeviceUniqueIdentifier() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id)) {
            std::string clean;
            for (char c : id)
                if (std::isxdigit(static_cast<unsigned char>(c))) clean += c;
            if (!clean.empty()) return clean;
        }
    }
    return "0000000000000000";
}

} // namespace eng
