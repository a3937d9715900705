#pragma once
// Loading one shared library at run time by file name, resolving its
// symbols by name, and the fatal-failure policy (message box, process exit)
// that a host application wants when its interpreter cannot be had.

#include "vcl/Component.h"
#include "vcl/OS.h"
#include "vcl/SysUtils.h"

#include <string>

namespace pyhost {

/// Raised by `TDynamicDll::Import` when a symbol is missing.
class EDLLImportError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
    /// "EDLLImportError".
    const char* ClassName() const noexcept override { return "EDLLImportError"; }

    std::string SymbolName; ///< the name that was looked up
    int LastErrorCode = 0;  ///< the loader's error code for the failed look-up
};

/// Library load failures (also: an interpreter library pyhost refuses to run).
class EDLLLoadError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
    /// "EDLLLoadError".
    const char* ClassName() const noexcept override { return "EDLLLoadError"; }
};

/// Style of the fatal message boxes: task-modal, error icon.
inline constexpr unsigned kFatalBoxStyle = 0x2000u | vcl::MB_ICONERROR;

/// A component that loads one shared library and resolves its symbols.
class TDynamicDll : public vcl::TComponent {
    VCL_DECLARE_CLASS(TDynamicDll)
public:
    /// Creates an unloaded component (`AutoLoad`, `FatalMsgDlg`, `FatalAbort` true).
    explicit TDynamicDll(vcl::TComponent* owner);
    /// Releases the library when `AutoUnload` is set and it is still loaded
    /// (a descendant may release it earlier, while its own part is whole).
    ~TDynamicDll() override;

    /// Loads `DllName` (`OpenDll(DllName)`).
    void LoadDll();
    /// Loads the named library and runs `AfterLoad`; failures follow the
    /// fatal flags and are never raised.
    void OpenDll(const std::string& name);
    /// True when the loader returned a real handle.
    bool IsHandleValid() const noexcept { return dllHandle_ != nullptr; }
    /// Address of an exported symbol; raises `EDLLImportError` when missing.
    void* Import(const std::string& name);
    /// Runs `BeforeUnload` and releases the library; does nothing when unloaded.
    void UnloadDll();
    /// Shows `GetQuitMessage` and ends the process with exit code 1 (not in design mode).
    void Quit();
    /// The text `Quit` shows.
    virtual std::string GetQuitMessage() const;
    /// The loader's handle; null when nothing is loaded.
    vcl::HMODULE Handle() const noexcept { return dllHandle_; }

    // Published properties (read and written directly).
    bool AutoLoad = true;          ///< load when read from a form resource (not in design mode)
    bool AutoUnload = false;       ///< release the library in the destructor
    std::string DllName;           ///< file name or path handed to the loader unchanged
    int APIVersion = 0;            ///< interpreter API version (stored only)
    bool FatalAbort = true;        ///< end the process when loading or binding fails
    bool FatalMsgDlg = true;       ///< show a message box when loading or binding fails
    vcl::TNotifyEvent OnAfterLoad; ///< fired once the library is loaded
    /// Fired just before the library is released; the sender is this component
    /// with its full type (an engine releases the library in its own destructor).
    vcl::TNotifyEvent OnBeforeUnload;

protected:
    /// Loads the library when `AutoLoad` is set and not in design mode.
    void Loaded() override;
    /// Fires `OnAfterLoad`; descendants bind and start the interpreter after it.
    virtual void AfterLoad();
    /// Fires `OnBeforeUnload`.
    virtual void BeforeUnload();
    /// `UnloadDll` for destructors: a failing `OnBeforeUnload` cannot be
    /// reported there, so the library is released all the same.
    void UnloadQuietly() noexcept;
    /// Shows a fatal message (when `FatalMsgDlg`) and quits (when `FatalAbort`).
    void ReportFatal(const std::string& message);

    vcl::HMODULE dllHandle_ = nullptr; ///< what the loader returned
    /// Keep the library mapped after release: set by descendants whose
    /// library cannot be unloaded safely.
    bool resident_ = false;
};

} // namespace pyhost
