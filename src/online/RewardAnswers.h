#pragma once
// The reward server's answers, read as plain functions on text (untrusted; never throw).
#include <string>
#include <string_view>

namespace game::online {

/// "minimum_reward" and "maximum_reward", each text (or a number) holding a whole number. A field that
/// is missing or does not parse leaves its value as it was. False when the text is no JSON object.
bool ReadRewardRange(std::string_view text, int& minReward, int& maxReward);
/// "INR" and "USD", each text (or a number) holding a decimal amount per 1000 coins, finite and not
/// negative. A field that is missing or does not parse leaves its value. False when no JSON object.
bool ReadRates(std::string_view text, float& rupees, float& dollar);

struct WithdrawalAnswer {
    bool acknowledged = false; ///< "status" "1" (or 1) with a "withdrawal_id"
    std::string id;            ///< the server's id of the recorded withdrawal
    std::string message;       ///< the server's reason when it refused ("" when none)
};
WithdrawalAnswer ReadWithdrawalAnswer(std::string_view text);

} // namespace game::online
