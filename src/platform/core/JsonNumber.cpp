/*
 * Turns one JSON value into an int, double or float, testing its stored kind and range before any
 * cast. On failure a function returns false, puts the reason in `why` and leaves `out` as it was;
 * on success `why` is untouched. The float reader goes through the double reader, so both refuse
 * the same non-numbers and non-finite values.
 */
#include "platform/core/JsonNumber.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace eng {

bool JsonToInt(const nlohmann::json& j, int& out, std::string& why) {
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Tested first because nlohmann's is_number_integer() is also true for unsigned values, and a
    // huge one would wrap when read as int64_t. 3000000000 stops here, being above 2147483647.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(hi)) {
            why = j.dump() + " is out of range for an integer";
            return false;
        }
        out = static_cast<int>(j.get<uint64_t>());
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v < lo || v > hi) {
            why = j.dump() + " is out of range for an integer";
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // Whole floats pass: 3.0 gives 3, while 2.5 differs from its floor, 2, and is refused.
        if (!std::isfinite(d) || d != std::floor(d)) {
            why = "expected an integer, got " + j.dump();
            return false;
        }
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
            why = j.dump() + " is out of range for an integer";
            return false;
        }
        out = static_cast<int>(d);
        return true;
    }
    why = "expected an integer";
    return false;
}

bool JsonToDouble(const nlohmann::json& j, double& out, std::string& why) {
    if (!j.is_number()) {
        why = "expected a number";
        return false;
    }
    const double d = j.get<double>();
    if (!std::isfinite(d)) {
        why = j.dump() + " is not a finite number";
        return false;
    }
    out = d;
    return true;
}

bool JsonToFloat(const nlohmann::json& j, float& out, std::string& why) {
    double d = 0;
    if (!JsonToDouble(j, d, why)) return false;
    // 1e300 is a finite double but lies above float's maximum, about 3.4e38, where the cast is
    // undefined.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        why = j.dump() + " is out of range for a float";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

} // namespace eng
