/*
 * Keeps the control's text in a string list that it owns and publishes as `Lines`, while `Perform`
 * turns one message into a call of the virtual `ScrollCaret`.
 */
#include "vcl/RichEdit.h"

namespace vcl {

namespace {

constexpr TPropInfo kRichEditProps[] = {
    Prop<&TRichEdit::Lines, &TRichEdit::SetLines>("Lines", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass()),
};

} // namespace

VCL_DEFINE_CLASS(TRichEdit, TComponent, "ComCtrls", kRichEditProps, true,
                 ComponentCreator<TRichEdit>)

TRichEdit::TRichEdit(TComponent* owner)
    : TComponent(owner), lines_(std::make_unique<TStringList>()) {}

TRichEdit::~TRichEdit() = default;

TStrings* TRichEdit::Lines() const noexcept {
    return lines_.get();
}

void TRichEdit::SetLines(TStrings* value) {
    // Copies into the existing list, so pointers handed out by `Lines()` stay valid.
    lines_->Assign(value);
}

std::intptr_t TRichEdit::Perform(unsigned Msg, std::uintptr_t, std::intptr_t) {
    if (Msg == EM_SCROLLCARET) ScrollCaret();
    return 0;
}

void TRichEdit::ScrollCaret() {
    ++scrollRequests_;
}

} // namespace vcl
