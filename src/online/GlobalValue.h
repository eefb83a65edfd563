#pragma once
// The shared list of withdrawals, in the order they were acknowledged. It mirrors the store key
// "WithdrawHistory" (a JSON array), so the list survives a restart; Load reads it again.
#include <string>
#include <string_view>
#include <vector>

#include "online/History.h"

namespace game {

class GlobalValue {
  public:
    std::vector<History> history;

    /// The one list of the run.
    static GlobalValue& Shared();
    /// Replaces the list with the store's.
    void Load();
    /// The store text of the list.
    std::string ToJson() const;
    /// Records of a stored text; entries that are not records are left out, never throws.
    static std::vector<History> ParseHistory(std::string_view text);
};

} // namespace game
