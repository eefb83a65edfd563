/*
 * After each late update, asks the current preference store for a save error and draws the message
 * it took until a countdown in unscaled time runs out.
 */
#include "platform/ui/SaveNotice.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Gui.h"

namespace eng {

namespace {
[[maybe_unused]] const bool kRegistered =
    RegisterSubsystem(SubsystemOrder::SaveNotice, [](Runtime&) { return std::make_unique<SaveNotice>(); });
} // namespace

void SaveNotice::AfterLateUpdate() {
    PreferenceStore& store = Prefs::Current();
    if (!store.saveError().empty() && !store.saveNoticeShown()) {
        // Marked at once, so this branch fails next time; otherwise m_left would restart each
        // frame and never run out.
        store.MarkSaveNoticeShown();
        m_text = kPrefix + store.saveError();
        m_left = kSeconds;
        Log::Warning("Shown to the player: " + m_text);
    }
    if (m_left <= 0) return;
    m_left -= Time::unscaledDeltaTime();
    // Gui::style is shared, so it is put back below; later labels would otherwise inherit these
    // settings.
    const Gui::Style saved = Gui::style;
    Gui::style.fontSize = 24;
    Gui::style.color = Color(1.0f, 0.85f, 0.3f, 1.0f);
    Gui::style.alignment = TextAnchor::UpperCenter;
    Gui::style.shadow = true;
    Gui::Label({0, 16, static_cast<float>(Screen::width()), 40}, m_text);
    Gui::style = saved;
}

} // namespace eng
