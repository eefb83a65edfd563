#include "garage/GraphicsSettings.h"

#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(GraphicsSettings)

void GraphicsSettings::Fields(eng::FieldVisitor& v) {
    v(FIELD(ambientText));
    v(FIELD(shaftText));
    v(FIELD(bloomText));
}

void GraphicsSettings::Operations(eng::OperationTable<GraphicsSettings>& ops) {
    ops.Add("Toggle", &GraphicsSettings::Toggle);
    ops.Add("Refresh", &GraphicsSettings::Refresh);
}

void GraphicsSettings::Start() {
    Refresh();
}

void GraphicsSettings::Toggle(std::string key) {
    // Only the three switches: scene data never names another stored value here.
    if (key != keys::AmbientSound && key != keys::Shaft && key != keys::amplifyColor) {
        eng::Log::Warning("GraphicsSettings: no switch \"" + key + "\"");
        return;
    }
    const bool on = eng::Prefs::GetInt(key, 0) == keys::Owned;
    eng::Prefs::SetInt(key, on ? 0 : keys::Owned);
    Refresh();
}

void GraphicsSettings::Refresh() {
    auto show = [](eng::Ref<eng::Text>& text, std::string_view key) {
        if (text) text->text = eng::Prefs::GetInt(key, 0) == keys::Owned ? "ON" : "OFF";
    };
    show(ambientText, keys::AmbientSound);
    show(shaftText, keys::Shaft);
    show(bloomText, keys::amplifyColor);
}

} // namespace game
