#pragma once
// Calls into the operating system that game code makes: open a web address, share a text, quit.
//
// A desktop opens addresses in the user's browser (SDL_OpenURL); only http and https addresses are
// opened, anything else is refused with a log line. Sharing puts the text on the clipboard (the
// caller shows a notice); the phone build hands it to the system share sheet instead (an
// ACTION_SEND intent of type text/plain with the subject and the text). Headless runs open and
// share nothing: they log what they would do. Every call logs one line, so scripts and tests can
// check it.
#include <string>
#include <string_view>

namespace eng {

class Os {
  public:
    /// True when `url` is an http or https address with a host (the only ones OpenURL opens).
    static bool IsWebAddress(std::string_view url);
    /// Opens `url` in the browser; false (logged) when it is refused or could not be opened.
    /// Logs "Open URL: <url>" when it is opened (or would be, headless).
    static bool OpenURL(const std::string& url);
    /// Shares `text` under `subject`: on a desktop the text goes to the clipboard. False when there
    /// is no clipboard (headless: logged only). Logs "Share: <subject>: <text>".
    static bool Share(const std::string& subject, const std::string& text);
    /// Ends the run after this frame with exit code 0; the store is closed (flushed) on the way out.
    static void Quit();
};

} // namespace eng
