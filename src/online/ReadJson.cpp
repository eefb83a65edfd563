/*
 * Fetches a JSON feed over HTTP, stores its entries as preference keys and caches its pictures as
 * files, from which the promotion pictures are later shown. Start launches APIcalling, which
 * passes a successful answer to Processjson; that writes the keys at once and leaves the downloads
 * to CacheFeedPictures. The two showing methods read only cached files, so pictures from an
 * earlier run can appear before an answer or without one. Keys and files are tied together by an
 * entry's position in the feed, so a change to the numbering has to be made for both.
 */
#include "online/ReadJson.h"

#include <filesystem>
#include <system_error>

#include "garage/MainUtility.h"
#include "online/OnlineSettings.h"
#include "online/ServerData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/os/DataFolder.h"
#include "platform/os/Os.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(ReadJson)

namespace {

std::string IconFile(std::size_t n) {
    return "icon_texture" + std::to_string(n);
}
std::string ImageFile(std::size_t n) {
    return "texture" + std::to_string(n);
}
constexpr const char* kSiblingFile = "Limotexture";

/// Removes a cached file of the data folder (nothing happens when it is not there).
void RemoveCached(const std::string& name) {
    auto path = eng::DataFolder::Resolve(name);
    if (!path) return;
    // With an error code, remove reports a failure here instead of throwing; the result is ignored
    // because a file that is already gone is the wanted state.
    std::error_code ec;
    std::filesystem::remove(*path, ec);
}

eng::HttpOptions PictureOptions() {
    const OnlineSettings& s = OnlineSettings::Current();
    eng::HttpOptions o;
    // Connecting gets at most 10 seconds of the whole allowance: a request timeout of 30 gives 10,
    // one of 5 gives 5.
    o.connectTimeoutSeconds = std::min(10.0, s.requestTimeoutSeconds);
    o.timeoutSeconds = s.requestTimeoutSeconds;
    o.maxResponseBytes = s.maxPictureBytes;
    return o;
}

/// Downloads and decodes one picture; null (logged) when the download or the decoding fails.
struct Download {
    // Must have been awaited before Decode is called, since Decode reads its error and its bytes.
    eng::WebRequestPtr request;
    std::shared_ptr<eng::Texture2D> Decode(const std::string& what) const {
        if (!request->error().empty()) {
            eng::Log::Warning(what + " download failed: " + request->error() + " (" + request->url() + ")");
            return nullptr;
        }
        auto texture = std::make_shared<eng::Texture2D>();
        if (!texture->LoadImage(request->bytes())) {
            eng::Log::Warning(what + " is not a picture: " + texture->error() + " (" + request->url() + ")");
            return nullptr;
        }
        return texture;
    }
};

/// A cached picture of the data folder as a texture, or null when it is missing or broken.
std::shared_ptr<eng::Texture2D> LoadCached(const std::string& name) {
    auto bytes = eng::Files::ReadAllBytes(name);
    if (!bytes) return nullptr;
    auto texture = std::make_shared<eng::Texture2D>();
    // A file that does not decode is left on disk; only the Store routines replace or remove it.
    if (!texture->LoadImage(*bytes)) {
        eng::Log::Warning("cached picture " + name + " does not decode: " + texture->error());
        return nullptr;
    }
    return texture;
}

void CallLoadMoreApps() {
    if (auto hub = MainUtility::Instance) hub->LoadMoreApps();
}

} // namespace

void ReadJson::Awake() {
    if (!Instance) Instance = eng::Ref<ReadJson>(this);
}

void ReadJson::Start() {
    const OnlineSettings& s = OnlineSettings::Current();
    // Set before the coroutine starts, because APIcalling reads it for its request.
    url = s.feedHost + "/artwork_apps/api/AdvertiseNewApplications/15/" + eng::Http::EscapeQuery(s.packageId);
    // Carries the picture rotation over from the last run. The value may lie beyond a list that
    // has since become shorter, so ShowOfflineAds checks its range.
    i = eng::Prefs::GetInt(keys::App_ID, 0);
    StartCoroutine(APIcalling(), "APIcalling");
    // The promoted sibling app's picture from the cache until the feed says otherwise.
    if (DuroAd) ShowDuroOfflineAds(eng::Ref<eng::GameObject>(&DuroAd->gameObject()));
    // Coming from the splash with pictures cached earlier: the list is built from the cache now.
    if (eng::Prefs::GetString(keys::From, keys::FromSplash) == keys::FromSplash &&
        eng::Prefs::GetString(keys::HaveAd, "0") == "1")
        CallLoadMoreApps();
}

eng::Routine ReadJson::APIcalling() {
    const OnlineSettings& s = OnlineSettings::Current();
    eng::HttpOptions options;
    options.connectTimeoutSeconds = std::min(10.0, s.requestTimeoutSeconds);
    options.timeoutSeconds = s.requestTimeoutSeconds;
    // The same 256 KiB (262144 bytes) that ParseServerJson takes as its default limit.
    options.maxResponseBytes = online::kMaxAnswerBytes;
    auto request = eng::Http::Get(url, options);
    co_await request;
    // Leaving here skips Processjson, so keys and pictures of an earlier feed stay usable. The
    // note is set only for a network error; any other failure is just logged.
    if (!request->error().empty()) {
        eng::Log::Info("promotion feed unavailable: " + request->error());
        if (OfflineNote && request->isNetworkError())
            OfflineNote->text = "Offline: more games show up once you are connected.";
        co_return;
    }
    Processjson(request->text());
}

void ReadJson::Processjson(const std::string& json) {
    Feed feed = ParseJsonData::ParseFeed(json);
    for (const auto& problem : feed.problems)
        eng::Log::Warning("promotion feed: " + problem);
    PJD.Status = feed.status;
    // Start may already have shown the sibling picture from the cache, so a feed that is not
    // accepted has to hide it again. The status is recorded above in either case.
    if (!feed.accepted()) {
        if (DuroAd) DuroAd->gameObject().SetActive(false);
        return;
    }
    if (auto hub = MainUtility::Instance) hub->openDuroAd();

    std::vector<std::string> icons, pictures;
    // The lambda fills both lists by reference and they are read right after the call, so this
    // relies on Atomic running it before returning.
    eng::Prefs::Atomic([&] {
        if (feed.data) {
            const auto& data = *feed.data;
            // Keys beyond this count are not erased: after a feed of 5 entries, one of 3 leaves
            // those numbered 3 and 4 in place, so a reader has to stop at the count.
            eng::Prefs::SetInt(keys::custom_more_app_len, static_cast<int>(data.size()));
            for (std::size_t n = 0; n < data.size(); ++n) {
                const int k = static_cast<int>(n);
                eng::Prefs::SetString(keys::Applink(k), data[n].app_link);
                eng::Prefs::SetString(keys::MoreAppName(k), data[n].name);
                eng::Prefs::SetString(keys::MoreAppPkgName(k), data[n].package_name);
                // Empty URLs are added too. Skipping one would shift the later pictures onto the
                // numbers of other entries.
                icons.push_back(data[n].thumb_image);
                pictures.push_back(data[n].full_thumb_image);
            }
        }
        if (feed.moreAppLinks) {
            const auto& links = *feed.moreAppLinks;
            eng::Prefs::SetInt(keys::more_applinks_len, static_cast<int>(links.size()));
            for (std::size_t n = 0; n < links.size(); ++n)
                eng::Prefs::SetString(keys::MoreAppLink(static_cast<int>(n)), links[n]);
        }
    });
    // Copied before the lists are moved into the coroutine below.
    PJD.icon_image.insert(PJD.icon_image.end(), icons.begin(), icons.end());
    PJD.full_thumb_image.insert(PJD.full_thumb_image.end(), pictures.begin(), pictures.end());
    // The promoted app's picture is not fetched in this case either. An empty "data" array is
    // different: it passes on and sets the picture count to 0.
    if (!feed.data) return; // nothing new to cache; the list keeps what the cache holds
    StartCoroutine(CacheFeedPictures(std::move(icons), std::move(pictures), feed.promotedImage), "StoreIcon");
}

// The parameters are taken by value so that the coroutine owns them; Processjson and its local
// feed are gone by the time the later downloads run.
eng::Routine ReadJson::CacheFeedPictures(std::vector<std::string> icons, std::vector<std::string> pictures,
                                         std::string promoted) {
    // Icons come first because StoreIcon ends by having the hub load its list, which then need not
    // wait for the full-screen pictures. Each step is awaited, so the downloads run one after
    // another.
    co_await StoreIcon(std::move(icons));
    co_await StoreImage(std::move(pictures));
    co_await StoreDuroImage(std::move(promoted));
}

eng::Routine ReadJson::StoreIcon(std::vector<std::string> urls) {
    for (std::size_t n = 0; n < urls.size(); ++n) {
        if (urls[n].empty()) {
            RemoveCached(IconFile(n));
            continue;
        }
        Download download{eng::Http::Get(urls[n], PictureOptions())};
        co_await download.request;
        auto texture = download.Decode("icon " + std::to_string(n));
        if (!texture) {
            RemoveCached(IconFile(n));
            continue;
        }
        // Only successes are added, so an index in FullImage is not an entry number: if icon 0
        // fails, icon 1 lands at index 0.
        PJD.FullImage.push_back(eng::Sprite::Create(texture, eng::Vector2{0, 0}));
        // If writing fails, the name is cleared so that no older icon remains under this number.
        if (!eng::Files::WriteAllBytes(IconFile(n), texture->EncodeToPNG())) RemoveCached(IconFile(n));
    }
    // Reached even when the list is empty or every download failed, so the hub is still told about
    // the new keys.
    CallLoadMoreApps();
}

eng::Routine ReadJson::StoreImage(std::vector<std::string> urls) {
    for (std::size_t n = 0; n < urls.size(); ++n) {
        if (urls[n].empty()) {
            RemoveCached(ImageFile(n));
            continue;
        }
        Download download{eng::Http::Get(urls[n], PictureOptions())};
        co_await download.request;
        auto texture = download.Decode("promotion picture " + std::to_string(n));
        if (!texture) {
            RemoveCached(ImageFile(n));
            continue;
        }
        PJD.FullImage.push_back(eng::Sprite::Create(texture, eng::Vector2{0, 0}));
        if (!eng::Files::WriteAllBytes(ImageFile(n), texture->EncodeToJPG())) RemoveCached(ImageFile(n));
    }
    // The count covers this feed's pictures only (a missing one is skipped when shown), so it never
    // outgrows the feed and an older, longer feed's pictures are not shown with this feed's links.
    eng::Prefs::SetInt(keys::totalcount, static_cast<int>(urls.size()));
    // Set after every URL has been tried, whatever the outcome. Start tests it on a later launch
    // to load the list before the feed answers.
    eng::Prefs::SetString(keys::HaveAd, "1");
}

eng::Routine ReadJson::StoreDuroImage(std::string pictureUrl) {
    if (pictureUrl.empty()) co_return;
    Download download{eng::Http::Get(pictureUrl, PictureOptions())};
    co_await download.request;
    auto texture = download.Decode("promoted app picture");
    if (!texture) co_return; // the cached one, if any, still shows the same app
    PJD.FullImage.push_back(eng::Sprite::Create(texture, eng::Vector2{0, 0}));
    // Has to come before the call below, which reads the picture back from this file rather than
    // using the texture in memory.
    eng::Files::WriteAllBytes(kSiblingFile, texture->EncodeToJPG());
    if (DuroAd) ShowDuroOfflineAds(eng::Ref<eng::GameObject>(&DuroAd->gameObject()));
}

void ReadJson::ShowOfflineAds() {
    const int total = eng::Prefs::GetInt(keys::totalcount, 0);
    if (total <= 0) {
        eng::Log::Info("no promotion picture cached");
        return;
    }
    // A saved position outside the present list starts again at 0.
    const int start = (i >= 0 && i < total) ? i : 0;
    for (int step = 0; step < total; ++step) {
        // Wraps round so that each index is tried once: with total 4 and start 3 the order is 3,
        // 0, 1, 2.
        const int index = (start + step) % total;
        if (!eng::Files::Exists(ImageFile(index))) continue;
        auto texture = LoadCached(ImageFile(index));
        if (!texture) continue;
        // Set only once a picture has decoded, because ClickonDownloadButton uses it to pick the
        // link.
        currentindex = index;
        if (adImage) {
            adImage->sprite = eng::Sprite::Create(texture, eng::Vector2{0, 0});
            adImage->gameObject().SetActive(true);
        }
        // Counts on from the picture shown, not from the start, so broken ones are not tried again
        // next time. With total 4, index 1 gives 2 and index 3 gives 0.
        i = index + 1 == total ? 0 : index + 1;
        eng::Prefs::SetInt(keys::App_ID, i);
        return;
    }
    eng::Log::Info("no promotion picture cached");
}

void ReadJson::ClickonDownloadButton() {
    if (adImage) adImage->gameObject().SetActive(false);
    // The fallback "0" has no scheme, so a missing key is refused by the check below.
    const std::string link = eng::Prefs::GetString(keys::Applink(currentindex), "0");
    if (!online::IsOpenableLink(link)) {
        eng::Log::Warning("promotion link refused (not http, https or the store's): " + link);
        return;
    }
    eng::Os::OpenURL(link);
}

void ReadJson::clickCloseButton() {
    if (adImage) adImage->gameObject().SetActive(false);
}

void ReadJson::ShowDuroOfflineAds(eng::Ref<eng::GameObject> img) {
    if (!img) return;
    auto image = img->GetComponent<eng::Image>();
    auto texture = LoadCached(kSiblingFile);
    // An object without an Image component is hidden as well.
    if (!texture || !image) {
        img->SetActive(false);
        return;
    }
    image->sprite = eng::Sprite::Create(texture, eng::Vector2{0, 0});
    img->SetActive(true);
}

} // namespace game
