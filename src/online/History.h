#pragma once
// One withdrawal record of the reward wallet.
#include <string>

namespace game {

struct History {
    int No = 0;                   ///< serial number, 1 for the first record of the list
    std::string withdrawType;     ///< "PayPal", "Paytm" or "Bank"
    float INR = 0;                ///< amount in rupees; 0 for PayPal
    float Dollar = 0;             ///< amount in dollars; 0 for Paytm and bank
    std::string WithdrawalStatus; ///< "Processing" for every record made here
};

} // namespace game
