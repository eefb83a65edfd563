/*
 * Edits one line of UTF-8 text from SDL events while the field has focus. The caret is a byte
 * offset, which the editing methods first snap to the start of a character. OnSelect and
 * OnDeselect switch focus together with SDL text input, while Select and Deselect go through the
 * EventSystem's selection. Each edit ends in Changed, which updates the visible Text before
 * calling handlers; Update repeats that copy every frame and toggles the placeholder.
 */
#include "platform/ui/InputField.h"

#include <cmath>

#include <SDL.h>

#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Window.h"

namespace eng {

REGISTER_COMPONENT(InputField)

namespace {
// Counts the bytes that start a character, so C3 A9 counts as one.
size_t CountChars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// False at the end of the string, which is what stops the forward loops in Delete and MoveCaret.
bool IsContinuation(const std::string& s, size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}
} // namespace

void InputField::Fields(FieldVisitor& v) {
    v(FIELD(text));
    v(FIELD(characterLimit));
    v(FIELD(interactable));
    v(FIELD(readOnly));
    v(FIELD(textComponent));
    v(FIELD(placeholder));
    v(FIELD(caretColor));
    Graphic::Fields(v);
}

void InputField::Update() {
    // The text may have become shorter since the last edit; this only clamps, and the editing
    // methods restore the character boundary.
    if (m_caret > text.size()) m_caret = text.size();
    if (auto* t = textComponent.get()) t->text = text;
    if (auto* p = placeholder.get()) {
        const bool show = text.empty() && !m_focused;
        if (p->gameObject().activeSelf() != show) p->gameObject().SetActive(show);
    }
}

void InputField::OnDisable() {
    if (m_focused) Deselect();
}

// Steps back to a character start: offset 1 inside a two-byte character becomes 0.
void InputField::SetCaretPosition(size_t bytes) {
    m_caret = std::min(bytes, text.size());
    while (m_caret > 0 && IsContinuation(text, m_caret))
        --m_caret;
}

void InputField::Select() {
    EventSystem::SetSelected(&gameObject());
}

// Clears the shared selection only if it is this field, so another field's selection survives;
// otherwise it just ends the focus here.
void InputField::Deselect() {
    if (EventSystem::selected().get() == &gameObject())
        EventSystem::SetSelected(nullptr);
    else
        OnDeselect();
}

void InputField::OnSelect() {
    // A field that is not interactable can be selected but never gets focus, so it ignores keys.
    if (!interactable) return;
    m_focused = true;
    m_caret = text.size();
    if (auto* w = Window::Current(); w && w->ok()) SDL_StartTextInput();
}

void InputField::OnDeselect() {
    // Without this check a second call would stop text input that another field may have started.
    if (!m_focused) return;
    m_focused = false;
    if (auto* w = Window::Current(); w && w->ok()) SDL_StopTextInput();
}

// The limit counts characters, not bytes, and zero or less means no limit. Input that goes beyond
// it is cut: with limit 5 and "abc" present, "defg" adds only "de".
void InputField::InsertText(const std::string& utf8) {
    if (readOnly || !interactable) return;
    std::string add;
    size_t have = CountChars(text);
    for (size_t i = 0; i < utf8.size();) {
        size_t start = i;
        char32_t cp = NextCodepoint(utf8, i);
        if (cp < 32 || cp == 127) continue; // no control characters in one line
        if (characterLimit > 0 && have >= static_cast<size_t>(characterLimit)) break;
        add.append(utf8, start, i - start);
        ++have;
    }
    // Nothing accepted means no change, so the handlers stay quiet.
    if (add.empty()) return;
    SetCaretPosition(m_caret);
    text.insert(m_caret, add);
    m_caret += add.size();
    Changed();
}

// Removes the whole character before the caret: in "a" plus C3 A9 with the caret at 3, start moves
// from 2 to 1 and two bytes go.
void InputField::Backspace() {
    if (readOnly || !interactable) return;
    SetCaretPosition(m_caret);
    if (m_caret == 0) return;
    size_t start = m_caret - 1;
    while (start > 0 && IsContinuation(text, start))
        --start;
    text.erase(start, m_caret - start);
    m_caret = start;
    Changed();
}

void InputField::Delete() {
    if (readOnly || !interactable) return;
    SetCaretPosition(m_caret);
    if (m_caret >= text.size()) return;
    size_t end = m_caret + 1;
    while (IsContinuation(text, end))
        ++end;
    text.erase(m_caret, end - m_caret);
    Changed();
}

// Moves by whole characters, negative to the left, and stops at either end of the text.
void InputField::MoveCaret(int characters) {
    SetCaretPosition(m_caret);
    for (; characters < 0 && m_caret > 0; ++characters) {
        --m_caret;
        while (m_caret > 0 && IsContinuation(text, m_caret))
            --m_caret;
    }
    for (; characters > 0 && m_caret < text.size(); --characters) {
        ++m_caret;
        while (IsContinuation(text, m_caret))
            ++m_caret;
    }
}

// Handlers run while the field is still focused. Losing focus by other means goes through
// OnDeselect, which does not fire onEndEdit.
void InputField::Submit() {
    Fire(m_onEndEdit, "onEndEdit");
    Deselect();
}

// Characters arrive as SDL_TEXTINPUT, already composed for the keyboard layout; key presses serve
// only editing and navigation.
void InputField::HandleSdlEvent(const SDL_Event& e) {
    if (!m_focused) return;
    if (e.type == SDL_TEXTINPUT) {
        InsertText(e.text.text);
    } else if (e.type == SDL_KEYDOWN) {
        switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE:
            Backspace();
            break;
        case SDLK_DELETE:
            Delete();
            break;
        case SDLK_LEFT:
            MoveCaret(-1);
            break;
        case SDLK_RIGHT:
            MoveCaret(1);
            break;
        case SDLK_HOME:
            m_caret = 0;
            break;
        case SDLK_END:
            m_caret = text.size();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            Submit();
            break;
        default:
            break;
        }
    }
}

void InputField::Changed() {
    if (auto* t = textComponent.get()) t->text = text;
    Fire(m_onValueChanged, "onValueChanged");
}

void InputField::Fire(const std::vector<StringHandler>& list, const char* what) {
    // Works on copies so that a handler may change the list or the text; every handler in this
    // round gets the same value.
    const auto copy = list;
    const std::string value = text;
    for (const auto& fn : copy)
        Guarded("InputField", what, [&] { fn(value); });
}

void InputField::Draw(UiPainter& painter) {
    // The field itself draws only the caret; its background is an Image, its text a Text.
    Text* t = textComponent.get();
    if (!m_focused || !t || !t->isActiveAndEnabled()) return;
    if (std::fmod(Time::realtimeSinceStartup(), 1.0f) >= 0.5f) return; // blink: on half of each second
    auto f = t->activeFont();
    auto* rt = t->rectTransform();
    if (!f || !rt) return;
    const Rect r = rt->layoutRect();
    const float size = static_cast<float>(t->fontSize);
    const float before =
        f->MeasureWidth(std::string_view(text).substr(0, std::min(m_caret, text.size())), size);
    const float all = f->MeasureWidth(text, size);
    const int col = static_cast<int>(t->alignment) % 3;
    // The column is the alignment modulo 3. When centred, text 60 wide around x = 100 starts at
    // 70, and a caret after the first 30 sits at 100.
    const float x0 = col == 0 ? r.xMin() : col == 1 ? r.center().x - all * 0.5f : r.xMax() - all;
    const float h = f->LineHeight(size);
    // The width is 8% of the font size but at least 1.5: size 14 gives 1.5, size 50 gives 4.
    const Rect caret{x0 + before, r.center().y - h * 0.5f, std::max(1.5f, size * 0.08f), h};
    painter.SetTexture(nullptr);
    painter.Quad(*rt, caret, {}, caretColor);
}

} // namespace eng
