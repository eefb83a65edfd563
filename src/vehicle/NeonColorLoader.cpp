/*
 * Turns a stored number into a colour at start and paints it on a material and on the lights found
 * from this object down.
 */
#include "vehicle/NeonColorLoader.h"

#include "platform/core/GameObject.h"
#include "platform/render/Light.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(NeonColorLoader)

void NeonColorLoader::Fields(eng::FieldVisitor& v) {
    v("Colors", Colors);
    v("mat", mat);
    v("CarID", CarID);
}

void NeonColorLoader::Start() {
    const int v = eng::Prefs::GetInt(keys::NeonClr(CarID), 0);
    if (v < 0 || v >= kNeonColours) return;
    // Index 5 passes the range check above, but with only 4 entries in `Colors` it throws here
    // instead of reading past the end.
    if (static_cast<size_t>(v) >= Colors.size())
        throw eng::IndexOutOfRange("NeonColorLoader: no colour " + std::to_string(v) + " (" +
                                   std::to_string(Colors.size()) + " in Colors)");
    SetColor(Colors[static_cast<size_t>(v)]);
}

void NeonColorLoader::SetColor(const eng::Color& color) {
    // The material keeps its own alpha.
    if (mat) mat->color = {color.r, color.g, color.b, mat->color.a};
    for (auto& light : gameObject().GetComponentsInChildren<eng::Light>(true))
        if (light) light->color = color;
}

} // namespace game
