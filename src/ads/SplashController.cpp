/*
 * Carries the ad configuration from the server through the preferences into the two managers'
 * static ids. StoreConfiguration writes its rows in one atomic step or not at all. ApiCalling then
 * reads the ids back from the preferences, not from the answer, so after a failed or refused fetch
 * it uses what an earlier run stored. The ids have to be assigned before the first request and
 * load calls, because an ad object takes its id when it is built. Either manager may be absent and
 * is then passed over.
 */
#include "ads/SplashController.h"

#include <nlohmann/json.hpp>

#include "ads/AdSettings.h"
#include "ads/FaceBookAdsScript.h"
#include "ads/GoogleMobileAdsDemoScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/net/Http.h"
#include "platform/net/ServerData.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(SplashController)

void SplashController::Start() {
    eng::Log::Info(AdSettings::Current().packageId);
    StartCoroutine(ApiCalling(), "ApiCalling");
}

bool SplashController::StoreConfiguration(const std::string& body) {
    std::string why;
    auto json = eng::ParseServerJson(body, kConfigurationLimits, why);
    if (!json) {
        eng::Log::Warning("Ad configuration refused: " + why);
        return false;
    }
    // The order matters: front() may not be called on an empty array. Elements after the first are
    // ignored.
    if (!json->is_array() || json->empty() || !json->front().is_object()) return false;
    const nlohmann::json& first = json->front();
    const AdSettings& s = AdSettings::Current();
    struct Row {
        const char* field;
        std::string_view key;
        std::string fallback;
    };
    const Row rows[] = {
        {"displayAd", keys::displayAd, std::string(keys::DisplayAdAdmob)},
        {"banner", keys::Google_Banner_Id, s.googleBannerId},
        {"popUp", keys::Google_Interstitial_Id, s.googleInterstitialId},
        {"videoad", keys::Google_Rewarded_Id, s.googleRewardedId},
        {"native", keys::Google_Native_Id, s.googleNativeId},
        {"fbBanner", keys::Fb_Banner_Id, s.fbBannerId},
        {"fbPopUp", keys::Fb_Interstitial_Id, s.fbInterstitialId},
        {"fbvideoad", keys::Fb_Rewarded_Id, s.fbRewardedId},
        {"fbnative", keys::Fb_Native_Id, ""},
    };
    // A field that is absent, null, not a string or longer than an identifier can be stores its
    // default. All nine go in together.
    eng::Prefs::Atomic([&] {
        for (const Row& row : rows) {
            // No value can mean absent, null, not a string or too long; the test below picks out
            // the last case for the warning. An id of 256 bytes is stored, one of 257 is replaced
            // by its default.
            auto value = eng::CappedString(first, row.field, kMaxIdBytes);
            if (!value && first.contains(row.field) && first[row.field].is_string())
                eng::Log::Warning(std::string("Ad configuration: \"") + row.field + "\" is longer than " +
                                  std::to_string(kMaxIdBytes) + " bytes; its default is kept");
            // The default also overwrites an id stored by an earlier run: without "popUp" in the
            // answer, Google_Interstitial_Id goes back to the built-in id, not to the last one
            // fetched.
            eng::Prefs::SetString(row.key, value ? *value : row.fallback);
        }
    });
    return true;
}

eng::Routine SplashController::ApiCalling() {
    const AdSettings& settings = AdSettings::Current();
    eng::HttpOptions probeOptions;
    probeOptions.connectTimeoutSeconds = 5.0;
    // A probe that runs into this limit takes 10 s, so with the 1 s pause the next one starts
    // about 11 s after it did.
    probeOptions.timeoutSeconds = 10.0;
    // probing: only a transport error counts; the page itself is not read.
    for (;;) {
        auto probe = eng::Http::Get(settings.probeUrl, probeOptions);
        co_await probe;
        // An HTTP error status ends the loop too, since a server has answered. The attempts have
        // no upper count: while offline, start-up stays in this loop.
        if (!probe->isNetworkError()) break;
        eng::Log::Info("Connectivity probe failed: " + probe->error());
        if (InternetCheck) InternetCheck->SetActive(true);
        // Offline: probe about once a second rather than back to back.
        co_await eng::WaitForSecondsRealtime(kProbePauseSeconds);
    }
    if (InternetCheck) InternetCheck->SetActive(false);

    // fetching
    eng::HttpOptions fetchOptions;
    // The same 8192-byte limit that StoreConfiguration applies when parsing, enforced here already
    // during the download.
    fetchOptions.maxResponseBytes = kConfigurationLimits.maxBytes; // a larger answer ends at once
    auto request = eng::Http::PostForm(settings.adConfigHost + "/brivane/api/apiManage?pkg_name=",
                                       {{"pkg_name", settings.packageId}}, fetchOptions);
    co_await request;
    if (request->isNetworkError() || request->isHttpError()) {
        eng::Log::Info("no connection ==== ");
    } else {
        eng::Log::Info(eng::LogPrefix(request->text()));
        // The result needs no test: a refused answer writes nothing, and the lines below read the
        // preferences either way.
        StoreConfiguration(request->text());
    }

    // From here the stored ids replace the ones each manager's Start took from AdSettings.
    GoogleMobileAdsDemoScript::BannerId = eng::Prefs::GetString(keys::Google_Banner_Id, "");
    GoogleMobileAdsDemoScript::InterstitialId = eng::Prefs::GetString(keys::Google_Interstitial_Id, "");
    GoogleMobileAdsDemoScript::RewardedId = eng::Prefs::GetString(keys::Google_Rewarded_Id, "");
    GoogleMobileAdsDemoScript::NativeId = eng::Prefs::GetString(keys::Google_Native_Id, "");
    FaceBookAdsScript::BannerId = eng::Prefs::GetString(keys::Fb_Banner_Id, "");
    FaceBookAdsScript::InterstitialId = eng::Prefs::GetString(keys::Fb_Interstitial_Id, "");
    FaceBookAdsScript::RewardedId = eng::Prefs::GetString(keys::Fb_Rewarded_Id, "");

    auto google = GoogleMobileAdsDemoScript::Instance;
    auto social = FaceBookAdsScript::Instance;
    if (google) google->RequestInterstitial();
    if (google) google->RequestRewardBasedVideo();
    if (google) google->RequestNativeAd();
    if (social) social->LoadInterstitial();
    if (social) social->LoadRewardedVideo();

    // waiting
    co_await eng::WaitForSeconds(kMoveOnSeconds);
    eng::Log::Info("Loading the scene of build index 1");
    // The ads requested above may still be loading: the pause is fixed and doesn't depend on them,
    // and the managers outlive the scene change.
    eng::SceneManager::LoadSceneAsync(1);
}

} // namespace game
