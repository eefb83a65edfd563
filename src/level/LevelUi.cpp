/*
 * Resolves fixed UI positions to live objects. Each Slot holds a path relative to its parent slot,
 * and Resolve climbs to the root slot, starts at "Canvas" and walks down again. Walk and Resolve
 * report failure as nullptr plus a reason; Get and TextAt turn that into an exception, while Find
 * returns an empty handle. Nothing is cached, so each call sees the scene as it is at that moment.
 */
#include "level/LevelUi.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace game {

const LevelUi::Slot LevelUi::WarningCounter{"last-seconds warning", nullptr, {5}};
const LevelUi::Slot LevelUi::WarningText{"last-seconds count", &WarningCounter, {1}};
const LevelUi::Slot LevelUi::LevelCompleteDialog{"level-complete dialog", nullptr, {7}};
// The path starts at the dialog and not at "Canvas": in full this is "Canvas" child 7, then 0/0/0.
// Moving a dialog therefore means changing only the dialog's own slot.
const LevelUi::Slot LevelUi::RewardText{"level-complete reward", &LevelCompleteDialog, {0, 0, 0}};
const LevelUi::Slot LevelUi::RunTimeText{"level-complete run time", &LevelCompleteDialog, {0, 1, 0}};
const LevelUi::Slot LevelUi::BestTimeText{"level-complete best time", &LevelCompleteDialog, {0, 2, 0}};
const LevelUi::Slot LevelUi::ResultPanel{"level-complete result panel", &LevelCompleteDialog, {0, 4}};
const LevelUi::Slot LevelUi::ResultTitle{"level-complete title", &LevelCompleteDialog, {0, 4, 6}};
const LevelUi::Slot LevelUi::PlainPanel{"level-complete plain panel", &LevelCompleteDialog, {0, 5}};
const LevelUi::Slot LevelUi::GameOverDialog{"game-over dialog", nullptr, {8}};
const LevelUi::Slot LevelUi::GameOverTitle{"game-over title", &GameOverDialog, {0, 3}};
const LevelUi::Slot LevelUi::GameOverCoins{"game-over coins", &GameOverDialog, {0, 2, 0}};
const LevelUi::Slot LevelUi::UpgradeNotice{"upgrade notice", nullptr, {10}};
const LevelUi::Slot LevelUi::UpgradeNoticeText{"upgrade notice message", &UpgradeNotice, {0, 2}};

std::initializer_list<const LevelUi::Slot*> LevelUi::All() {
    // Copying an initializer_list does not copy its elements, so the list is static to keep the
    // array alive after the return.
    static const std::initializer_list<const Slot*> all = {
        &WarningCounter, &WarningText,   &LevelCompleteDialog, &RewardText,       &RunTimeText,
        &BestTimeText,   &ResultPanel,   &ResultTitle,         &PlainPanel,       &GameOverDialog,
        &GameOverTitle,  &GameOverCoins, &UpgradeNotice,       &UpgradeNoticeText};
    return all;
}

std::string LevelUi::Where(const Slot& slot) {
    std::string steps;
    const Slot* s = &slot;
    // Climbs from the slot to its root and puts each parent's steps in front of those gathered so
    // far. BestTimeText yields "0/2/0" and stops at LevelCompleteDialog, giving "Canvas" child 7,
    // then 0/2/0.
    for (; s->parent; s = s->parent) {
        std::string part;
        for (unsigned char i = 0; i < s->depth; ++i)
            part += (i ? "/" : "") + std::to_string(s->path[i]);
        steps = steps.empty() ? part : part + "/" + steps;
    }
    // The loop has left s on the root slot, whose path counts from "Canvas".
    std::string where = "\"Canvas\" child " + std::to_string(s->path[0]);
    for (unsigned char i = 1; i < s->depth; ++i)
        where += "/" + std::to_string(s->path[i]);
    return steps.empty() ? where : where + ", then " + steps;
}

namespace {

[[noreturn]] void Missing(const LevelUi::Slot& slot, const std::string& why) {
    throw eng::IndexOutOfRange("the level UI has no " + std::string(slot.name) + " at " +
                               LevelUi::Where(slot) + ": " + why);
}

/// Walks the slot's own steps below `from`; nullptr (with `why` set) when a step is missing.
eng::GameObject* Walk(eng::GameObject& from, const LevelUi::Slot& slot, std::string& why) {
    eng::GameObject* at = &from;
    for (unsigned char i = 0; i < slot.depth; ++i) {
        const size_t index = slot.path[i];
        // Checked before child() is called: with four children the valid indices are 0 to 3, so 4
        // fails here.
        if (index >= at->childCount()) {
            why = "'" + at->path() + "' has " + std::to_string(at->childCount()) + " children";
            return nullptr;
        }
        at = &at->child(index);
    }
    return at;
}

// Ancestors are resolved first, and the first step that fails sets the reason. If "Canvas" has
// only seven children, a request for RewardText reports "Canvas" and its count, not the dialog's
// inner layout.
eng::GameObject* Resolve(const LevelUi::Slot& slot, std::string& why) {
    eng::GameObject* from = nullptr;
    if (slot.parent) {
        from = Resolve(*slot.parent, why);
    } else if (auto canvas = eng::GameObject::Find("Canvas")) {
        from = canvas.get();
    } else {
        why = "there is no active \"Canvas\"";
    }
    return from ? Walk(*from, slot, why) : nullptr;
}

} // namespace

eng::GameObject& LevelUi::Get(const Slot& slot) {
    std::string why;
    eng::GameObject* o = Resolve(slot, why);
    if (!o) Missing(slot, why);
    return *o;
}

// Only the slot's own steps are walked, so `from` must be the object of the slot's parent; any
// other object would be searched at the wrong depth.
eng::GameObject& LevelUi::Get(eng::GameObject& from, const Slot& slot) {
    std::string why;
    eng::GameObject* o = Walk(from, slot, why);
    if (!o) Missing(slot, why);
    return *o;
}

eng::Text& LevelUi::TextAt(eng::GameObject& from, const Slot& slot) {
    eng::GameObject& o = Get(from, slot);
    auto text = o.GetComponent<eng::Text>();
    if (!text) Missing(slot, "'" + o.path() + "' has no Text");
    return *text;
}

eng::Ref<eng::GameObject> LevelUi::Find(const Slot& slot) {
    std::string why;
    // The reason is dropped here because a missing object is an accepted result for callers of
    // Find.
    return eng::Ref<eng::GameObject>(Resolve(slot, why));
}

} // namespace game
