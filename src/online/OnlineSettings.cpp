/*
 * Fills hosts and names from the build's constants; timeouts and the picture limit keep their
 * header defaults.
 */
#include "online/OnlineSettings.h"

#include "BuildSettings.h"

namespace game {

OnlineSettings OnlineSettings::FromBuild() {
    OnlineSettings s;
    s.feedHost = build::kFeedHost;
    s.rewardHost = build::kRewardHost;
    s.packageId = build::kPackageId;
    s.productName = build::kProductName;
    return s;
}

} // namespace game
