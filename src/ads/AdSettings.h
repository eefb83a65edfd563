#pragma once
// The hosts and ad units the ad layer uses, as one run-time struct initialised from the build's
// settings (BuildSettings.h). Tests point the hosts at their own servers on 127.0.0.1 and put them
// back with Reset().
#include <string>

#include "state/RunSettings.h"

namespace game {

struct AdSettings : RunSettings<AdSettings> {
    std::string probeUrl;      ///< start-up connectivity probe (home page of a public web site)
    std::string videoProbeUrl; ///< the video offer's probe
    std::string onlineTestUrl; ///< the blocking online test's page (its first 80 characters carry the marker)
    std::string adConfigHost;  ///< host of "/brivane/api/apiManage?pkg_name="
    std::string packageId;     ///< the installed app's package identifier

    // The first network's published test units (the manager's start-up units and the defaults of the
    // stored configuration).
    std::string googleBannerId, googleInterstitialId, googleRewardedId, googleNativeId;
    // The second network's built-in placements.
    std::string fbBannerId, fbInterstitialId, fbRewardedId;
    // The extra ad component's own units (used when it is not set to test ads).
    std::string demoBannerId, demoInterstitialId, demoRewardedId;

    /// The build's settings.
    static AdSettings FromBuild();
};

} // namespace game
