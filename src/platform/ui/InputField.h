#pragma once
// InputField: one line of editable text. A press on it selects it (EventSystem::selected) and, in a
// window run, starts SDL text input; typed text, Backspace, Delete, Left, Right, Home and End edit it
// at the caret; Return or a press elsewhere ends the edit. The text shows in `textComponent`, the
// placeholder while the text is empty. The caret is a thin bar that blinks twice a second.
//
// Headless runs (tests, scripts) edit through the same operations: Select, InsertText, Backspace...
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

union SDL_Event;

namespace eng {

class InputField : public Graphic, public PointerHandler {
    COMPONENT(InputField)
  public:
    using StringHandler = std::function<void(const std::string&)>;

    void Fields(FieldVisitor& v) override;
    void Update() override;
    void OnDisable() override;
    void Draw(UiPainter& painter) override;

    // Authored.
    /// The text (UTF-8).
    std::string text;
    /// Longest text in characters (0: no limit).
    int characterLimit = 0;
    bool interactable = true;
    bool readOnly = false;
    Ref<Text> textComponent;
    /// Shown while `text` is empty.
    Ref<Graphic> placeholder;
    Color caretColor{0.196f, 0.196f, 0.196f, 1.0f};

    void SetCaretPosition(size_t bytes);

    void Select();
    void Deselect();
    /// Inserts at the caret (up to characterLimit); calls onValueChanged when the text changed.
    void InsertText(const std::string& utf8);
    void Backspace();
    void Delete();
    void MoveCaret(int characters);
    /// Ends the edit (Return): onEndEdit, then deselects.
    void Submit();
    /// Keyboard and text events while focused (the UI subsystem forwards window events).
    void HandleSdlEvent(const SDL_Event& e);

    void AddOnValueChanged(StringHandler fn) { m_onValueChanged.push_back(std::move(fn)); }
    void AddOnEndEdit(StringHandler fn) { m_onEndEdit.push_back(std::move(fn)); }
    void RemoveAllListeners() {
        m_onValueChanged.clear();
        m_onEndEdit.clear();
    }

    uint32_t pointerEvents() const override { return kPointerDown | kPointerClick | kPointerSelect; }
    void OnSelect() override;
    void OnDeselect() override;

  private:
    void Changed();
    void Fire(const std::vector<StringHandler>& list, const char* what);
    bool m_focused = false;
    size_t m_caret = 0;
    std::vector<StringHandler> m_onValueChanged;
    std::vector<StringHandler> m_onEndEdit;
};

} // namespace eng
