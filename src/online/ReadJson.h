#pragma once
// The cross-promotion feed: fetched when the garage starts, its entries stored as the more-apps keys,
// its icons cached in the data folder as "icon_texture" + n, then handed to the garage hub, which
// builds the more-apps list. Also the full-screen promotion picture shown from cached files
// ("texture" + n) with its download and close buttons, and the promoted sibling app's cached picture
// ("Limotexture").
//
// The feed is untrusted: ParseJsonData::ParseFeed keeps only complete entries, links are opened only
// when they are http, https or the store's scheme, pictures are decoded (size-limited) and written
// back as PNG or JPEG of our own, so nothing a server sends is stored or opened unchecked. A feed that
// fails leaves every stored key and file as it was.
#include <string>
#include <vector>

#include "online/ParseJsonData.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

class ReadJson : public eng::Behaviour {
    COMPONENT(ReadJson)
  public:
    /// The live feed component: taken by a new one only when empty or its holder is gone.
    static inline eng::Ref<ReadJson> Instance;

    // Authored.
    eng::Ref<eng::Image> adImage; ///< the full-screen promotion picture; its object is shown and hidden
    eng::Ref<eng::Image> DuroAd;  ///< the promoted sibling app's picture
    /// Says the list is offline when the feed can't be reached (may be unset).
    eng::Ref<eng::Text> OfflineNote;

    // Run-time state.
    int i = 0;            ///< next cached full-screen picture to show (stored as "App_ID")
    int currentindex = 0; ///< the full-screen picture on screen
    std::string url;      ///< the feed URL, built at start
    ParseJsonData PJD;    ///< the parsed feed

    void Fields(eng::FieldVisitor& v) override {
        v(FIELD(adImage));
        v(FIELD(DuroAd));
        v(FIELD(OfflineNote));
    }
    void Awake() override;
    void Start() override;

    /// Fetches the feed and hands it to Processjson.
    eng::Routine APIcalling();
    /// Reads a feed answer: stores the keys of its complete entries and starts caching their pictures.
    /// Never throws; a rejected or broken feed stores nothing.
    void Processjson(const std::string& json);
    /// Caches the icons as "icon_texture" + n (n = position in `urls`), then calls
    /// MainUtility.LoadMoreApps. An empty URL, a failed download or a picture that does not decode
    /// leaves no file at n (an older one there is removed, as it shows another app).
    eng::Routine StoreIcon(std::vector<std::string> urls);
    /// Caches full-screen pictures as JPEG "texture" + n; "totalcount" becomes the list's length and
    /// "HaveAd" "1" at the end.
    eng::Routine StoreImage(std::vector<std::string> urls);
    /// Caches the promoted sibling app's picture as JPEG "Limotexture" and shows it in DuroAd.
    eng::Routine StoreDuroImage(std::string url);

    /// Shows the next cached full-screen picture (one pass over "totalcount" indices at most).
    void ShowOfflineAds();
    /// Hides the picture and opens "Applink" + currentindex.
    void ClickonDownloadButton();
    void clickCloseButton();
    /// Shows the cached sibling picture in `img`'s Image, or hides `img` when there is none.
    void ShowDuroOfflineAds(eng::Ref<eng::GameObject> img);

    static void Operations(eng::OperationTable<ReadJson>& ops) {
        ops.Add("ShowOfflineAds", &ReadJson::ShowOfflineAds);
        ops.Add("ClickonDownloadButton", &ReadJson::ClickonDownloadButton);
        ops.Add("clickCloseButton", &ReadJson::clickCloseButton);
        ops.Add("ShowDuroOfflineAds", &ReadJson::ShowDuroOfflineAds);
    }

  private:
    eng::Routine CacheFeedPictures(std::vector<std::string> icons, std::vector<std::string> pictures,
                                   std::string promoted);
};

} // namespace game
