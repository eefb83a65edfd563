/*
 * Start looks up the stored spoiler style by carID, and SetSpoiler passes it with the Spoilers
 * list to ShowOneStyle, which does the switching.
 */
#include "vehicle/T_Spoiler.h"

#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/PartStyles.h"

namespace game {

REGISTER_COMPONENT(T_Spoiler)

void T_Spoiler::Fields(eng::FieldVisitor& v) {
    v("carID", carID);
    v("Spoilers", Spoilers);
}

void T_Spoiler::SetSpoiler(int id, bool state) {
    ShowOneStyle(Spoilers, id, state, "T_Spoiler: spoiler style", carID);
}

void T_Spoiler::Start() {
    SetSpoiler(eng::Prefs::GetInt(keys::CarSpoilerID(carID), 0), true);
}

} // namespace game
