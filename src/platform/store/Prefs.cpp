#include "platform/store/Prefs.h"

#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

namespace eng {
namespace {
PreferenceStore* g_store = nullptr;
bool g_warned = false;

PreferenceStore& Fallback() {
    static PreferenceStore memory{std::string()};
    return memory;
}

PreferenceStore& ForWrite() {
    if (g_store) return *g_store;
    if (!g_warned) {
        g_warned = true;
        Log::Warning("No preference store installed: preferences are kept in memory only");
    }
    return Fallback();
}
} // namespace

PreferenceStore& Prefs::Current() {
    return g_store ? *g_store : Fallback();
}
void Prefs::Use(PreferenceStore* store) {
    g_store = store;
}
bool Prefs::HasStore() {
    return g_store != nullptr;
}

int Prefs::GetInt(std::string_view key, int def) {
    return Current().GetInt(key, def);
}
float Prefs::GetFloat(std::string_view key, float def) {
    return Current().GetFloat(key, def);
}
std::string Prefs::GetString(std::string_view key, std::string_view def) {
    return Current().GetString(key, def);
}

bool Prefs::SetInt(std::string_view key, int value) {
    return ForWrite().SetInt(key, value);
}
bool Prefs::SetFloat(std::string_view key, float value) {
    return ForWrite().SetFloat(key, value);
}
bool Prefs::SetString(std::string_view key, std::string_view value) {
    return ForWrite().SetString(key, value);
}
void Prefs::Atomic(const std::function<void()>& fn) {
    ForWrite().Atomic(fn);
}

} // namespace eng
