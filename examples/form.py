"""A small form application:  ./dev run examples/form.py

With a display the form opens as a window: type a name, press Greet (or
Enter), watch the clock; close the window to end. When nobody can click it
(pyhost keeps forms in memory, as without a display) the script fills in
the name, clicks Greet itself and closes the form."""
import time

import Forms
import StdCtrls
import ExtCtrls
import Controls


class Greeter:
    def __init__(self):
        form = self.form = Forms.TForm(None)
        form.Caption = "pyhost greeter"
        form.SetBounds(120, 100, 360, 210)
        form.OnClose = self.closed

        top = self.top = ExtCtrls.TPanel(form)
        top.Parent = form
        top.Align = Controls.alTop
        top.Height = 36
        top.Caption = "Who is there?"

        label = self.label = StdCtrls.TLabel(form)
        label.Parent = form
        label.SetBounds(16, 56, 70, 20)
        label.Caption = "&Name:"

        name = self.name = StdCtrls.TEdit(form)
        name.Parent = form
        name.SetBounds(90, 52, 160, 24)
        name.Text = "world"
        label.FocusControl = name

        greet = self.greet = StdCtrls.TButton(form)
        greet.Parent = form
        greet.SetBounds(262, 50, 80, 28)
        greet.Caption = "&Greet"
        greet.Default = True
        greet.OnClick = self.greeted

        polite = self.polite = StdCtrls.TCheckBox(form)
        polite.Parent = form
        polite.SetBounds(90, 88, 160, 20)
        polite.Caption = "&Politely"
        polite.Checked = True

        answer = self.answer = StdCtrls.TLabel(form)
        answer.Parent = form
        answer.SetBounds(16, 124, 330, 20)
        answer.Caption = "Press Greet (or Enter) to be greeted."

        clock = self.clock = StdCtrls.TLabel(form)
        clock.Parent = form
        clock.SetBounds(16, 170, 200, 20)
        self.ticked(None)

        timer = self.timer = ExtCtrls.TTimer(form)
        timer.Interval = 1000
        timer.OnTimer = self.ticked

    def greeted(self, sender):
        who = self.name.Text or "nobody"
        text = f"Good day to you, {who}." if self.polite.Checked else f"Hi {who}!"
        self.answer.Caption = text
        print(text, flush=True)

    def ticked(self, sender):
        self.clock.Caption = time.strftime("It is %H:%M:%S.")

    def closed(self, sender, action):
        Forms.Application.Terminate()

    def by_itself(self, sender):
        sender.Enabled = False
        self.name.Text = "headless world"
        self.greet.Click()
        self.form.Close()


greeter = Greeter()
greeter.form.Show()
if not Forms.Screen.ShowsWindows():
    demo = ExtCtrls.TTimer(greeter.form)
    demo.Interval = 100
    demo.OnTimer = greeter.by_itself
Forms.Application.Run()
