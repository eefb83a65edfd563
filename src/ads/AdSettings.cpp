/*
 * Copies the build's constants into a fresh AdSettings, which callers can then change without
 * touching the constants.
 */
#include "ads/AdSettings.h"

#include "BuildSettings.h"

namespace game {

AdSettings AdSettings::FromBuild() {
    AdSettings s;
    // Three fields start from one constant but stay separate strings, so redirecting one probe
    // leaves the other two alone.
    s.probeUrl = build::kProbeUrl;
    s.videoProbeUrl = build::kProbeUrl;
    s.onlineTestUrl = build::kProbeUrl;
    s.adConfigHost = build::kAdConfigHost;
    s.packageId = build::kPackageId;
    s.googleBannerId = build::kAdmobBannerId;
    s.googleInterstitialId = build::kAdmobInterstitialId;
    s.googleRewardedId = build::kAdmobRewardedId;
    s.googleNativeId = build::kAdmobNativeId;
    s.fbBannerId = build::kFbBannerId;
    s.fbInterstitialId = build::kFbInterstitialId;
    s.fbRewardedId = build::kFbRewardedId;
    s.demoBannerId = build::kDemoBannerId;
    s.demoInterstitialId = build::kDemoInterstitialId;
    s.demoRewardedId = build::kDemoRewardedId;
    return s;
}

} // namespace game
