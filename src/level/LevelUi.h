#pragma once
// The level scene's UI by name: the dialogs at their fixed positions under "Canvas" and the texts and
// panels inside them. The level layout fixes these positions; this is the one place that knows them.
//
//   "Canvas" child 5   TimeDownCounter (the last-seconds warning); its child 1 holds the count Text
//   "Canvas" child 7   the level-complete dialog; under its first child, the panel:
//                        child 0's child 0 the reward Text, child 1's child 0 the run-time Text,
//                        child 2's child 0 the best-time Text, child 4 the result panel (its child 6
//                        the title Text), child 5 the panel hidden when the result shows
//   "Canvas" child 8   the game-over dialog; under its first child, child 3 the title Text and
//                        child 2's child 0 the coin Text
//   "Canvas" child 10  the upgrade notice; under its first child, child 2 the message Text
//
// A slot that is not there is an error naming the slot and the position that is missing, so a
// scene laid out differently stops the operation that needs it with a clear message.
#include <array>
#include <initializer_list>
#include <string>

#include "platform/core/Object.h"

namespace eng {
class GameObject;
class Text;
} // namespace eng

namespace game {

class LevelUi {
  public:
    /// One object: the child positions `path` below the object of `parent` (below "Canvas" when null).
    struct Slot {
        const char* name;   ///< what it is, for errors
        const Slot* parent; ///< nullptr: a child of "Canvas"
        std::array<unsigned char, 4> path{};
        unsigned char depth = 0;

        constexpr Slot(const char* n, const Slot* p, std::initializer_list<unsigned char> at)
            : name(n), parent(p) {
            for (unsigned char i : at)
                path[depth++] = i;
        }
    };

    static const Slot WarningCounter;      ///< "Canvas" child 5 (TimeDown's TimeDownCounter)
    static const Slot WarningText;         ///< the warning's count
    static const Slot LevelCompleteDialog; ///< "Canvas" child 7
    static const Slot RewardText;          ///< coins paid
    static const Slot RunTimeText;         ///< the run's time, mm:ss
    static const Slot BestTimeText;        ///< the best time, mm:ss
    static const Slot ResultPanel;         ///< shown with the result
    static const Slot ResultTitle;         ///< "<Pack> Level n Completed"
    static const Slot PlainPanel;          ///< hidden when the result shows
    static const Slot GameOverDialog;      ///< "Canvas" child 8
    static const Slot GameOverTitle;       ///< "Game Over" / "Time Over"
    static const Slot GameOverCoins;       ///< the coin balance
    static const Slot UpgradeNotice;       ///< "Canvas" child 10
    static const Slot UpgradeNoticeText;   ///< the notice's message

    /// Every slot, for checks of a scene's layout.
    static std::initializer_list<const Slot*> All();

    /// The slot's object in the active scene. Throws eng::IndexOutOfRange naming the slot and its position.
    static eng::GameObject& Get(const Slot& slot);
    /// The slot's object below `from`, the object of the slot's parent (a dialog taken earlier).
    static eng::GameObject& Get(eng::GameObject& from, const Slot& slot);
    /// The Text of the slot's object below `from`; throws eng::IndexOutOfRange when it has none.
    static eng::Text& TextAt(eng::GameObject& from, const Slot& slot);
    /// The slot's object, or an empty handle when the scene has none there.
    static eng::Ref<eng::GameObject> Find(const Slot& slot);

    /// The slot's position, as in errors: "Canvas" child 8, then 0/3.
    static std::string Where(const Slot& slot);
};

} // namespace game
