/*
 * Checks web addresses and passes browser, clipboard and exit requests on to SDL or the current
 * Runtime, logging each request. A missing window marks a headless run, where OpenURL still
 * reports success but Share reports failure.
 */
#include "platform/os/Os.h"

#include <SDL.h>

#include <cctype>

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/Window.h"

namespace eng {

namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool Os::IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else
        return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == ':' || rest[0] == '?' || rest[0] == '#') return false;
    for (char c : url) // no spaces or control characters: nothing the shell or browser could split
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

bool Os::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Open URL refused (not an http or https address): \"" + url + "\"");
        return false;
    }
    Log::Info("Open URL: " + url);
    // Tested after the address check, so a headless run still refuses what a desktop would refuse.
    if (!Window::Current()) return true; // headless: logged only
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning(std::string("Open URL failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool Os::Share(const std::string& subject, const std::string& text) {
    Log::Info("Share: " + subject + ": " + text);
    if (!Window::Current()) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        Log::Warning(std::string("Share: the clipboard refused the text: ") + SDL_GetError());
        return false;
    }
    return true;
}

void Os::Quit() {
    Log::Info("Quit requested");
    // Without a current Runtime the request is only logged.
    if (auto* rt = Runtime::Current()) rt->Quit(0);
}

} // namespace eng
