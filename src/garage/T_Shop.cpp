/*
 * Sells and fits parts, paint and neon colours, keeping the coin total, an ownership key per car
 * and item, and the chosen items in Prefs. Start fills the price texts and calls UpdateLocks,
 * which sets the carID that ownership keys are built from. Parts go through Purchase and then a
 * Select method, which fits the part and ends in Chosen; the two colour methods do their own
 * charging. A purchase writes coins and ownership in one transaction and only then refreshes the
 * coin text and the lock.
 */
#include "garage/T_Shop.h"

#include <functional>

#include "garage/LevelSelect.h"
#include "garage/MainUtility.h"
#include "garage/VehicleSelect.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "vehicle/ColorLoader.h"
#include "vehicle/NeonColorLoader.h"
#include "vehicle/T_Mirror.h"
#include "vehicle/T_Rings.h"
#include "vehicle/T_Spoiler.h"

namespace game {

REGISTER_COMPONENT(T_Shop)

namespace {

/// The ownership key of item i of a kind for car c: "2Spoiler3".
std::string OwnKey(int c, const char* word, int i) {
    return std::to_string(c) + word + std::to_string(i);
}

// Turns a list that is too short into a named error instead of a read past its end: with 5
// entries, index 4 is returned and index 5 throws. The result refers into the list, so it must not
// outlive it.
template <class T>
const T& At(const std::vector<T>& list, int i, const char* name) {
    if (i < 0 || static_cast<size_t>(i) >= list.size())
        throw eng::IndexOutOfRange(std::string("T_Shop: ") + name + " has no entry " + std::to_string(i) +
                                   " (" + std::to_string(list.size()) + ")");
    return list[static_cast<size_t>(i)];
}

/// The showroom car's part switch; empty (with a log line) while no car is shown, as right after a
/// short purchase, when the car is being made again.
template <class T>
eng::Ref<T> Found(const char* what) {
    auto found = eng::FindObjectOfType<T>();
    if (!found) eng::Log::Info(std::string("T_Shop: no ") + what + " shown");
    return found;
}

/// The first component of type T on the object tagged `tag` or below it.
template <class T>
eng::Ref<T> OnTagged(const char* tag) {
    auto obj = eng::GameObject::FindWithTag(tag);
    if (!obj) throw eng::MissingReference(std::string("T_Shop: no object tagged \"") + tag + "\"");
    auto c = obj->GetComponentInChildren<T>(true);
    if (!c) throw eng::MissingReference(std::string("T_Shop: nothing to colour on \"") + tag + "\"");
    return c;
}

} // namespace

void T_Shop::Fields(eng::FieldVisitor& v) {
    v(FIELD(shopWindow));
    v(FIELD(carID));
    v(FIELD(itemID));
    v(FIELD(itemType));
    v(FIELD(ringPrice));
    v(FIELD(ringLocks));
    v(FIELD(ringPriceTexts));
    v(FIELD(ringIcons));
    v(FIELD(mirrorPrice));
    v(FIELD(mirrorLocks));
    v(FIELD(mirrorPriceTexts));
    v(FIELD(mirrorIcons));
    v(FIELD(spoilerPrice));
    v(FIELD(spoilerLocks));
    v(FIELD(spoilerPriceTexts));
    v(FIELD(spoilerIcons));
    v(FIELD(colorPrice));
    v(FIELD(colorLocks));
    v(FIELD(colorPriceTexts));
    v(FIELD(colorIcons));
    v(FIELD(neonPrice));
    v(FIELD(neonLocks));
    v(FIELD(neonPriceTexts));
    v(FIELD(neonIcons));
    v(FIELD(CarColors));
    v(FIELD(NeonColors));
    v(FIELD(coinsText));
}

void T_Shop::Operations(eng::OperationTable<T_Shop>& ops) {
    ops.Add("BuyRing", &T_Shop::BuyRing);
    ops.Add("BuyMirror", &T_Shop::BuyMirror);
    ops.Add("BuySpoiler", &T_Shop::BuySpoiler);
    ops.Add("SelectRing", &T_Shop::SelectRing);
    ops.Add("SelectMirror", &T_Shop::SelectMirror);
    ops.Add("SelectSpoiler", &T_Shop::SelectSpoiler);
    ops.Add("BuyColor", &T_Shop::BuyColor);
    ops.Add("BuyNeonColor", &T_Shop::BuyNeonColor);
    ops.Add("UpdateLocks", &T_Shop::UpdateLocks);
}

void T_Shop::Awake() {
    eng::Prefs::SetInt(keys::PlaySceneReload, 0);
    if (auto hub = eng::FindObjectOfType<MainUtility>()) coinsText = hub->coinText;
}

void T_Shop::Start() {
    // The loop runs over the texts and skips empty slots before looking up a price. An unused slot
    // therefore needs no price, while a filled slot beyond its price list throws, and UpdateLocks
    // is then not reached.
    const std::pair<std::vector<int>*, std::vector<eng::Ref<eng::Text>>*> lists[] = {
        {&ringPrice, &ringPriceTexts},
        {&mirrorPrice, &mirrorPriceTexts},
        {&spoilerPrice, &spoilerPriceTexts},
        {&colorPrice, &colorPriceTexts},
        {&neonPrice, &neonPriceTexts}};
    for (const auto& [prices, texts] : lists)
        for (size_t i = 0; i < texts->size(); ++i)
            if (auto& t = (*texts)[i]) t->text = std::to_string(At(*prices, static_cast<int>(i), "prices"));
    UpdateLocks();
}

T_Shop::Kind T_Shop::KindOf(const char* word) {
    // Copied into a string because == on two char pointers would compare addresses. Anything but
    // the four words tested falls through to neon, so a further kind needs its own line here.
    const std::string w = word;
    if (w == "Ring") return {word, &ringPrice, &ringLocks};
    if (w == "Mirror") return {word, &mirrorPrice, &mirrorLocks};
    if (w == "Spoiler") return {word, &spoilerPrice, &spoilerLocks};
    if (w == "Color") return {word, &colorPrice, &colorLocks};
    return {word, &neonPrice, &neonLocks};
}

bool T_Shop::Owns(const char* word, int i) const {
    // The key uses carID, so the answer is for the car of the last lock refresh or preview.
    return eng::Prefs::GetInt(OwnKey(carID, word, i), 0) == keys::Owned;
}

void T_Shop::UpdateLocks() {
    // carID is read first because both loops build their keys from it. Item 0 of each kind is then
    // marked owned before the locks are set, so its lock comes out hidden.
    carID = eng::Prefs::GetInt(keys::CarID, 0);
    eng::Prefs::Atomic([&] {
        for (const char* word : {"Ring", "Spoiler", "Mirror", "Color", "Neon"})
            eng::Prefs::SetInt(OwnKey(carID, word, 0), keys::Owned);
    });
    for (const char* word : {"Ring", "Spoiler", "Mirror", "Color", "Neon"}) {
        const Kind kind = KindOf(word);
        for (size_t i = 0; i < kind.locks->size(); ++i)
            if (auto& lock = (*kind.locks)[i]) lock->SetActive(!Owns(word, static_cast<int>(i)));
    }
}

void T_Shop::ShowCoins() {
    if (coinsText) coinsText->text = std::to_string(eng::Prefs::GetInt(keys::TotalCoins, 0));
}

void T_Shop::HideLock(const std::vector<eng::Ref<eng::GameObject>>& locks, int i) {
    // An item without a lock object is skipped, so a purchase already stored does not fail here.
    if (i >= 0 && static_cast<size_t>(i) < locks.size() && locks[static_cast<size_t>(i)])
        locks[static_cast<size_t>(i)]->SetActive(false);
}

void T_Shop::ShortOfCoins(int price) {
    eng::Prefs::SetInt(keys::purchaseObjectPr, price);
    if (auto levels = LevelSelect::Instance)
        levels->OpenDialog(shopWindow);
    else
        eng::Log::Warning("T_Shop: no LevelSelect to open the coin dialog");
    if (auto cars = VehicleSelect::Instance) cars->InitiateCar();
}

bool T_Shop::Purchase(Kind kind, int i, const std::function<void()>& extra) {
    // The lookup comes first, so an item without a price throws before any coin is touched. Having
    // exactly the price is enough: 500 coins at a price of 500 leave 0, while 499 goes to
    // ShortOfCoins.
    const int price = At(*kind.prices, i, kind.word);
    const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
    if (coins < price) {
        ShortOfCoins(price);
        return false;
    }
    // Coins and the item together: a crash in between neither loses the coins nor gives the item free.
    eng::Prefs::Atomic([&] {
        eng::Prefs::SetInt(keys::TotalCoins, coins - price);
        eng::Prefs::SetInt(OwnKey(carID, kind.word, i), keys::Owned);
        if (extra) extra();
    });
    ShowCoins();
    HideLock(*kind.locks, i);
    return true;
}

void T_Shop::BuyRing(int i) {
    // SelectRing runs whatever Purchase returned: after a purchase it finds the part owned and
    // stores the choice, after a refusal it can only preview it, and only if a car is found.
    // BuyMirror and BuySpoiler follow the same path.
    if (!Owns("Ring", i)) Purchase(KindOf("Ring"), i, [&] { eng::Prefs::SetInt(keys::CarRingID(carID), i); });
    SelectRing(i);
}

void T_Shop::BuyMirror(int i) {
    if (!Owns("Mirror", i))
        Purchase(KindOf("Mirror"), i, [&] { eng::Prefs::SetInt(keys::CarMirrorID(carID), i); });
    SelectMirror(i);
}

void T_Shop::BuySpoiler(int i) {
    if (!Owns("Spoiler", i))
        Purchase(KindOf("Spoiler"), i, [&] { eng::Prefs::SetInt(keys::CarSpoilerID(carID), i); });
    SelectSpoiler(i);
}

void T_Shop::Chosen(bool owned, int i, int partCar, ItemType type, std::string (*choiceKey)(int)) {
    if (owned) {
        // Stored under the car number reported by the part component, not under the shop's carID.
        eng::Prefs::SetInt(choiceKey(partCar), i);
    } else {
        // A preview: remembered, not stored.
        carID = partCar;
        itemID = i;
        itemType = type;
    }
}

void T_Shop::SelectRing(int i) {
    rings = Found<T_Rings>("car with rims");
    if (!rings) return;
    eng::Log::Info("carID------" + std::to_string(carID));
    // Checked before Chosen, which may change the carID that Owns builds its key from.
    const bool owned = Owns("Ring", i);
    // Styles 0 to 5 are all passed false before style i is passed true; in the other order the
    // loop would undo the choice.
    for (int n = 0; n < kRingStyles; ++n)
        rings->SetRing(n, false);
    rings->SetRing(i, true);
    Chosen(owned, i, rings->carID, ItemType::Ring, keys::CarRingID);
}

void T_Shop::SelectMirror(int i) {
    mirrors = Found<T_Mirror>("car with mirrors");
    if (!mirrors) return;
    const bool owned = Owns("Mirror", i);
    mirrors->SetMirror(i, true);
    Chosen(owned, i, mirrors->carID, ItemType::Mirror, keys::CarMirrorID);
}

void T_Shop::SelectSpoiler(int i) {
    spoilers = Found<T_Spoiler>("car with spoilers");
    if (!spoilers) return;
    const bool owned = Owns("Spoiler", i);
    spoilers->SetSpoiler(i, true);
    Chosen(owned, i, spoilers->carID, ItemType::Spoiler, keys::CarSpoilerID);
}

void T_Shop::ApplyPaint(int i) {
    // Written before the car is looked up, so the choice is kept even if OnTagged throws. The car
    // number comes from Prefs because a preview may have changed carID.
    eng::Prefs::SetInt(keys::ColorCar(eng::Prefs::GetInt(keys::CarID, 0)), i);
    auto paint = OnTagged<ColorLoader>("Player");
    // The car's own list where it has the entry (its factory colour is entry 0), so the showroom shows
    // what the level will; the shop's list otherwise.
    const eng::Color& color = i >= 0 && static_cast<size_t>(i) < paint->Colors.size()
                                  ? paint->Colors[static_cast<size_t>(i)]
                                  : At(CarColors, i, "CarColors");
    if (paint->mat) paint->mat->color = color;
}

void T_Shop::BuyColor(int i) {
    if (!Owns("Color", i)) {
        At(CarColors, i, "CarColors"); // a colour the shop can't show is not sold
        const int price = At(colorPrice, i, "colorPrice");
        const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
        if (coins < price) {
            ShortOfCoins(price);
        } else {
            eng::Prefs::Atomic([&] {
                eng::Prefs::SetInt(keys::TotalCoins, coins - price);
                eng::Prefs::SetInt(OwnKey(carID, "Color", i), keys::Owned);
                eng::Prefs::SetInt(keys::ColorCar(eng::Prefs::GetInt(keys::CarID, 0)), i);
            });
            ShowCoins();
            eng::Log::Info(
                "color set 645645954+9564+956+95+9+94+95+96956+49949+59425+49569595649564956-------------");
            ApplyPaint(i);
            HideLock(colorLocks, i);
        }
    }
    // Asked again rather than put in an else, so it covers a colour owned before and one bought
    // just now; after a refusal it is false and no paint is applied.
    if (Owns("Color", i)) {
        eng::Log::Info("color set111111541314+596+4965+46+46+64+6+46+96+496+591456+496+946-------------");
        ApplyPaint(i);
    }
}

void T_Shop::BuyNeonColor(int i) {
    // Looked up before anything is charged, so a missing neon object throws with the coins
    // untouched.
    auto neon = OnTagged<NeonColorLoader>("Neon");
    const std::string suffix = neon->CarID;
    if (!Owns("Neon", i)) {
        // Colour and price are both fetched before the coins are compared, so a missing entry
        // throws before anything is stored.
        const eng::Color& color = At(NeonColors, i, "NeonColors");
        const int price = At(neonPrice, i, "neonPrice");
        const int coins = eng::Prefs::GetInt(keys::TotalCoins, 0);
        if (coins < price) {
            ShortOfCoins(price);
        } else {
            eng::Prefs::Atomic([&] {
                eng::Prefs::SetInt(keys::TotalCoins, coins - price);
                eng::Prefs::SetInt(OwnKey(carID, "Neon", i), keys::Owned);
                eng::Prefs::SetInt(keys::NeonClr(suffix), i);
            });
            ShowCoins();
            neon->SetColor(color);
            HideLock(neonLocks, i);
        }
    }
    // Also true right after a purchase, so a new colour goes to the loader under "Neon" first and
    // then to the one found under "Player"; a colour owned before takes only this second step.
    if (Owns("Neon", i)) {
        const eng::Color& color = At(NeonColors, i, "NeonColors");
        eng::Prefs::SetInt(keys::NeonClr(suffix), i);
        OnTagged<NeonColorLoader>("Player")->SetColor(color);
    }
}

} // namespace game
