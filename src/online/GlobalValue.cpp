/*
 * Moves the withdrawal list between memory and its JSON text in the store. Load fills the list
 * through ParseHistory, and ToJson gives the text that is stored again, so both have to use the
 * same five member names.
 */
#include "online/GlobalValue.h"

#include <nlohmann/json.hpp>

#include "online/ServerData.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

GlobalValue& GlobalValue::Shared() {
    static GlobalValue value;
    return value;
}

void GlobalValue::Load() {
    // A missing key reads as "[]" and gives an empty list.
    history = ParseHistory(eng::Prefs::GetString(keys::WithdrawHistory, "[]"));
}

std::string GlobalValue::ToJson() const {
    // Starts as an array, so an empty list is written as "[]" and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const History& h : history)
        list.push_back({{"No", h.No},
                        {"withdrawType", h.withdrawType},
                        {"INR", h.INR},
                        {"Dollar", h.Dollar},
                        {"WithdrawalStatus", h.WithdrawalStatus}});
    return list.dump();
}

std::vector<History> GlobalValue::ParseHistory(std::string_view text) {
    std::vector<History> out;
    auto json = online::ParseServerJson(text, 4u << 20, 4);
    if (!json || !json->is_array()) return out;
    for (const auto& item : *json) {
        if (!item.is_object()) continue;
        History h;
        auto no = item.find("No");
        auto type = item.find("withdrawType");
        auto inr = item.find("INR");
        auto dollar = item.find("Dollar");
        auto status = item.find("WithdrawalStatus");
        // Only the type is indispensable; the other members fall back to defaults.
        if (type == item.end() || !type->is_string()) continue;
        // A record without a whole number gets its place among those kept: after two, 3.
        h.No =
            (no != item.end() && no->is_number_integer()) ? no->get<int>() : static_cast<int>(out.size()) + 1;
        h.withdrawType = type->get<std::string>();
        h.INR = (inr != item.end() && inr->is_number()) ? inr->get<float>() : 0.f;
        h.Dollar = (dollar != item.end() && dollar->is_number()) ? dollar->get<float>() : 0.f;
        h.WithdrawalStatus = (status != item.end() && status->is_string()) ? status->get<std::string>() : "";
        out.push_back(std::move(h));
    }
    return out;
}

} // namespace game
