#pragma once
// The input/output component for a window: printed lines are appended to a
// rich-edit control, reads are asked of the user in the input dialog.

#include "engine/PythonInputOutput.h"
#include "vcl/Application.h"
#include "vcl/RichEdit.h"

namespace pyhost {

/// Shows what scripts print in a rich edit (`Output`), keeping its newest
/// `MaxLines` lines, and asks the user for what scripts read.
///
/// With `DelayWrites` set, lines written on any thread are queued and one
/// message per line is posted to the application's queue; the main thread's
/// message loop then moves them, in order, into the control, so only the
/// main thread ever touches it.
///
/// Lost lines are never lost silently: lines the queue dropped for its
/// `MaxLines` limit are delivered as one notice line, "[N lines dropped]",
/// where they would have been; lines the control lets go at its top are
/// counted in a first line "[N earlier lines dropped]" above the newest
/// `MaxLines` lines.
class TPythonGUIInputOutput : public TPythonInputOutput {
    VCL_DECLARE_CLASS(TPythonGUIInputOutput)
public:
    /// The message that asks for one queued line to be shown (the first
    /// user message).
    static constexpr unsigned WM_WRITEOUTPUT = vcl::WM_USER + 1;

    /// No `Output`; the defaults of `TPythonInputOutput`.
    explicit TPythonGUIInputOutput(vcl::TComponent* owner);
    /// Drops undelivered messages and lines.
    ~TPythonGUIInputOutput() override;

    /// The control that receives the lines; null drops them.
    vcl::TRichEdit* Output() const noexcept { return output_; }
    /// Sets `Output`, asking to be told when the control goes away.
    void SetOutput(vcl::TRichEdit* value);

    /// `OnSendData` when assigned, otherwise `DisplayString`.
    void SendData(const std::string& Data) override;
    /// `OnReceiveData` when assigned, otherwise the input dialog ("Query for
    /// Python", "Enter text") showing `Data`; a confirmed edit replaces
    /// `Data`, a cancel keeps it.
    void ReceiveData(std::string& Data) override;
    /// Posts one `WM_WRITEOUTPUT` message for the line just queued.
    void AddPendingWrite() override;

    /// Moves the oldest queued line (if any) to `SendData`, outside the lock;
    /// when the queue dropped lines before it, their notice goes first.
    void WriteOutput();
    /// Appends `line` to `Output` and asks it to scroll the caret into view.
    /// When the control already holds `MaxLines` lines (besides the notice
    /// of earlier lines), the oldest goes and the notice counts it.
    void DisplayString(const std::string& line);
    /// The notice for `count` lost lines: "[1 line dropped]",
    /// "[5 earlier lines dropped]".
    static std::string DroppedNotice(std::size_t count, bool earlier);

    /// Registers the component on the palette page "Python".
    static void Register();

protected:
    /// Forgets `Output` when that control goes away.
    void Notification(vcl::TComponent* c, vcl::TOperation op) override;

private:
    /// Stands in for the hidden message window: receives the posted
    /// messages on the main thread.
    class TMessageWindow : public vcl::TMessageTarget {
    public:
        explicit TMessageWindow(TPythonGUIInputOutput& owner) : owner_(owner) {}
        ~TMessageWindow() override { ReleaseMessages(); }
        /// Stops delivery and waits for one in progress on another thread.
        void Release() { ReleaseMessages(); }

    protected:
        void WndProc(vcl::TMessage& msg) override;

    private:
        TPythonGUIInputOutput& owner_;
    };

    vcl::TRichEdit* output_ = nullptr;
    std::size_t trimmed_ = 0; // lines the control let go, counted in its first line
    TMessageWindow window_;
};

} // namespace pyhost
