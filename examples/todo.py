"""A to-do list: a form with an edit, buttons, a list box, a menu and a timer.

    ./dev run examples/todo.py [--demo] [--picture FILE]

Where pyhost shows forms as windows (a desktop) this is an ordinary window:
type a task and press Enter or click Add, select tasks and click Done,
Tasks > Clear all empties the list, File > Exit (or closing the window) ends
it. When nobody can click it (pyhost keeps forms in memory, as without a
display), or with --demo, the form plays a
short session itself: a timer takes one step a tick, typing and clicking
through the same input path a user's keys and mouse take, while the
handlers print what the form did; then it saves a picture of itself to FILE
(todo.png by default) and closes.
"""
import argparse

import Controls as C
import Forms as F
import Graphics as G
import Menus as M
import StdCtrls as S
import ExtCtrls as X


class TodoForm(F.TForm):
    def __init__(self, owner):
        super().__init__(owner)
        self.Caption = "To-do"
        self.ClientWidth, self.ClientHeight = 320, 240
        self.Position = F.poScreenCenter

        self.edit = self.child(S.TEdit, 8, 8, 216, 24, OnChange=self.changed)
        self.add = self.child(S.TButton, 232, 8, 80, 25, Caption="&Add", Default=True,
                              OnClick=self.add_clicked)
        self.tasks = self.child(S.TListBox, 8, 40, 216, 168, MultiSelect=True,
                                OnClick=self.changed)
        self.done = self.child(S.TButton, 232, 40, 80, 25, Caption="&Done",
                               OnClick=self.done_clicked)
        self.status = self.child(S.TLabel, 8, 216, 216, 16)

        self.Menu = M.TMainMenu(self)
        [self.exit] = self.menu("&File", ("E&xit", "Ctrl+Q", self.exit_clicked))
        [self.clear_all] = self.menu("&Tasks", ("&Clear all", "", self.clear_clicked))
        self.ActiveControl = self.edit  # where typing goes first
        self.OnClose = self.closed
        self.update_state()

    def child(self, cls, left, top, width, height, **props):
        """A control on the form, with properties and events set by name."""
        control = cls(self)  # owned by the form, freed with it
        control.Parent = self
        control.SetBounds(left, top, width, height)
        for name, value in props.items():
            setattr(control, name, value)
        return control

    def menu(self, caption, *items):
        top = M.TMenuItem(self)
        top.Caption = caption
        for text, shortcut, handler in items:
            item = M.TMenuItem(self)
            item.Caption, item.ShortCut, item.OnClick = text, M.TextToShortCut(shortcut), handler
            top.Add(item)
        self.Menu.Items.Add(top)
        return list(top)

    def update_state(self):
        self.add.Enabled = self.edit.Text.strip() != ""
        self.done.Enabled = self.tasks.SelCount > 0
        count = len(self.tasks.Items)
        self.status.Caption = f"{count} task{'s' if count != 1 else ''} to do"

    # ---- Event handlers: each gets the control that fired it.
    def changed(self, sender):  # the edit's text or the list's selection
        self.update_state()

    def add_clicked(self, sender):
        task = self.edit.Text.strip()
        self.tasks.Items.Add(task)
        print(f"added {task!r}")
        self.edit.Clear()
        self.edit.SetFocus()
        self.update_state()

    def done_clicked(self, sender):
        for i in reversed(range(len(self.tasks.Items))):
            if self.tasks.Selected(i):
                print(f"done {self.tasks.Items[i]!r}")
                self.tasks.Items.Delete(i)
        self.update_state()

    def clear_clicked(self, sender):
        print(f"cleared {len(self.tasks.Items)} tasks")
        self.tasks.Clear()
        self.update_state()

    def exit_clicked(self, sender):
        self.Close()

    def closed(self, sender, action):
        print(f"closed; {self.status.Caption}")


class Demo:
    """Plays a session on the form, one step each time its timer ticks."""

    def __init__(self, form, picture):
        self.form, self.picture = form, picture
        self.steps = iter([
            lambda: self.press("Buy milk"),
            lambda: self.click(form.add),
            lambda: self.press("Write the report"),
            lambda: self.press("\r"),  # Enter clicks the default button
            lambda: self.press("Water the plants\r"),
            lambda: self.click_item(0),
            lambda: self.click(form.done),
            lambda: self.press("Call Anna"),
            lambda: self.click_item(1),
            self.save_picture,
            form.clear_all.Click,  # as chosen from the menu
            lambda: self.form.edit.KeyDown(ord("Q"), [C.ssCtrl]),  # File > Exit's shortcut
        ])
        self.timer = X.TTimer(form)
        self.timer.Interval = 400 if F.Screen.ShowsWindows() else 10  # slow enough to watch
        self.timer.OnTimer = self.tick

    def tick(self, sender):
        step = next(self.steps, None)
        if step is None:
            self.timer.Enabled = False
        else:
            step()

    def press(self, text):
        """Types into the edit, a key at a time; "\\r" is the Enter key."""
        for key in text:
            if key == "\r":
                self.form.edit.KeyDown(C.VK_RETURN, [])
            else:
                self.form.edit.KeyPress(key)

    def click(self, control, x=None, y=None):
        x = control.Width // 2 if x is None else x
        y = control.Height // 2 if y is None else y
        control.MouseDown(C.mbLeft, [], x, y)
        control.MouseUp(C.mbLeft, [], x, y)

    def click_item(self, index):
        r = self.form.tasks.ItemRect(index)
        self.click(self.form.tasks, r.Left + 4, (r.Top + r.Bottom) // 2)

    def save_picture(self):
        bitmap = G.TBitmap()
        self.form.PaintTo(bitmap)  # the form's own drawing, no display needed
        bitmap.SaveToFile(self.picture)
        print(f"saved a {bitmap.Width}x{bitmap.Height} picture of the form")


parser = argparse.ArgumentParser(description="A to-do list form.")
parser.add_argument("--demo", action="store_true", help="play a session, then close")
parser.add_argument("--picture", default="todo.png", help="where the session saves the picture")
options = parser.parse_args()

form = F.Application.CreateForm(TodoForm)
if options.demo or not F.Screen.ShowsWindows():
    demo = Demo(form, options.picture)
F.Application.Run()  # shows the main form; returns once it is closed
