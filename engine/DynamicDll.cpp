/*
 * Carries one library handle from opening, through symbol look-up, to release, with a virtual hook
 * at each end. The handle is stored before `AfterLoad` runs and cleared after `BeforeUnload`
 * returns, so both hooks can still call `Import`. A null `dllHandle_` marks the component as
 * unloaded. A failed open goes through the fatal flags, while a missing symbol is thrown to the
 * caller.
 */
#include "engine/DynamicDll.h"

namespace pyhost {

constexpr vcl::TPropInfo kDynamicDllProps[] = {
    vcl::Prop<&TDynamicDll::AutoLoad, &TDynamicDll::AutoLoad>("AutoLoad", vcl::tkEnumeration,
                                                              "Boolean")
        .WithDefault(1),
    vcl::Prop<&TDynamicDll::AutoUnload, &TDynamicDll::AutoUnload>("AutoUnload", vcl::tkEnumeration,
                                                                  "Boolean")
        .WithDefault(1),
    vcl::Prop<&TDynamicDll::DllName, &TDynamicDll::DllName>("DllName", vcl::tkLString, "string"),
    vcl::Prop<&TDynamicDll::APIVersion, &TDynamicDll::APIVersion>("APIVersion", vcl::tkInteger,
                                                                  "Integer"),
    vcl::Prop<&TDynamicDll::FatalAbort, &TDynamicDll::FatalAbort>("FatalAbort", vcl::tkEnumeration,
                                                                  "Boolean")
        .WithDefault(1),
    vcl::Prop<&TDynamicDll::FatalMsgDlg, &TDynamicDll::FatalMsgDlg>("FatalMsgDlg",
                                                                    vcl::tkEnumeration, "Boolean")
        .WithDefault(1),
    vcl::Prop<&TDynamicDll::OnAfterLoad, &TDynamicDll::OnAfterLoad>("OnAfterLoad", vcl::tkMethod,
                                                                    "TNotifyEvent"),
    vcl::Prop<&TDynamicDll::OnBeforeUnload, &TDynamicDll::OnBeforeUnload>(
        "OnBeforeUnload", vcl::tkMethod, "TNotifyEvent"),
};

VCL_DEFINE_CLASS(TDynamicDll, vcl::TComponent, "PythonEngine", kDynamicDllProps, true,
                 vcl::ComponentCreator<TDynamicDll>)

TDynamicDll::TDynamicDll(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TDynamicDll::~TDynamicDll() {
    // Virtual calls made from here stop at this class, so a descendant's `BeforeUnload` runs only
    // if its own destructor unloads first; this call then finds a null handle and does nothing.
    if (AutoUnload) UnloadQuietly();
}

void TDynamicDll::UnloadQuietly() noexcept {
    try {
        UnloadDll();
    } catch (...) {
        // A throwing `BeforeUnload` leaves `UnloadDll` before its `FreeLibrary`, so the handle is
        // still set and has to be released here.
        if (IsHandleValid()) vcl::FreeLibrary(dllHandle_);
        dllHandle_ = nullptr;
    }
}

void TDynamicDll::Loaded() {
    vcl::TComponent::Loaded();
    if (AutoLoad && !IsDesigning()) LoadDll();
}

void TDynamicDll::LoadDll() {
    OpenDll(DllName);
}

void TDynamicDll::OpenDll(const std::string& name) {
    dllHandle_ = vcl::LoadLibrary(name, resident_);
    if (IsHandleValid()) {
        AfterLoad();
        return;
    }
    // Read at once, before another system call can replace the loader's code.
    const int code = vcl::GetLastError();
    ReportFatal(vcl::Format("Error %d: Could not open Dll \"%s\"", {code, name}));
}

void* TDynamicDll::Import(const std::string& name) {
    void* address = vcl::GetProcAddress(dllHandle_, name);
    if (address) return address;
    EDLLImportError error(
        vcl::Format("Error %d: could not map symbol \"%s\"", {vcl::GetLastError(), name}));
    error.SymbolName = name;
    error.LastErrorCode = vcl::GetLastError();
    throw error;
}

void TDynamicDll::UnloadDll() {
    if (!IsHandleValid()) return;
    // An exception here leaves the library loaded and the handle set, so unloading can be tried
    // again.
    BeforeUnload();
    vcl::FreeLibrary(dllHandle_);
    dllHandle_ = nullptr;
}

void TDynamicDll::AfterLoad() {
    if (OnAfterLoad) OnAfterLoad(this);
}

void TDynamicDll::BeforeUnload() {
    if (OnBeforeUnload) OnBeforeUnload(this);
}

std::string TDynamicDll::GetQuitMessage() const {
    return vcl::Format("Dll %s could not be loaded. We must quit.", {DllName});
}

void TDynamicDll::Quit() {
    if (IsDesigning()) return;
    vcl::MessageBox(GetQuitMessage(), "Error", kFatalBoxStyle);
    vcl::ExitProcess(1);
}

void TDynamicDll::ReportFatal(const std::string& message) {
    if (FatalMsgDlg) vcl::MessageBox(message, "Error", kFatalBoxStyle);
    // With both flags set two boxes appear, since `Quit` shows its own even when `FatalMsgDlg` is
    // off. With `FatalAbort` off, or in design mode, control returns to the caller, so after
    // `OpenDll` test `IsHandleValid`.
    if (FatalAbort) Quit();
}

} // namespace pyhost
