/*
 * Forwards static preference calls to a single process-wide store, looked up on each call. The
 * store is either installed directly or left pending as a function that the first read or write
 * runs to obtain it. With neither, reads and writes share one in-memory store, and the first such
 * write logs a warning.
 */
#include "platform/store/Prefs.h"

#include "platform/core/Log.h"
#include "platform/store/PreferenceStore.h"

namespace eng {
namespace {
PreferenceStore* g_store = nullptr;
std::function<PreferenceStore*()> g_opening; // a store still opening
bool g_warned = false;

void FinishOpening() {
    if (!g_opening) return;
    // The function is taken out and the global cleared before it runs, so a preference call made
    // inside it finds nothing pending and cannot start it again.
    auto wait = std::move(g_opening);
    g_opening = nullptr;
    g_store = wait();
}

PreferenceStore& Fallback() {
    static PreferenceStore memory{std::string()};
    return memory;
}

PreferenceStore& ForWrite() {
    FinishOpening();
    if (g_store) return *g_store;
    if (!g_warned) {
        g_warned = true;
        Log::Warning("No preference store installed: preferences are kept in memory only");
    }
    return Fallback();
}
} // namespace

PreferenceStore& Prefs::Current() {
    FinishOpening();
    return g_store ? *g_store : Fallback();
}
void Prefs::Use(PreferenceStore* store) {
    // A pending opener must be dropped, or the next access would run it and replace the store
    // given here.
    g_opening = nullptr;
    g_store = store;
}
void Prefs::UseWhenOpen(std::function<PreferenceStore*()> wait) {
    g_store = nullptr;
    g_opening = std::move(wait);
}
bool Prefs::HasStore() {
    // True while a store is still pending, without waiting for it to open.
    return g_store != nullptr || g_opening != nullptr;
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
