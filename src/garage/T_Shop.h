#pragma once
// The garage's customisation shop: rims, mirrors, spoilers, paint and neon colours for the selected
// car, each bought once per car. Pressing a part buys it when it is not owned and the coins suffice,
// and always puts it on the showroom car (a preview when not owned); pressing a colour buys it and
// applies it (a colour is never previewed unbought). Coins and the bought item are stored in one
// transaction. Too few coins: the price goes to "purchaseObjectPr", the coin dialog opens and the
// showroom car is made again from its stored set-up (dropping any preview).
//
// Expects of the garage scene: per kind four parallel lists by item number (prices, lock objects,
// price texts, icons; the prices at least as long as the texts and the locks), the colour lists, a
// MainUtility with its coin text, a LevelSelect and a VehicleSelect, and one car at a time under the
// tag "Player" with T_Rings, T_Mirror, T_Spoiler, a ColorLoader on or under it and its neon object
// tagged "Neon" carrying a NeonColorLoader.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace eng {
class Text;
}

namespace game {

class T_Rings;
class T_Mirror;
class T_Spoiler;

enum class ItemType { Ring, Mirror, Spoiler };

class T_Shop : public eng::Behaviour {
    COMPONENT(T_Shop)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::GameObject> shopWindow; ///< handed to LevelSelect.OpenDialog when coins are short

    // ---- run-time state ----
    int carID = 0;  ///< the selected car, from "CarID" at each lock refresh
    int itemID = 0; ///< the last part previewed and not owned
    ItemType itemType = ItemType::Ring;

    // ---- set in the scene: per kind, by item number ----
    std::vector<int> ringPrice, mirrorPrice, spoilerPrice, colorPrice, neonPrice;
    std::vector<eng::Ref<eng::GameObject>> ringLocks, mirrorLocks, spoilerLocks, colorLocks, neonLocks;
    std::vector<eng::Ref<eng::Text>> ringPriceTexts, mirrorPriceTexts, spoilerPriceTexts, colorPriceTexts,
        neonPriceTexts;
    std::vector<eng::Ref<eng::GameObject>> ringIcons, mirrorIcons, spoilerIcons, colorIcons, neonIcons;
    std::vector<eng::Color> CarColors;  ///< paint, by item number
    std::vector<eng::Color> NeonColors; ///< neon, by item number

    // ---- found at run time ----
    eng::Ref<eng::Text> coinsText;
    eng::Ref<T_Rings> rings;
    eng::Ref<T_Mirror> mirrors;
    eng::Ref<T_Spoiler> spoilers;

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<T_Shop>& ops);
    void Awake() override;
    void Start() override;

    void BuyRing(int i);
    void BuyMirror(int i);
    void BuySpoiler(int i);
    void SelectRing(int i);
    void SelectMirror(int i);
    void SelectSpoiler(int i);
    void BuyColor(int i);
    void BuyNeonColor(int i);
    /// Writes the item-0 defaults of the selected car and refreshes every lock.
    void UpdateLocks();

    static constexpr int kRingStyles = 6;

  private:
    struct Kind {
        const char* word; ///< "Ring", ...
        std::vector<int>* prices;
        std::vector<eng::Ref<eng::GameObject>>* locks;
    };
    Kind KindOf(const char* word);
    bool Owns(const char* word, int i) const;
    /// Charges the price of item i and stores it (and `extra` in the same transaction) when the
    /// coins suffice; otherwise the coin dialog. True when bought.
    bool Purchase(Kind kind, int i, const std::function<void()>& extra);
    void ShortOfCoins(int price);
    void ShowCoins();
    static void HideLock(const std::vector<eng::Ref<eng::GameObject>>& locks, int i);
    void ApplyPaint(int i);
    /// After a part was put on the car: store it as the choice when owned, else remember the preview.
    void Chosen(bool owned, int i, int partCar, ItemType type, std::string (*choiceKey)(int));
};

} // namespace game

namespace eng {
template <>
struct EnumNames<game::ItemType> {
    static constexpr const char* names[] = {"Ring", "Mirror", "Spoiler"};
};
} // namespace eng
