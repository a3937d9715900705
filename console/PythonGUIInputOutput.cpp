#include "console/PythonGUIInputOutput.h"

namespace pyhost {

namespace {

using GUI = TPythonGUIInputOutput;

constexpr vcl::TPropInfo kGUIInputOutputProps[] = {
    vcl::Prop<&GUI::Output, &GUI::SetOutput>("Output", vcl::tkClass, "TRichEdit")
        .WithClass(vcl::TRichEdit::StaticClass()),
};

} // namespace

VCL_DEFINE_CLASS(TPythonGUIInputOutput, TPythonInputOutput, "PythonGUIInputOutput", kGUIInputOutputProps, true,
                 vcl::ComponentCreator<TPythonGUIInputOutput>)

TPythonGUIInputOutput::TPythonGUIInputOutput(vcl::TComponent* owner) : TPythonInputOutput(owner), window_(*this) {}

TPythonGUIInputOutput::~TPythonGUIInputOutput() {
    // No message may reach the component once its destruction has begun.
    window_.Release();
}

void TPythonGUIInputOutput::SetOutput(vcl::TRichEdit* value) {
    if (value == output_)
        return;
    // Told when a control of another owner goes away, so Output never dangles.
    if (output_)
        output_->RemoveFreeNotification(this);
    output_ = value;
    if (output_)
        output_->FreeNotification(this);
}

void TPythonGUIInputOutput::Notification(vcl::TComponent* c, vcl::TOperation op) {
    TPythonInputOutput::Notification(c, op);
    if (op == vcl::opRemove && c == output_)
        output_ = nullptr;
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
    if (vcl::InputQuery("Query for Python", "Enter text", value))
        Data = std::move(value);
}

void TPythonGUIInputOutput::AddPendingWrite() { vcl::Application().PostMessage(&window_, WM_WRITEOUTPUT, 0, 0); }

void TPythonGUIInputOutput::WriteOutput() {
    // The line leaves the queue under the lock; the control is touched
    // outside it, so writers on other threads never wait for the display.
    std::string line;
    if (TakePendingWrite(line))
        SendData(line);
}

void TPythonGUIInputOutput::DisplayString(const std::string& line) {
    if (!output_)
        return;
    vcl::TStrings* lines = output_->Lines();
    // A limit of 0 or less still keeps the newest line.
    if (lines->Count() > 0 && lines->Count() >= MaxLines())
        lines->Delete(0);
    lines->Add(line);
    output_->Perform(vcl::EM_SCROLLCARET, 0, 0);
}

void TPythonGUIInputOutput::Register() { vcl::RegisterComponents("Python", {StaticClass()}); }

void TPythonGUIInputOutput::TMessageWindow::WndProc(vcl::TMessage& msg) {
    if (msg.Msg == WM_WRITEOUTPUT)
        owner_.WriteOutput();
    else
        msg.Result = 0;
}

} // namespace pyhost
