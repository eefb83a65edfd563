#pragma once
// The hosts and limits of the promotion feed and the reward wallet, as one run-time struct initialised
// from the build's settings (BuildSettings.h). Tests point the hosts at their own servers on
// 127.0.0.1 and put them back with Reset().
#include <cstddef>
#include <string>

#include "state/RunSettings.h"

namespace game {

struct OnlineSettings : RunSettings<OnlineSettings> {
    std::string feedHost;    ///< host of "/artwork_apps/api/AdvertiseNewApplications/15/" + package id
    std::string rewardHost;  ///< host of "/apps/reward.php", "/apps/converter.php", "/apps/withdraw.php"
    std::string packageId;   ///< the installed app's package identifier
    std::string productName; ///< the app's display name (the reward server's package_name)

    double requestTimeoutSeconds = 15.0;    ///< seconds, > 0: the feed, its pictures and the rates
    double withdrawTimeoutSeconds = 20.0;   ///< seconds, > 0: a withdrawal that got no answer by then failed
    std::size_t maxPictureBytes = 2u << 20; ///< bytes: a larger icon or picture download is refused

    /// The build's settings.
    static OnlineSettings FromBuild();
};

} // namespace game
