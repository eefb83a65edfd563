/*
 * At start, reads the car's stored mirror style, 0 if there is none, and leaves hiding, showing
 * and the unknown-id fallback to ShowOneStyle.
 */
#include "vehicle/T_Mirror.h"

#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/PartStyles.h"

namespace game {

REGISTER_COMPONENT(T_Mirror)

void T_Mirror::Fields(eng::FieldVisitor& v) {
    v("carID", carID);
    v("Mirrors", Mirrors);
}

void T_Mirror::SetMirror(int id, bool state) {
    ShowOneStyle(Mirrors, id, state, "T_Mirror: mirror style", carID);
}

void T_Mirror::Start() {
    SetMirror(eng::Prefs::GetInt(keys::CarMirrorID(carID), 0), true);
}

} // namespace game
