#include "ads/AdHelpers.h"

#include <algorithm>
#include <stdexcept>

#include "garage/LevelSelect.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game::adhelpers {

void PayVideoReward(const std::string& videoFor) {
    if (videoFor == "coin") {
        int coins = eng::Prefs::GetInt(keys::TotalCoins, 0) + 1000;
        eng::Prefs::SetInt(keys::TotalCoins, coins);
        if (auto coinText = eng::GameObject::Find("CoinTXT"))
            if (auto text = coinText->GetComponent<eng::Text>()) text->text = std::to_string(coins);
    } else {
        eng::Prefs::SetInt(keys::ExtraBoosterNo, 5);
    }
}

void StartWaitingLevel() {
    auto levels = LevelSelect::Instance;
    if (!levels || !levels->gotoLevels) return;
    levels->gotoLevels = false;
    if (auto loading = eng::GameObject::Find("Loading"); loading && loading->childCount() > 0)
        loading->child(0).SetActive(true);
    levels->SelectLevel();
}

std::string GetHtmlFromUri(const std::string& url) {
    try {
        auto r = eng::Http::BlockingGet(url, eng::Http::kMaxBlockingSeconds);
        if (r.status < 200 || r.status > 298) return "";
        std::string buffer(80, '\0');
        std::copy_n(r.body.begin(), std::min<size_t>(80, r.body.size()), buffer.begin());
        return buffer;
    } catch (...) {
        return "";
    }
}

bool CheckInternetConnection(const std::string& url) {
    std::string html = GetHtmlFromUri(url);
    if (html.empty()) return false;
    return html.find("schema.org/WebPage") != std::string::npos;
}

eng::GameObject& VideoOfferLayout::Canvas() {
    auto canvas = eng::GameObject::Find("Canvas");
    if (!canvas) throw std::runtime_error("no scene object \"Canvas\" for the video offer");
    return *canvas;
}

void VideoOfferLayout::ShowPanels(eng::GameObject& dialog, bool message, bool offer, bool noInternet) {
    MessagePanel(dialog).SetActive(message);
    OfferPanel(dialog).SetActive(offer);
    NoInternetPanel(dialog).SetActive(noInternet);
}

void VideoOfferLayout::ShowOffer(eng::GameObject& dialog, bool coin) {
    auto& offer = OfferPanel(dialog);
    offer.child(0).SetActive(coin);
    offer.child(2).SetActive(!coin);
}

void VideoOfferLayout::SetMessage(eng::GameObject& dialog, const std::string& text) {
    auto label = MessagePanel(dialog).child(0).GetComponent<eng::Text>();
    if (!label) throw std::runtime_error("the video offer's message has no Text");
    label->text = text;
}

} // namespace game::adhelpers
