#include "console/PythonGUIInputOutput.h"

namespace pyhost {

namespace {

using GUI = TPythonGUIInputOutput;

constexpr vcl::TPropInfo kGUIInputOutputProps[] = {
    vcl::Prop<&GUI::Output, &GUI::SetOutput>("Output", vcl::tkClass, "TRichEdit")
        .WithClass(vcl::TRichEdit::StaticClass()),
};

/// How many lines of output a line of the control stands for: the count of
/// a notice of dropped lines, 1 for any other line.
std::size_t LinesStoodFor(const std::string& line) {
    std::size_t count = 0;
    std::size_t i = 1;
    if (line.size() < 3 || line.front() != '[') return 1;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' &&
           count < (std::size_t(-1) / 10 - 9))
        count = count * 10 + static_cast<std::size_t>(line[i++] - '0');
    return count > 0 && line == TPythonGUIInputOutput::DroppedNotice(count, false) ? count : 1;
}

} // namespace

VCL_DEFINE_CLASS(TPythonGUIInputOutput, TPythonInputOutput, "PythonGUIInputOutput",
                 kGUIInputOutputProps, true, vcl::ComponentCreator<TPythonGUIInputOutput>)

TPythonGUIInputOutput::TPythonGUIInputOutput(vcl::TComponent* owner)
    : TPythonInputOutput(owner), window_(*this) {}

TPythonGUIInputOutput::~TPythonGUIInputOutput() {
    // No message may reach the component once its destruction has begun.
    window_.Release();
}

void TPythonGUIInputOutput::SetOutput(vcl::TRichEdit* value) {
    if (value == output_) return;
    // Told when a control of another owner goes away, so Output never dangles.
    if (output_) output_->RemoveFreeNotification(this);
    output_ = value;
    if (output_) output_->FreeNotification(this);
}

void TPythonGUIInputOutput::Notification(vcl::TComponent* c, vcl::TOperation op) {
    TPythonInputOutput::Notification(c, op);
    if (op == vcl::opRemove && c == output_) output_ = nullptr;
}

void TPythonGUIInputOutput::SendData(const std::string& Data) {
    if (OnSendData())
        TPythonInputOutput::SendData(Data);
    else
        DisplayString(Data);
}

void TPythonGUIInputOutput::ReceiveData(std::string& Data) {
    if (OnReceiveData()) {
        TPythonInputOutput::ReceiveData(Data);
        return;
    }
    std::string value = Data;
    if (vcl::InputQuery("Query for Python", "Enter text", value)) Data = std::move(value);
}

void TPythonGUIInputOutput::AddPendingWrite() {
    vcl::Application().PostMessage(&window_, WM_WRITEOUTPUT, 0, 0);
}

void TPythonGUIInputOutput::WriteOutput() {
    // The line leaves the queue under the lock; the control is touched
    // outside it, so writers on other threads never wait for the display.
    // The queue drops only from its front, so lines it dropped came after
    // everything shown so far and before the line taken now.
    std::string line;
    Lock();
    const std::size_t dropped = TakeDroppedCount();
    const bool taken = TakePendingWrite(line);
    Unlock();
    if (dropped > 0) SendData(DroppedNotice(dropped, false));
    if (taken) SendData(line);
}

std::string TPythonGUIInputOutput::DroppedNotice(std::size_t count, bool earlier) {
    return "[" + std::to_string(count) + (earlier ? " earlier" : "") +
           (count == 1 ? " line" : " lines") + " dropped]";
}

void TPythonGUIInputOutput::DisplayString(const std::string& line) {
    if (!output_) return;
    vcl::TStrings* lines = output_->Lines();
    // The notice is known by its text: a host that cleared or rewrote the
    // control starts the count again.
    if (trimmed_ > 0 && (lines->Count() == 0 || lines->Strings(0) != DroppedNotice(trimmed_, true)))
        trimmed_ = 0;
    const int first = trimmed_ > 0 ? 1 : 0;
    // A limit of 0 or less still keeps the newest line.
    if (lines->Count() > first && lines->Count() - first >= MaxLines()) {
        trimmed_ += LinesStoodFor(lines->Strings(first));
        lines->Delete(first);
        if (first == 1)
            lines->SetStrings(0, DroppedNotice(trimmed_, true));
        else
            lines->Insert(0, DroppedNotice(trimmed_, true));
    }
    lines->Add(line);
    output_->Perform(vcl::EM_SCROLLCARET, 0, 0);
}

void TPythonGUIInputOutput::Register() {
    vcl::RegisterComponents("Python", {StaticClass()});
}

void TPythonGUIInputOutput::TMessageWindow::WndProc(vcl::TMessage& msg) {
    if (msg.Msg == WM_WRITEOUTPUT)
        owner_.WriteOutput();
    else
        msg.Result = 0;
}

} // namespace pyhost
