// Scripts driving controls, forms, the application and the screen through
// "_Controls", "_Forms", Controls.py and Forms.py: properties as the host
// sees them, refused writes, the process-wide objects linked without
// ownership, events with the framework's arguments, message loops a script
// runs and ends itself, and create/free cycles.

#include "WrapperFixture.h"

#include "bridge/LiveObjects.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "wrappers/Python_Controls.h"
#include "wrappers/Python_Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrapperstest {
namespace {

using pyhost::TLiveObjects;

class FormsScriptTest : public WrapperTest {
protected:
    void SetUp() override {
        WrapperTest::SetUp();
        Exec("import gc, Controls as C, Forms as F, Menus as M, Graphics as G\n"
             "class Log:\n"
             "    def __init__(self): self.calls = []\n"
             "    def on(self, sender): self.calls.append(sender)\n"
             "log = Log()\n");
    }
};

TEST_F(FormsScriptTest, AFormsPropertiesReachTheHost) {
    Exec("f = F.TForm(None); f.Caption = 'Hi'; f.SetBounds(1, 2, 300, 200)\n"
         "f.BorderIcons = [F.biSystemMenu]; f.BorderStyle = F.bsDialog");
    auto* form = dynamic_cast<vcl::TForm*>(HostOf("f"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "Hi");
    EXPECT_EQ(form->BoundsRect(), vcl::Rect(1, 2, 301, 202));
    EXPECT_EQ(form->BorderStyle(), vcl::TFormBorderStyle::bsDialog);
    EXPECT_EQ(Eval("(f.BorderIcons, type(f).__mro__[1].__name__, f.ClientRect)"),
              "([0], 'TCustomForm', (0, 0, 300, 200))");
    Exec("f.BorderIcons = []");
    EXPECT_TRUE(form->BorderIcons().Empty());
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, RefusedWritesNameWhatTheyWant) {
    Exec("f = F.TForm(None); popup = M.TPopupMenu(f); r = f.ClientRect");
    const std::string f = ReprOf("f");
    EXPECT_EQ(Eval("error_of(setattr, f, 'Menu', popup)"),
              "TypeError: in object " + f +
                  ", the property Menu of type TMainMenu received an object of type TPyPopupMenu");
    EXPECT_EQ(Eval("error_of(setattr, f, 'ClientRect', r)"),
              "TypeError: the property ClientRect of the object " + f + " is ReadOnly");
    EXPECT_EQ(Eval("error_of(getattr, f, 'OleFormObject')"),
              "TypeError: in object " + f +
                  ", type IOleForm of the property OleFormObject is not yet handled");
    EXPECT_EQ(Eval("error_of(setattr, F.Screen, 'Width', 5)"),
              "TypeError: the property Width of the object " + ReprOf("F.Screen") + " is ReadOnly");
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, ScreenAndApplicationAreTheProcessWideObjectsNotOwned) {
    Exec("F.Screen.Cursor = 5; F.Application.Title = 'x'");
    EXPECT_EQ(vcl::Screen().Cursor(), 5);
    EXPECT_EQ(vcl::Application().Title(), "x");
    EXPECT_EQ(HostOf("F.Screen"), &vcl::Screen());
    EXPECT_EQ(HostOf("F.Application"), &vcl::Application());
    // Another link moves the back link to it; dropping it leaves the object.
    Exec("s = F.TScreen(None); s.Cursor = 0; link = gc.collect(); del s; gc.collect()");
    EXPECT_EQ(vcl::Screen().Cursor(), 0);
    Exec("F.Screen.Cursor = 3");
    EXPECT_EQ(vcl::Screen().Cursor(), 3);
    vcl::Screen().SetCursor(0);
}

TEST_F(FormsScriptTest, CreateAndFreeOfEveryClassLeavesNothingBehind) {
    Exec(R"(
def cycle(n):
    for i in range(n):
        f = F.TForm(None)
        objs = [C.TDragObject(), C.TControlCanvas(), C.TControl(f), C.TWinControl(f),
                C.TGraphicControl(f), C.TCustomControl(f), C.THintWindow(None),
                C.TChangeLink(), C.TCustomImageList(None), C.TImageList.CreateSize(16, 16),
                C.TWinControl.CreateParented(0), F.TControlScrollBar(), F.TScrollingWinControl(f),
                F.TScrollBox(f), F.TDesigner(), F.TCustomForm(None), F.TForm.CreateNew(None),
                F.TDataModule(None), F.TDataModule.CreateNew(None)]
        objs.insert(1, C.TDragControlObject(objs[2]))
        objs[3].Parent = f
        objs[3].OnClick = log.on
        for o in reversed(objs):
            o.Free()
        f.Free()
cycle(20)
gc.collect()
before = len(gc.get_objects())
)");
    const std::size_t hosts = TLiveObjects::HostCount();
    const int forms = vcl::Screen().CustomFormCount();
    Exec("cycle(500)\ngc.collect()\nafter = len(gc.get_objects())\n");
    EXPECT_EQ(TLiveObjects::HostCount(), hosts);
    EXPECT_EQ(vcl::Screen().CustomFormCount(), forms);
    EXPECT_LE(std::stoi(Eval("after - before")), 10);
}

} // namespace
} // namespace wrapperstest
