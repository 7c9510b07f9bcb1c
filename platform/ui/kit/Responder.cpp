/*
 * Tracks the first responder as a weak pointer in one process-wide slot, so a destroyed view
 * simply stops being current. take asks the current holder to resign before switching, and
 * endEditing resigns focus held anywhere inside a subtree.
 */
#include "platform/ui/kit/Responder.h"

#include "platform/ui/View.h"

namespace platform {

namespace {
std::weak_ptr<View>& slot() {
    static std::weak_ptr<View> current;
    return current;
}
}  // namespace

std::shared_ptr<View> Responder::current() { return slot().lock(); }

KeyInput* Responder::currentInput() {
    auto v = current();
    return v ? dynamic_cast<KeyInput*>(v.get()) : nullptr;
}

bool Responder::take(View& view) {
    auto old = current();
    // Taking focus again succeeds without asking anyone to resign.
    if (old.get() == &view) return true;
    if (old) {
        // A holder that is not a KeyInput cannot refuse and is replaced.
        if (auto* input = dynamic_cast<KeyInput*>(old.get()); input && !input->resignFirstResponder()) return false;
    }
    slot() = view.weakSelf();
    return true;
}

void Responder::release(const View& view) {
    if (current().get() == &view) slot().reset();
}

bool endEditing(View& view, bool force) {
    auto cur = Responder::current();
    // Focus held elsewhere, or by nobody, already satisfies the request.
    if (!cur || !(cur.get() == &view || cur->isDescendantOf(&view))) return true;
    auto* input = dynamic_cast<KeyInput*>(cur.get());
    bool resigned = input ? input->resignFirstResponder() : true;
    // With force, a refusing responder is dropped from the slot anyway; without it the refusal is
    // returned.
    if (!resigned && force) {
        Responder::release(*cur);
        return true;
    }
    return resigned;
}

}  // namespace platform
