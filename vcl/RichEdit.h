#pragma once
// A headless rich-edit control model (unit "ComCtrls"): its text lines and
// the requests a display backend would act on.

#include "vcl/Classes.h"

#include <cstdint>
#include <memory>

namespace vcl {

/// Asks an edit control to scroll its caret into view.
inline constexpr unsigned EM_SCROLLCARET = 183;

/// A multi-line rich-edit control: `Lines` holds its text, one entry per
/// line. Without a display it records the requests made of it, so hosts
/// and tests can see them; a rendering backend would override `ScrollCaret`.
class TRichEdit : public TComponent {
    VCL_DECLARE_CLASS(TRichEdit)
public:
    /// An empty control.
    explicit TRichEdit(TComponent* owner);
    /// Frees the lines.
    ~TRichEdit() override;

    /// The control's lines (owned by the control).
    TStrings* Lines() const noexcept;
    /// Replaces the lines with a copy of `value`'s.
    void SetLines(TStrings* value);

    /// Handles a control message; `EM_SCROLLCARET` scrolls the caret into
    /// view, others answer 0.
    virtual std::intptr_t Perform(unsigned Msg, std::uintptr_t WParam = 0,
                                  std::intptr_t LParam = 0);
    /// Scrolls the caret (kept at the end of the text) into view; the model
    /// counts the requests.
    virtual void ScrollCaret();
    /// Number of scroll-caret requests so far.
    int ScrollCaretRequests() const noexcept { return scrollRequests_; }

private:
    std::unique_ptr<TStringList> lines_;
    int scrollRequests_ = 0;
};

} // namespace vcl
