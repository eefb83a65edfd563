#include "FuzzTargets.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "ads/SplashController.h"
#include "app/Script.h"
#include "online/ParseJsonData.h"
#include "online/RewardAnswers.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/image/ImageCodec.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"

namespace fuzz {

namespace {
std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
/// A headless runtime for targets that load objects: the caller's, or one kept for the process.
void NeedRuntime() {
    if (eng::Runtime::Current()) return;
    eng::Log::SetQuiet(true);
    static eng::Runtime* runtime = new eng::Runtime(); // lives as long as the fuzzing process
    (void)runtime;
}
} // namespace

void Image(const uint8_t* data, size_t size) {
    // A smaller size limit than the game's keeps each run fast; the checks are the same.
    auto d = eng::image::Decode({data, size}, 512);
    const bool picture =
        d.width > 0 && d.height > 0 && d.rgba.size() == static_cast<size_t>(d.width) * d.height * 4;
    if (d.ok() != picture || (!d.ok() && d.error.empty())) std::abort();
    // The band-by-band decoder (pictures drawn straight from their file) must agree with it: the same
    // header verdict, rows in order, and the same pixels when both succeed.
    auto header = eng::image::ReadHeader({data, size}, 512);
    if (d.ok() && (!header.ok() || header.width != d.width || header.height != d.height)) std::abort();
    if (!header.ok()) return;
    std::string error;
    int next = 0;
    bool same = true;
    const bool rows = eng::image::DecodeRows(
        {data, size}, 512,
        [&](int first, int n, const uint8_t* rgba) {
            if (first != next || n <= 0 || first + n > header.height) std::abort();
            const size_t stride = static_cast<size_t>(header.width) * 4;
            if (d.ok()) same = same && std::equal(rgba, rgba + stride * n, d.rgba.begin() + stride * first);
            next = first + n;
        },
        error);
    if (rows ? next != header.height : error.empty()) std::abort();
    if (d.ok() && (!rows || !same)) std::abort();
}

void Scene(const uint8_t* data, size_t size) {
    if (size == 0) return;
    NeedRuntime();
    const std::string text = Text(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            auto prefab = eng::SceneLoader::LoadPrefab(text, "fuzz.json");
        } else {
            eng::Scene scene("fuzz", -1);
            eng::SceneLoader::LoadInto(scene, text, "fuzz.json");
        }
    } catch (const std::exception&) {
        // Refused with the loader's message: the expected outcome for bad data.
    }
}

void Script(const uint8_t* data, size_t size) {
    try {
        auto script = app::Script::Parse(Text(data, size), "fuzz.json");
    } catch (const std::exception&) {
    }
}

void AdConfig(const uint8_t* data, size_t size) {
    eng::PreferenceStore* installed = eng::Prefs::HasStore() ? &eng::Prefs::Current() : nullptr;
    eng::PreferenceStore memory{std::string()};
    eng::Prefs::Use(&memory);
    const bool quiet = installed == nullptr;
    if (quiet) eng::Log::SetQuiet(true);
    game::SplashController::StoreConfiguration(Text(data, size));
    eng::Prefs::Use(installed);
    for (const char* key : {"displayAd", "Google_Banner_Id", "Fb_Rewarded_Id", "Fb_Native_Id"})
        if (memory.GetString(key).size() > game::SplashController::kMaxIdBytes) std::abort();
}

void Feed(const uint8_t* data, size_t size) {
    auto feed = game::ParseJsonData::ParseFeed(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)feed;
}

void Reward(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int low = 0, high = 0;
    game::online::ReadRewardRange(text, low, high);
    float rupees = 0, dollar = 0;
    game::online::ReadRates(text, rupees, dollar);
    auto answer = game::online::ReadWithdrawalAnswer(text);
    (void)answer;
}

} // namespace fuzz
