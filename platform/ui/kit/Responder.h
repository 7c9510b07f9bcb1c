#pragma once
// Keyboard focus: the one view (the first responder) that receives typed text and editing
// keys, and endEditing() to take focus away from a part of the tree. Views that accept
// typing implement KeyInput and become first responder themselves (TextField does on a tap).
// Main thread only.
#include <memory>
#include <string_view>

namespace platform {

class View;

enum class EditingKey {
    backspace,
    deleteForward,
    left,
    right,
    home,
    end,
    enter,
    tab,
    escape,
    selectAll,
    copy,
    cut,
    paste
};

class KeyInput {
public:
    virtual ~KeyInput() = default;
    virtual void insertText(std::string_view text) = 0;
    virtual void deleteBackward() = 0;
    // True when the key was used.
    virtual bool pressKey(EditingKey key) = 0;
    // Gives up focus; false when the view refuses (its delegate said no).
    virtual bool resignFirstResponder() = 0;
};

class Responder {
public:
    // The current first responder, if it still exists.
    static std::shared_ptr<View> current();
    static KeyInput* currentInput();
    // Called by a KeyInput view when it takes or gives up focus (the previous holder is
    // asked to resign first; false when it refuses).
    static bool take(View& view);
    static void release(const View& view);
};

// Makes the first responder resign when it is `view` or inside it; true when nothing inside
// holds focus afterwards. With `force` a refusing responder loses focus anyway.
bool endEditing(View& view, bool force = true);

}  // namespace platform
