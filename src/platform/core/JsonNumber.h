#pragma once
// Numbers read from JSON data, checked to fit the type they are stored in. A value that does not fit
// (3000000000 for an int, 1e300 for a float, a fraction for an int) is refused with a reason; it is
// never converted with a cast whose result is undefined or silently wrapped.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace eng {

/// An integer (or a whole number) within int's range. False with `why` set otherwise.
bool JsonToInt(const nlohmann::json& j, int& out, std::string& why);
/// A finite number within float's range. False with `why` set otherwise.
bool JsonToFloat(const nlohmann::json& j, float& out, std::string& why);
/// A finite number. False with `why` set otherwise.
bool JsonToDouble(const nlohmann::json& j, double& out, std::string& why);

} // namespace eng
