#pragma once
// Values of the reward server shared for the run; all start at 0.
namespace game {

struct GlobalVariable {
    static inline int minReward = 0; ///< "minimum_reward" of the reward server
    static inline int maxReward = 0; ///< "maximum_reward" of the reward server
    static inline float Rupees = 0;  ///< rupees per 1000 coins, from the converter
    static inline float Dollar = 0;  ///< dollars per 1000 coins, from the converter
};

} // namespace game
