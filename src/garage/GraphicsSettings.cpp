/*
 * Keeps the settings dialog's switches, the stored values and the renderer in step. A press
 * changes the store first, then passes the changed option to the renderer if it is edge smoothing
 * or shadows, and finally rereads the store for the labels. The ambient sound, shaft and bloom
 * switches are only stored here.
 */
#include "garage/GraphicsSettings.h"

#include "platform/core/Log.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(GraphicsSettings)

namespace {

constexpr int kFxaa = 1; ///< "AntiAliasing" values: 0 off, 1 FXAA, 2 MSAA
constexpr int kMsaa = 2;

// The result is within 0 to 2 whatever the store holds, so callers can use it directly as an array
// index.
int StoredAntiAliasing() {
    const int v = eng::Prefs::GetInt(keys::AntiAliasing, kFxaa);
    if (v < 0 || v > kMsaa) {
        eng::Log::Warning("GraphicsSettings: stored AntiAliasing " + std::to_string(v) + " is not 0-2; FXAA");
        return kFxaa;
    }
    return v;
}

bool StoredShadows() {
    return eng::Prefs::GetInt(keys::Shadows, keys::Owned) == keys::Owned;
}

/// The renderer's options with one of them (the one just pressed) taken from the store.
void ApplyStored(bool antiAliasing, bool shadows) {
    // Starts from the renderer's current options, so pressing one switch leaves the other as it is
    // in use, even where the command line made it differ from the store.
    eng::GraphicsSettings g = eng::Renderer::graphics();
    const eng::GraphicsSettings stored = GraphicsSettings::Stored(g);
    if (antiAliasing) g.antiAliasing = stored.antiAliasing;
    if (shadows) g.shadows = stored.shadows;
    eng::Renderer::SetGraphics(g);
}

} // namespace

void GraphicsSettings::Fields(eng::FieldVisitor& v) {
    v(FIELD(ambientText));
    v(FIELD(shaftText));
    v(FIELD(bloomText));
    v(FIELD(antiAliasingText));
    v(FIELD(shadowsText));
}

void GraphicsSettings::Operations(eng::OperationTable<GraphicsSettings>& ops) {
    ops.Add("Toggle", &GraphicsSettings::Toggle);
    ops.Add("CycleAntiAliasing", &GraphicsSettings::CycleAntiAliasing);
    ops.Add("Refresh", &GraphicsSettings::Refresh);
}

void GraphicsSettings::Start() {
    Refresh();
}

eng::GraphicsSettings GraphicsSettings::Stored(eng::GraphicsSettings base) {
    // The order follows the stored numbers 0, 1 and 2; a new mode needs its place here, in kNames
    // and in kMsaa's upper bound.
    static constexpr eng::AntiAliasing kModes[] = {eng::AntiAliasing::None, eng::AntiAliasing::Fxaa,
                                                   eng::AntiAliasing::Msaa};
    base.antiAliasing = kModes[StoredAntiAliasing()];
    base.shadows = StoredShadows();
    return base;
}

void GraphicsSettings::Toggle(std::string key) {
    // Only these switches: scene data never names another stored value here.
    const bool shadows = key == keys::Shadows;
    if (key != keys::AmbientSound && key != keys::Shaft && key != keys::amplifyColor && !shadows) {
        eng::Log::Warning("GraphicsSettings: no switch \"" + key + "\"");
        return;
    }
    // The defaults differ: a missing "Shadows" reads as on, so its first press stores 0, while the
    // first press of another missing switch stores keys::Owned.
    const bool on = shadows ? StoredShadows() : eng::Prefs::GetInt(key, 0) == keys::Owned;
    eng::Prefs::SetInt(key, on ? 0 : keys::Owned);
    if (shadows) ApplyStored(false, true);
    Refresh();
}

void GraphicsSettings::CycleAntiAliasing() {
    // From MSAA, (2 + 1) % 3 gives 0, which is off. An invalid stored value counts as FXAA, so the
    // press moves it to MSAA.
    eng::Prefs::SetInt(keys::AntiAliasing, (StoredAntiAliasing() + 1) % (kMsaa + 1));
    ApplyStored(true, false);
    Refresh();
}

void GraphicsSettings::Refresh() {
    // Labels not set in the scene are skipped, so a dialog may show just some of the switches.
    auto show = [](eng::Ref<eng::Text>& text, std::string_view key) {
        if (text) text->text = eng::Prefs::GetInt(key, 0) == keys::Owned ? "ON" : "OFF";
    };
    show(ambientText, keys::AmbientSound);
    show(shaftText, keys::Shaft);
    show(bloomText, keys::amplifyColor);
    if (shadowsText) shadowsText->text = StoredShadows() ? "ON" : "OFF";
    static constexpr const char* kNames[] = {"OFF", "FXAA", "MSAA"};
    if (antiAliasingText) antiAliasingText->text = kNames[StoredAntiAliasing()];
}

} // namespace game
