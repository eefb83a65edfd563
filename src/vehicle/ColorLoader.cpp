/*
 * Paints one entry of the colour list onto the car's body material. At start the index is read
 * from the car's own stored key, 0 when nothing is stored, and passed to Apply, which can also be
 * called on its own and checks the index itself.
 */
#include "vehicle/ColorLoader.h"

#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(ColorLoader)

void ColorLoader::Fields(eng::FieldVisitor& v) {
    v("Colors", Colors);
    v("mat", mat);
    v("CarID", CarID);
}

void ColorLoader::Start() {
    eng::Log::Info("color---------------" + std::to_string(eng::Prefs::GetInt(keys::ColorCar(1), 0)) + " " +
                   CarID);
    Apply(eng::Prefs::GetInt(keys::ColorCar(CarID), 0));
}

bool ColorLoader::Apply(int index) {
    if (!mat || Colors.empty()) {
        eng::Log::Warning("ColorLoader on " + gameObject().name() +
                          ": no material or no colours to paint with");
        return false;
    }
    // With 5 colours, 0 to 4 pass, while -1 or 5 becomes 0, an entry that exists because an empty
    // list has already returned.
    if (index < 0 || static_cast<size_t>(index) >= Colors.size()) {
        eng::Log::Warning("ColorLoader: colour " + std::to_string(index) + " of car " + CarID +
                          " is not one of the " + std::to_string(Colors.size()) + "; painting colour 0");
        index = 0;
    }
    mat->color = Colors[static_cast<size_t>(index)];
    return true;
}

} // namespace game
