"""The framework's unit Forms for scripts: forms, scroll boxes and their
scroll bars, data modules, designers, and the process-wide `Application`
and `Screen`, ready to use, with the framework's constants under their
usual names.

    f = TForm(None)
    f.Caption = "Hello"
    f.OnClose = handler.closed
    f.Show()
    Application.Run()      # until the main form closes or Terminate()

Without a display the loop runs all the same: a script ends it itself (a
timer, `Close()`, a simulated click). `ShowModal()` runs the loop until the
form's `ModalResult` is set and returns it."""

import _Forms
from System import Constructor, TObject
from Classes import TPersistent, TComponent
from Controls import (TWinControl, mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo,
                      mrAll)

# ---- Form borders (BorderStyle; a scroll box knows bsNone and bsSingle)
bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin = range(6)
# ---- Title-bar buttons (members of BorderIcons)
biSystemMenu, biMinimize, biMaximize, biHelp = range(4)
# ---- Kinds of window (FormStyle)
fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop = range(4)
# ---- Where a form appears (Position)
poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter = range(6)
# ---- Window states (WindowState)
wsNormal, wsMinimized, wsMaximized = range(3)
# ---- Printing (PrintScale) and MDI tiling (TileMode)
poNone, poProportional, poPrintToFit = range(3)
tbHorizontal, tbVertical = range(2)
# ---- What closing a form does (the Action of OnClose)
caNone, caHide, caFree, caMinimize = range(4)
# ---- Scroll bars (Kind)
sbHorizontal, sbVertical = range(2)

# ---- Buttons and icons of Application.MessageBox
MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL = range(6)
MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION = 0x10, 0x20, 0x30, 0x40
IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO = range(1, 8)


class TControlScrollBar(TPersistent):
    """A scroll bar of a scrolling control; one made here belongs to no
    control and only stores its values (writing it to a control's
    `HorzScrollBar` copies them)."""

    def __init__(self):
        _Forms.CreateControlScrollBar(self)


class TScrollingWinControl(TWinControl):
    def __init__(self, owner=None):
        _Forms.CreateScrollingWinControl(self, owner)

    CreateParented = Constructor(_Forms.CreateParentedScrollingWinControl)


class TScrollBox(TScrollingWinControl):
    def __init__(self, owner=None):
        _Forms.CreateScrollBox(self, owner)

    CreateParented = Constructor(_Forms.CreateParentedScrollBox)


class TDesigner(TObject):
    def __init__(self):
        _Forms.CreateDesigner(self)


class TCustomForm(TScrollingWinControl):
    """A form; `CreateNew(owner)` makes the same (there are no form resources)."""

    def __init__(self, owner=None):
        _Forms.CreateCustomForm(self, owner)

    CreateNew = Constructor(_Forms.CreateNewCustomForm)

    CreateParented = Constructor(_Forms.CreateParentedCustomForm)


class TForm(TCustomForm):
    """The form class scripts use and derive from."""

    def __init__(self, owner=None):
        _Forms.CreateForm(self, owner)

    CreateNew = Constructor(_Forms.CreateNewForm)

    CreateParented = Constructor(_Forms.CreateParentedForm)


class TDataModule(TComponent):
    def __init__(self, owner=None):
        _Forms.CreateDataModule(self, owner)

    CreateNew = Constructor(_Forms.CreateNewDataModule)


class TScreen(TComponent):
    """A link to the process-wide screen (making one builds nothing; use
    `Screen`). Its events are kept as members here and not installed on
    the screen; writing None to one clears the screen's handler. Free is
    refused: the screen lives as long as the process."""

    def __init__(self, owner=None):
        _Forms.CreateScreen(self, owner)


class TApplication(TComponent):
    """A link to the process-wide application (making one builds nothing;
    use `Application`). Its events are kept as members here and not
    installed on the application; writing None to one clears the
    application's handler. Free is refused: the application lives as long
    as the process."""

    def __init__(self, owner=None):
        _Forms.CreateApplication(self, owner)

    def CreateForm(self, formClass):
        """A form (or data module) of `formClass`, a class of this module or
        a script's own deriving from one, owned by the application: its
        `__init__` runs with the application as owner, then OnCreate fires;
        the first form made becomes the main form. Returns the form."""
        form = formClass(self)
        self.FormCreated(form)
        return form


def _raising_exit_requests(method, name):
    # A script's sys.exit() inside a handler a message loop runs ends the
    # loop (the loop cannot raise it); once the loop has returned, the
    # script goes on exiting as it asked.
    def call(self, *args):
        result = method(self, *args)
        requested, code = Application.TakeExitRequest()
        if requested:
            raise SystemExit(code)
        return result
    call.__name__ = call.__qualname__ = name
    call.__doc__ = getattr(method, "__doc__", None)
    return call


for _cls, _name in ((TApplication, "Run"), (TApplication, "ProcessMessages"),
                    (TApplication, "HandleMessage"), (TCustomForm, "ShowModal")):
    setattr(_cls, _name, _raising_exit_requests(getattr(_cls, _name), _name))
del _cls, _name

# The host classes "_Forms" makes, under their own names (see Classes.py).
TPyControlScrollBar, TPyScrollingWinControl, TPyScrollBox = TControlScrollBar, TScrollingWinControl, TScrollBox
TPyDesigner, TPyCustomForm, TPyForm, TPyDataModule = TDesigner, TCustomForm, TForm, TDataModule
TPyScreen, TPyApplication = TScreen, TApplication

# The process-wide objects, linked once.
Application = TApplication(None)
Screen = TScreen(None)
