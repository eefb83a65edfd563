/*
 * Turns the reward server's JSON answers into plain values. Each reader parses with
 * ParseServerJson, gives up unless the result is an object, and then takes its fields one by one.
 * The two number readers write an output only after a full successful parse, so callers can preset
 * defaults and keep them when a field is bad.
 */
#include "online/RewardAnswers.h"

#include <charconv>
#include <cmath>

#include "online/ServerData.h"

namespace game::online {

namespace {

bool WholeNumber(const std::string& text, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" passes, while "12a", " 12" and a value too large for
    // int fail.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    out = value;
    return true;
}

bool Amount(const nlohmann::json& field, float& out) {
    float value = 0;
    if (field.is_number()) {
        value = field.get<float>();
    } else if (field.is_string()) {
        const std::string text = field.get<std::string>();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
    } else {
        return false;
    }
    // Needed because from_chars also accepts "inf" and "nan" as text.
    if (!std::isfinite(value) || value < 0) return false;
    out = value;
    return true;
}

} // namespace

bool ReadRewardRange(std::string_view text, int& minReward, int& maxReward) {
    auto json = ParseServerJson(text);
    if (!json || !json->is_object()) return false;
    // The two limits are read independently, so one may change while the other keeps its value;
    // their order is not compared here.
    if (auto v = TextField(*json, "minimum_reward")) WholeNumber(*v, minReward);
    if (auto v = TextField(*json, "maximum_reward")) WholeNumber(*v, maxReward);
    return true;
}

bool ReadRates(std::string_view text, float& rupees, float& dollar) {
    auto json = ParseServerJson(text);
    if (!json || !json->is_object()) return false;
    if (auto it = json->find("INR"); it != json->end()) Amount(*it, rupees);
    if (auto it = json->find("USD"); it != json->end()) Amount(*it, dollar);
    return true;
}

WithdrawalAnswer ReadWithdrawalAnswer(std::string_view text) {
    WithdrawalAnswer answer;
    auto json = ParseServerJson(text);
    if (!json || !json->is_object()) return answer;
    if (auto m = json->find("message"); m != json->end() && m->is_string())
        answer.message = m->get<std::string>().substr(0, 200);
    auto id = TextField(*json, "withdrawal_id");
    // Both parts are required: status "1" without an id counts as not acknowledged.
    answer.acknowledged = TextField(*json, "status").value_or("") == "1" && id && !id->empty();
    if (answer.acknowledged) answer.id = id->substr(0, 64);
    return answer;
}

} // namespace game::online
