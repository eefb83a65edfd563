/*
 * Steps the stored control type through its cycle and keeps the chooser's picture in line with it.
 * The store holds the only copy of the choice: SelectControl and GetControl both read it afresh
 * and hand the type to Show, which sets the picture.
 */
#include "garage/ControllSelection.h"

#include <string>

#include "garage/MainUtility.h"
#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(ControllSelection)

void ControllSelection::Fields(eng::FieldVisitor& v) {
    v("controls", controls);
    v("controlImg", controlImg);
}

void ControllSelection::Operations(eng::OperationTable<ControllSelection>& ops) {
    ops.Add("SelectControl", &ControllSelection::SelectControl);
    ops.Add("GetControl", &ControllSelection::GetControl);
    ops.Add("SetFalse", &ControllSelection::SetFalse);
}

void ControllSelection::SelectControl() {
    if (MainUtility::Instance) MainUtility::Instance->playClickSound();
    const int value = eng::Prefs::GetInt(keys::ControlType, 0);
    // A stored 4 gives 5, which reaches kControlTypes and wraps to 0; a stored value above 4 also
    // restarts at 0.
    const int next = value + 1 >= kControlTypes ? 0 : value + 1;
    Show(next);
    // Stored even when Show found no picture for the type, so the next press still moves on.
    eng::Prefs::SetInt(keys::ControlType, next);
}

void ControllSelection::GetControl() {
    Show(eng::Prefs::GetInt(keys::ControlType, 0));
}

void ControllSelection::SetFalse(eng::Ref<eng::GameObject> target) {
    target->SetActive(false);
}

void ControllSelection::Show(int controlType) {
    // A stored type without a picture (negative or beyond the list) leaves the picture as it is.
    if (controlType < 0 || static_cast<size_t>(controlType) >= controls.size()) {
        eng::Log::Warning("ControllSelection: no picture for control type " + std::to_string(controlType));
        return;
    }
    controlImg->sprite = controls[static_cast<size_t>(controlType)];
}

} // namespace game
