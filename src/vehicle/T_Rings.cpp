/*
 * Picks one of six separate object lists by number: Start reads the stored style, ShowOnly hides
 * all six lists and switches the wanted one on, and both steps go through SetRing.
 */
#include "vehicle/T_Rings.h"

#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(T_Rings)

void T_Rings::Fields(eng::FieldVisitor& v) {
    v("carID", carID);
    v("Ring_0", Ring_0);
    v("Ring_1", Ring_1);
    v("Ring_2", Ring_2);
    v("Ring_3", Ring_3);
    v("Ring_4", Ring_4);
    v("Ring_5", Ring_5);
}

void T_Rings::Operations(eng::OperationTable<T_Rings>& ops) {
    ops.Add("ShowOnly", &T_Rings::ShowOnly);
}

// Null marks an id outside 0..5; SetRing and ShowOnly rely on that instead of testing the range
// themselves.
std::vector<eng::Ref<eng::GameObject>>* T_Rings::Style(int id) {
    switch (id) {
    case 0:
        return &Ring_0;
    case 1:
        return &Ring_1;
    case 2:
        return &Ring_2;
    case 3:
        return &Ring_3;
    case 4:
        return &Ring_4;
    case 5:
        return &Ring_5;
    default:
        return nullptr;
    }
}

void T_Rings::SetRing(int id, bool state) {
    auto* style = Style(id);
    if (!style) return;
    for (auto& obj : *style)
        if (obj) obj->SetActive(state);
}

void T_Rings::ShowOnly(int id) {
    if (!Style(id)) {
        eng::Log::Warning("T_Rings: rim style " + std::to_string(id) + " of car " + std::to_string(carID) +
                          " does not exist; showing style 0");
        id = 0;
    }
    // Hiding comes first, so an object listed in two styles still ends up visible when the chosen
    // style holds it.
    for (int k = 0; k < kStyles; ++k)
        SetRing(k, false);
    SetRing(id, true);
}

void T_Rings::Start() {
    ShowOnly(eng::Prefs::GetInt(keys::CarRingID(carID), 0));
}

} // namespace game
