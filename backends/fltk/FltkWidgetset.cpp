#include "backends/fltk/FltkWidgetset.h"

#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsImages.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/internal/GraphicsCairo.h"
#include "vcl/internal/GraphicsHandles.h"
#include "vcl/widgetset/HeadlessWidgetset.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
// Xlib's event names are macros that collide with the controls' methods.
#undef KeyPress
#undef KeyRelease

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

namespace vcl {

namespace {

// ---- Input translation ------------------------------------------------------------------------

TShiftState ShiftFromFltk(int state) {
    TShiftState shift;
    if (state & FL_SHIFT) shift.Include(TShiftStateFlag::ssShift);
    if (state & FL_CTRL) shift.Include(TShiftStateFlag::ssCtrl);
    if (state & FL_ALT) shift.Include(TShiftStateFlag::ssAlt);
    if (state & FL_BUTTON1) shift.Include(TShiftStateFlag::ssLeft);
    if (state & FL_BUTTON2) shift.Include(TShiftStateFlag::ssMiddle);
    if (state & FL_BUTTON3) shift.Include(TShiftStateFlag::ssRight);
    return shift;
}

TMouseButton ButtonFromFltk(int button) {
    return button == FL_RIGHT_MOUSE    ? TMouseButton::mbRight
           : button == FL_MIDDLE_MOUSE ? TMouseButton::mbMiddle
                                       : TMouseButton::mbLeft;
}

struct TKeyRow {
    int Fltk;
    std::uint16_t Vk;
};

// FLTK's key symbols and the virtual key codes the controls know.
constexpr TKeyRow kKeys[] = {
    {FL_BackSpace, 0x08},
    {FL_Tab, 0x09},
    {FL_Enter, 0x0D},
    {FL_KP_Enter, 0x0D},
    {FL_Shift_L, 0x10},
    {FL_Shift_R, 0x10},
    {FL_Control_L, 0x11},
    {FL_Control_R, 0x11},
    {FL_Alt_L, 0x12},
    {FL_Alt_R, 0x12},
    {FL_Pause, 0x13},
    {FL_Caps_Lock, 0x14},
    {FL_Escape, 0x1B},
    {' ', 0x20},
    {FL_Page_Up, 0x21},
    {FL_Page_Down, 0x22},
    {FL_End, 0x23},
    {FL_Home, 0x24},
    {FL_Left, 0x25},
    {FL_Up, 0x26},
    {FL_Right, 0x27},
    {FL_Down, 0x28},
    {FL_Print, 0x2C},
    {FL_Insert, 0x2D},
    {FL_Delete, 0x2E},
    {FL_Meta_L, 0x5B},
    {FL_Meta_R, 0x5C},
    {FL_Menu, 0x5D},
    {FL_KP + '*', 0x6A},
    {FL_KP + '+', 0x6B},
    {FL_KP + '-', 0x6D},
    {FL_KP + '.', 0x6E},
    {FL_KP + '/', 0x6F},
    {FL_Num_Lock, 0x90},
    {FL_Scroll_Lock, 0x91},
    {';', 0xBA},
    {'=', 0xBB},
    {',', 0xBC},
    {'-', 0xBD},
    {'.', 0xBE},
    {'/', 0xBF},
    {'`', 0xC0},
    {'[', 0xDB},
    {'\\', 0xDC},
    {']', 0xDD},
    {'\'', 0xDE},
};

// The virtual key of an FLTK key symbol; 0 for one the controls do not know.
std::uint16_t VirtualKey(int key) {
    if (key >= 'a' && key <= 'z') return static_cast<std::uint16_t>(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return static_cast<std::uint16_t>(key);
    if (key >= FL_KP + '0' && key <= FL_KP + '9')
        return static_cast<std::uint16_t>(0x60 + key - FL_KP - '0');
    if (key > FL_F && key <= FL_F + 24) return static_cast<std::uint16_t>(0x6F + key - FL_F);
    for (const TKeyRow& row : kKeys)
        if (row.Fltk == key) return row.Vk;
    return 0;
}

// The FLTK key of a virtual key (menu shortcuts); 0 when there is none.
int FltkKey(std::uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    if (vk >= 0x70 && vk <= 0x87) return FL_F + (vk - 0x6F);
    for (const TKeyRow& row : kKeys)
        if (row.Vk == vk) return row.Fltk;
    return 0;
}

// The framework's cursor numbers and FLTK's shapes.
Fl_Cursor FltkCursor(TCursor cursor) {
    switch (cursor) {
    case crNone:
        return FL_CURSOR_NONE;
    case crCross:
        return FL_CURSOR_CROSS;
    case crIBeam:
        return FL_CURSOR_INSERT;
    case -5:  // crSize
    case -22: // crSizeAll
        return FL_CURSOR_MOVE;
    case -6: // crSizeNESW
        return FL_CURSOR_NESW;
    case -7:  // crSizeNS
    case -15: // crVSplit
        return FL_CURSOR_NS;
    case -8: // crSizeNWSE
        return FL_CURSOR_NWSE;
    case -9:  // crSizeWE
    case -14: // crHSplit
        return FL_CURSOR_WE;
    case crHourGlass:
    case -17: // crSQLWait
    case -19: // crAppStart
        return FL_CURSOR_WAIT;
    case -20: // crHelp
        return FL_CURSOR_HELP;
    case -21: // crHandPoint
        return FL_CURSOR_HAND;
    default:
        return FL_CURSOR_DEFAULT;
    }
}

// Runs `fn` (model code an FLTK event reached); an exception goes to the
// application's handler, as one from any handler the loop dispatched.
template <class F> void Guarded(TObject* sender, F&& fn) noexcept {
    try {
        fn();
    } catch (...) {
        Application().HandleException(sender);
    }
}

// ---- Menus ------------------------------------------------------------------------------------

// An FLTK copy of a model menu, made again each time it opens (so it shows
// the items as they are now). The copy refers to the items by guard: one
// freed while the menu is open is not clicked.
class TMenuCopy {
public:
    void Build(TMenuItem* root) {
        items_.clear();
        texts_.clear();
        guards_.clear();
        targets_.clear();
        signature_.clear();
        if (root) Add(root);
        items_.push_back(Fl_Menu_Item{});
    }
    const Fl_Menu_Item* Items() const noexcept { return items_.data(); }
    /// What the copy shows, to tell whether it changed.
    const std::string& Signature() const noexcept { return signature_; }
    bool Empty() const noexcept { return items_.size() <= 1; }

    // Clicks the model item behind a chosen copy.
    void Choose(const Fl_Menu_Item* chosen) {
        if (!chosen || !chosen->user_data()) return;
        const auto index = reinterpret_cast<std::uintptr_t>(chosen->user_data()) - 1;
        if (index >= guards_.size() || !guards_[index]->Alive()) return;
        TMenuItem* item = targets_[index];
        Guarded(item, [item] { item->Click(); });
    }

private:
    void Add(TMenuItem* parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            if (!item->Visible()) continue;
            if (item->IsLine()) {
                if (!items_.empty() && items_.back().text) {
                    items_.back().flags |= FL_MENU_DIVIDER;
                    signature_ += '|';
                }
                continue;
            }
            // FLTK reads '@' as a symbol; '&' marks the accelerator as ours.
            std::string text;
            for (char c : item->Caption()) {
                if (c == '@') text += '@';
                text += c;
            }
            texts_.push_back(std::move(text));
            Fl_Menu_Item copy{};
            copy.text = texts_.back().c_str();
            int flags = 0;
            if (!item->Enabled()) flags |= FL_MENU_INACTIVE;
            if (item->RadioItem())
                flags |= FL_MENU_RADIO;
            else if (item->Checked())
                flags |= FL_MENU_TOGGLE;
            if (item->Checked()) flags |= FL_MENU_VALUE;
            std::uint16_t key = 0;
            TShiftState shift;
            ShortCutToKey(item->ShortCut(), key, shift);
            if (int fk = key ? FltkKey(key) : 0) {
                if (shift.Contains(TShiftStateFlag::ssShift)) fk |= FL_SHIFT;
                if (shift.Contains(TShiftStateFlag::ssCtrl)) fk |= FL_CTRL;
                if (shift.Contains(TShiftStateFlag::ssAlt)) fk |= FL_ALT;
                copy.shortcut_ = fk;
            }
            guards_.push_back(std::make_unique<TObjectGuard>(item));
            targets_.resize(guards_.size());
            targets_.back() = item;
            copy.user_data_ = reinterpret_cast<void*>(guards_.size());
            signature_ += texts_.back();
            signature_ += '\x1f';
            signature_ += std::to_string(flags) + ':' + std::to_string(copy.shortcut_) + ':' +
                          std::to_string(item->Count()) + '\x1e';
            if (item->Count() > 0) {
                copy.flags = flags | FL_SUBMENU;
                items_.push_back(copy);
                Add(item);
                items_.push_back(Fl_Menu_Item{});
            } else {
                copy.flags = flags;
                items_.push_back(copy);
            }
        }
    }

    std::vector<Fl_Menu_Item> items_;
    std::deque<std::string> texts_;
    std::vector<std::unique_ptr<TObjectGuard>> guards_;
    std::vector<TMenuItem*> targets_;
    std::string signature_;
};

constexpr int kMenuBarHeight = 25;

// A new keyboard layout (a layout switch, a key a tool remapped): Xlib's
// copy of the mapping is refreshed, or keys keep the old layout's meaning.
int KeyboardMappingChanged(void* event, void*) {
    auto* x = static_cast<XEvent*>(event);
    if (x->type == MappingNotify && x->xmapping.request != MappingPointer)
        XRefreshKeyboardMapping(&x->xmapping);
    return 0; // FLTK goes on with it
}

} // namespace

// ---- Records ----------------------------------------------------------------------------------

struct TFltkWidgetset::TPeer {
    TWinControl* Control = nullptr;
    THandle Parent = 0;
    TRect Bounds;
    bool Visible = false;
    std::string Text;
    TFormWindow* Window = nullptr; // a top-level form's window
};

struct TFltkWidgetset::TWait {
    const std::function<void(bool)>* Idle = nullptr;
    bool IdleGiven = false; // idle(true) called, idle(false) not yet
    bool Handled = false;   // an event reached the controls
    TWait* Outer = nullptr;
};

class TFltkWidgetset::TPasteTarget : public Fl_Widget {
public:
    explicit TPasteTarget(TFltkWidgetset& ws) : Fl_Widget(0, 0, 1, 1), ws_(ws) {}
    void draw() override {}
    int handle(int event) override {
        if (event != FL_PASTE) return Fl_Widget::handle(event);
        ws_.pasted_.assign(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
        ws_.pasteDone_ = true;
        return 1;
    }

private:
    TFltkWidgetset& ws_;
};

// ---- The form's window ------------------------------------------------------------------------

class TFltkWidgetset::TFormWindow : public Fl_Double_Window {
public:
    TFormWindow(TFltkWidgetset& ws, TCustomForm* form, const TRect& b)
        : Fl_Double_Window(b.Left, b.Top, std::max(b.Width(), 1), std::max(b.Height(), 1)), ws_(ws),
          form_(form) {
        end();
        force_position(1);
        xclass("pyhost"); // how window managers and tools tell our windows
        callback(&TFormWindow::CloseRequested);
        // The form's own picture covers the window: no background of FLTK's.
        box(FL_NO_BOX);
    }

    // The form is going away: nothing reaches it from here on.
    void Detach() noexcept { form_ = nullptr; }
    TCustomForm* Form() const noexcept { return form_; }
    int BarHeight() const noexcept { return bar_ && bar_->visible() ? kMenuBarHeight : 0; }

    // Gives the window the model's bounds (the client area below the bar).
    void Place(const TRect& b) {
        syncing_ = true;
        resize(b.Left, b.Top, std::max(b.Width(), 1), std::max(b.Height(), 1) + BarHeight());
        syncing_ = false;
    }

    // Shows a menu bar when the form has a main menu with visible items, and
    // gives it the menu's items as they are now.
    void SyncMenu() {
        TMainMenu* menu = form_ ? form_->Menu() : nullptr;
        const bool want = menu && menu->Items() && menu->Items()->Count() > 0;
        if (want && !bar_) {
            begin();
            bar_ = new TMenuBar(*this);
            end();
            bar_->callback(&TFormWindow::MenuPicked);
            bar_->hide();
        }
        if (bar_) bar_->Refresh(want ? menu->Items() : nullptr);
        if (want == (BarHeight() > 0)) return;
        const TRect b = Rect(x(), y(), x() + w(), y() + h() - BarHeight());
        if (want)
            bar_->show();
        else
            bar_->hide();
        Place(b);
        redraw();
    }

    void draw() override {
        const int bar = BarHeight();
        const bool all = (damage() & ~FL_DAMAGE_CHILD) != 0;
        if (bar) {
            if (all)
                draw_child(*bar_);
            else
                update_child(*bar_);
        }
        if (!all || !form_) return; // only the menu bar changed
        ws_.BeginDispatch();
        TObjectGuard guard(form_);
        TCustomForm* form = form_;
        Guarded(form, [&] { PaintTo(form, &picture_); });
        if (!guard.Alive()) return;
        Blit(bar);
    }

    int handle(int event) override {
        const int bar = BarHeight();
        // The menu bar takes its own clicks.
        if (bar && event == FL_PUSH && Fl::event_y() < bar) return bar_->handle(event);
        if (!form_) return Fl_Double_Window::handle(event);
        // Keys typed while no widget of ours has FLTK's focus come as
        // shortcuts: those the display sent to this window are its keys.
        if (event == FL_SHORTCUT && fl_xevent && fl_xevent->xany.window == fl_xid(this))
            event = FL_KEYDOWN;
        switch (event) {
        case FL_FOCUS:
            Feed([](TCustomForm* form) {
                if (form->Active()) return;
                TWinControl* control = form->ActiveControl();
                if (control && control->CanFocus())
                    control->SetFocus();
                else if (form->CanFocus())
                    form->SetFocus();
            });
            return 1;
        case FL_UNFOCUS:
            return 1;
        case FL_ENTER:
        case FL_MOVE:
        case FL_DRAG: {
            const int x = Fl::event_x(), y = Fl::event_y() - bar;
            const TShiftState shift = ShiftFromFltk(Fl::event_state());
            if (event != FL_ENTER) Feed([&](TCustomForm* form) { form->MouseMove(shift, x, y); });
            if (form_) UpdateCursor(x, y);
            return 1;
        }
        case FL_LEAVE:
            return 1;
        case FL_PUSH: {
            if (Fl::focus() != this) take_focus();
            if (!form_) return 1;
            const int x = Fl::event_x(), y = Fl::event_y() - bar;
            TShiftState shift = ShiftFromFltk(Fl::event_state());
            if (Fl::event_clicks() > 0) shift.Include(TShiftStateFlag::ssDouble);
            const TMouseButton button = ButtonFromFltk(Fl::event_button());
            Feed([&](TCustomForm* form) { form->MouseDown(button, shift, x, y); });
            return 1;
        }
        case FL_RELEASE: {
            const int x = Fl::event_x(), y = Fl::event_y() - bar;
            const TShiftState shift = ShiftFromFltk(Fl::event_state());
            const TMouseButton button = ButtonFromFltk(Fl::event_button());
            Feed([&](TCustomForm* form) { form->MouseUp(button, shift, x, y); });
            return 1;
        }
        case FL_KEYDOWN: {
            // Menu shortcuts and accelerators (Ctrl, Alt or a function key).
            if (bar && ((Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) ||
                        (Fl::event_key() > FL_F && Fl::event_key() <= FL_F_Last)))
                if (bar_->handle(FL_SHORTCUT)) return 1;
            const std::uint16_t vk = VirtualKey(Fl::event_key());
            const TShiftState shift = ShiftFromFltk(Fl::event_state());
            // The text the key typed, with the keyboard layout and any
            // composition applied: one character event per byte of UTF-8.
            const std::string text(Fl::event_text(), static_cast<std::size_t>(Fl::event_length()));
            Feed([&](TCustomForm* form) {
                TObjectGuard guard(form);
                if (vk) {
                    std::uint16_t key = vk;
                    form->KeyDown(key, shift);
                }
                for (char c : text) {
                    if (!guard.Alive()) return;
                    form->KeyPress(c);
                }
            });
            return 1;
        }
        case FL_KEYUP: {
            const std::uint16_t vk = VirtualKey(Fl::event_key());
            const TShiftState shift = ShiftFromFltk(Fl::event_state());
            if (vk)
                Feed([&](TCustomForm* form) {
                    std::uint16_t key = vk;
                    form->KeyUp(key, shift);
                });
            return 1;
        }
        default:
            return Fl_Double_Window::handle(event);
        }
    }

    void resize(int x, int y, int w, int h) override {
        const int bar = BarHeight();
        Fl_Double_Window::resize(x, y, w, h);
        if (bar_) bar_->resize(0, 0, w, kMenuBarHeight);
        if (syncing_ || !form_) return;
        // Moved or sized by the user or the window manager: the model follows.
        Feed([&](TCustomForm* form) {
            if (form->Left() != x || form->Top() != y || form->Width() != w ||
                form->Height() != h - bar)
                form->SetBounds(x, y, w, std::max(h - bar, 0));
        });
    }

private:
    class TMenuBar : public Fl_Menu_Bar {
    public:
        explicit TMenuBar(TFormWindow& window)
            : Fl_Menu_Bar(0, 0, window.w(), kMenuBarHeight), window_(window) {}

        // Copies `root`'s items (none: empty), unless the bar is in use: a
        // menu it shows keeps the items it opened with.
        void Refresh(TMenuItem* root) {
            if (busy_) return;
            copy_.Build(root);
            menu(copy_.Items());
            if (copy_.Signature() != shown_) {
                shown_ = copy_.Signature();
                redraw();
            }
        }
        int handle(int event) override {
            if (busy_) return Fl_Menu_Bar::handle(event);
            if (event == FL_PUSH || event == FL_SHORTCUT) {
                // Items may have changed since the last copy.
                TCustomForm* form = window_.form_;
                TMainMenu* menu = form ? form->Menu() : nullptr;
                Refresh(menu ? menu->Items() : nullptr);
            }
            busy_ = true;
            int result = Fl_Menu_Bar::handle(event);
            if (!result && event == FL_SHORTCUT) result = Accelerator();
            busy_ = false;
            return result;
        }
        // Alt and a top-level item's marked letter, in either case (FLTK
        // itself tells the cases apart on X11).
        int Accelerator() {
            if (!Fl::event_state(FL_ALT) || Fl::event_length() != 1) return 0;
            const auto c = static_cast<unsigned>(
                std::tolower(static_cast<unsigned char>(Fl::event_text()[0])));
            for (const Fl_Menu_Item* m = menu(); m && m->text; m = m->next()) {
                const unsigned mark = Fl_Widget::label_shortcut(m->text);
                if (!m->active() || mark >= 128 ||
                    static_cast<unsigned>(std::tolower(static_cast<int>(mark))) != c)
                    continue;
                const Fl_Menu_Item* chosen =
                    m->submenu() ? menu()->pulldown(x(), y(), w(), h(), m, this, nullptr, 1) : m;
                picked(chosen);
                return 1;
            }
            return 0;
        }
        void Picked(const Fl_Menu_Item* item) {
            window_.ws_.BeginDispatch();
            copy_.Choose(item);
        }

    private:
        TFormWindow& window_;
        TMenuCopy copy_;
        std::string shown_;
        bool busy_ = false;
    };

    // The menu bar reports a choice through its callback.
    static void MenuPicked(Fl_Widget* w, void*) {
        auto* bar = static_cast<TMenuBar*>(w);
        bar->Picked(bar->mvalue());
    }

    // The window's close box: the form decides (OnCloseQuery may refuse).
    // Escape reaches the form as a key, never as a close request.
    static void CloseRequested(Fl_Widget* w, void*) {
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        static_cast<TFormWindow*>(w)->Feed([](TCustomForm* form) { form->Close(); });
    }

    // Hands an event to the form; the form may be freed by it.
    template <class F> void Feed(F&& fn) {
        if (!form_) return;
        ws_.BeginDispatch();
        TCustomForm* form = form_;
        Guarded(form, [&] { fn(form); });
    }

    void UpdateCursor(int x, int y) {
        TCursor shape = Screen().Cursor();
        if (shape == crDefault) {
            std::int32_t cx = x, cy = y;
            TControl* hit = form_->ControlAtPoint(cx, cy, true);
            for (TControl* c = hit; c && shape == crDefault; c = c->Parent())
                shape = c->Cursor();
            if (shape == crDefault && dynamic_cast<TCustomEdit*>(hit)) shape = crIBeam;
        }
        cursor(FltkCursor(shape));
    }

    // Copies the form's picture (cairo's native-endian ARGB) to the window.
    void Blit(int top) {
        auto* context = static_cast<detail::TCanvasContext*>(
            detail::HandleOwner(picture_.Canvas()->Handle(), detail::THandleKind::DeviceContext));
        const int ww = w(), wh = h() - top;
        int pw = 0, ph = 0;
        if (context && context->Surface &&
            cairo_surface_get_type(context->Surface) == CAIRO_SURFACE_TYPE_IMAGE) {
            cairo_surface_flush(context->Surface);
            const unsigned char* data = cairo_image_surface_get_data(context->Surface);
            const int stride = cairo_image_surface_get_stride(context->Surface);
            pw = std::min(cairo_image_surface_get_width(context->Surface), ww);
            ph = std::min(cairo_image_surface_get_height(context->Surface), wh);
            if (data && pw > 0 && ph > 0) {
                rgb_.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph) * 3);
                unsigned char* out = rgb_.data();
                for (int y = 0; y < ph; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                    for (int x = 0; x < pw; ++x) {
                        const std::uint32_t p = row[x];
                        *out++ = static_cast<unsigned char>(p >> 16);
                        *out++ = static_cast<unsigned char>(p >> 8);
                        *out++ = static_cast<unsigned char>(p);
                    }
                }
                fl_draw_image(rgb_.data(), 0, top, pw, ph, 3, pw * 3);
            } else {
                pw = ph = 0;
            }
        }
        // Whatever the picture does not cover (a form smaller than its window).
        fl_color(FL_BACKGROUND_COLOR);
        if (pw < ww) fl_rectf(pw, top, ww - pw, wh);
        if (ph < wh) fl_rectf(0, top + ph, pw, wh - ph);
    }

    TFltkWidgetset& ws_;
    TCustomForm* form_;
    TBitmap picture_;
    std::vector<unsigned char> rgb_;
    TMenuBar* bar_ = nullptr;
    bool syncing_ = false;
};

// ---- The widgetset ----------------------------------------------------------------------------

std::unique_ptr<TFltkWidgetset> TFltkWidgetset::Open() {
    // FLTK ends the process when it cannot open the display: try first. The
    // connection is the process's: a second widgetset shares it.
    if (!fl_display) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return nullptr;
        fl_open_display(display);
    }
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<TFltkWidgetset>(new TFltkWidgetset(fd));
}

TFltkWidgetset::TFltkWidgetset(int wakeFd) : wakeFd_(wakeFd) {
    Fl::add_fd(wakeFd_, FL_READ, &TFltkWidgetset::Woken, this);
    Fl::add_system_handler(&KeyboardMappingChanged, nullptr);
    Fl_Group::current(nullptr);
    pasteTarget_ = std::make_unique<TPasteTarget>(*this);
}

TFltkWidgetset::~TFltkWidgetset() {
    for (auto& [handle, peer] : peers_)
        DropWindow(*peer);
    Fl::remove_fd(wakeFd_);
    Fl::remove_system_handler(&KeyboardMappingChanged);
    ::close(wakeFd_);
    // Windows whose deletion FLTK deferred go now.
    Fl::check();
}

void TFltkWidgetset::Woken(int fd, void*) {
    std::uint64_t count;
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

void TFltkWidgetset::WakeUp() noexcept {
    const std::uint64_t one = 1;
    // Only fails when the counter is full, and then a wake-up is pending anyway.
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void TFltkWidgetset::BeginDispatch() {
    if (!wait_) return;
    wait_->Handled = true;
    if (wait_->IdleGiven) {
        wait_->IdleGiven = false;
        (*wait_->Idle)(false);
    }
}

void TFltkWidgetset::ProcessEvents() {
    TWait wait;
    wait.Outer = wait_;
    wait_ = &wait;
    SyncMenus();
    Fl::check();
    wait_ = wait.Outer;
    if (wait_ && wait.Handled) wait_->Handled = true;
}

bool TFltkWidgetset::WaitEvents(int timeoutMs, const std::function<void(bool)>& idle) {
    TWait wait;
    wait.Outer = wait_;
    wait_ = &wait;
    struct Restore {
        TFltkWidgetset& Ws;
        TWait& W;
        ~Restore() {
            if (W.IdleGiven) (*W.Idle)(false);
            Ws.wait_ = W.Outer;
            if (Ws.wait_ && W.Handled) Ws.wait_->Handled = true;
        }
    } restore{*this, wait};
    // Drawing may run paint handlers: done before the idle is given up.
    SyncMenus();
    Fl::flush();
    if (idle) {
        wait.Idle = &idle;
        idle(true);
        wait.IdleGiven = true;
    }
    Fl::wait(timeoutMs < 0 ? 1e9 : timeoutMs / 1000.0);
    return wait.Handled;
}

void TFltkWidgetset::SyncMenus() {
    for (auto& [handle, peer] : peers_)
        if (peer->Window) peer->Window->SyncMenu();
}

TFltkWidgetset::TPeer* TFltkWidgetset::Find(THandle peer) {
    auto it = peers_.find(peer);
    return it == peers_.end() ? nullptr : it->second.get();
}

TFltkWidgetset::TFormWindow* TFltkWidgetset::WindowOf(THandle handle) {
    for (TPeer* p = Find(handle); p; p = Find(p->Parent))
        if (p->Window || !p->Parent) return p->Window;
    return nullptr;
}

THandle TFltkWidgetset::CreatePeer(TWinControl* control) {
    auto peer = std::make_unique<TPeer>();
    peer->Control = control;
    const THandle handle = next_++;
    peers_.emplace(handle, std::move(peer));
    return handle;
}

void TFltkWidgetset::MakeWindow(TPeer& peer) {
    if (peer.Window) return;
    auto* form = dynamic_cast<TCustomForm*>(peer.Control);
    if (!form) return; // only forms become windows of their own
    Fl_Group::current(nullptr);
    peer.Window = new TFormWindow(*this, form, peer.Bounds);
    peer.Window->copy_label(peer.Text.c_str());
    peer.Window->SyncMenu();
    if (peer.Visible) peer.Window->show();
}

void TFltkWidgetset::DropWindow(TPeer& peer) noexcept {
    if (!peer.Window) return;
    peer.Window->Detach();
    peer.Window->hide();
    // Deferred: the window may be in the middle of its own event handler.
    Fl::delete_widget(peer.Window);
    peer.Window = nullptr;
}

void TFltkWidgetset::DestroyPeer(THandle handle) {
    auto it = peers_.find(handle);
    if (it == peers_.end()) return;
    TFormWindow* root = WindowOf(handle);
    DropWindow(*it->second);
    peers_.erase(it);
    if (root && root->Form()) root->redraw();
}

void TFltkWidgetset::SetPeerParent(THandle handle, THandle parent) {
    TPeer* peer = Find(handle);
    if (!peer) return;
    if (TFormWindow* old = WindowOf(handle)) old->redraw();
    peer->Parent = Find(parent) ? parent : 0;
    if (peer->Parent)
        DropWindow(*peer);
    else
        MakeWindow(*peer);
    if (TFormWindow* now = WindowOf(handle)) now->redraw();
}

void TFltkWidgetset::SetPeerBounds(THandle handle, const TRect& bounds) {
    TPeer* peer = Find(handle);
    if (!peer) return;
    peer->Bounds = bounds;
    if (peer->Window) {
        peer->Window->Place(bounds);
        peer->Window->redraw();
    } else if (TFormWindow* root = WindowOf(handle)) {
        root->redraw();
    }
}

void TFltkWidgetset::SetPeerVisible(THandle handle, bool visible) {
    TPeer* peer = Find(handle);
    if (!peer) return;
    peer->Visible = visible;
    if (peer->Window) {
        if (visible) {
            // A modal form's window takes FLTK's input while it is up (the
            // model ignores other forms' input then anyway).
            TCustomForm* form = peer->Window->Form();
            if (form && form->Modal())
                peer->Window->set_modal();
            else
                peer->Window->set_non_modal();
            peer->Window->show();
        } else {
            peer->Window->hide();
        }
    } else if (TFormWindow* root = WindowOf(handle)) {
        root->redraw();
    }
}

void TFltkWidgetset::SetPeerEnabled(THandle handle, bool) {
    if (TFormWindow* root = WindowOf(handle)) root->redraw();
}

void TFltkWidgetset::SetPeerText(THandle handle, const std::string& text) {
    TPeer* peer = Find(handle);
    if (!peer) return;
    peer->Text = text;
    if (peer->Window)
        peer->Window->copy_label(text.c_str());
    else if (TFormWindow* root = WindowOf(handle))
        root->redraw();
}

void TFltkWidgetset::InvalidatePeer(THandle handle, const TRect&) {
    if (TFormWindow* root = WindowOf(handle)) root->redraw();
}

void TFltkWidgetset::FocusPeer(THandle handle) {
    // The keyboard goes to the form's window; the form routes it further.
    TFormWindow* root = WindowOf(handle);
    if (root && root->shown() && Fl::focus() != root) Fl::focus(root);
}

TPoint TFltkWidgetset::ScreenSize() const {
    return TPoint{Fl::w(), Fl::h()};
}

int TFltkWidgetset::PixelsPerInch() const {
    float h = 0, v = 0;
    Fl::screen_dpi(h, v);
    return h > 1 ? static_cast<int>(std::lround(h)) : 96;
}

std::vector<std::string> TFltkWidgetset::FontFamilies() const {
    return HeadlessWidgetset().FontFamilies();
}

std::string TFltkWidgetset::ClipboardText() {
    pasted_.clear();
    pasteDone_ = false;
    Fl::paste(*pasteTarget_, 1);
    // Our own text arrives at once; another program's through the display.
    for (int i = 0; i < 100 && !pasteDone_; ++i)
        Fl::wait(0.01);
    return pasteDone_ ? pasted_ : std::string();
}

void TFltkWidgetset::SetClipboardText(const std::string& text) {
    Fl::copy(text.data(), static_cast<int>(text.size()), 1);
}

void TFltkWidgetset::PopupMenu(TPopupMenu* menu, TPoint screen) {
    TMenuCopy copy;
    copy.Build(menu ? menu->Items() : nullptr);
    if (copy.Empty()) return;
    // FLTK places a menu relative to the window of the current event.
    const int x = screen.X - (Fl::event_x_root() - Fl::event_x());
    const int y = screen.Y - (Fl::event_y_root() - Fl::event_y());
    const Fl_Menu_Item* chosen = copy.Items()->popup(x, y);
    BeginDispatch();
    copy.Choose(chosen);
}

Fl_Double_Window* TFltkWidgetset::FormWindow(const TCustomForm* form) const {
    for (const auto& [handle, peer] : peers_)
        if (peer->Window && peer->Window->Form() == form) return peer->Window;
    return nullptr;
}

bool UseFltkWidgetset() {
    // Kept for the whole process: other threads may wake it up until exit.
    static TFltkWidgetset* const installed = [] {
        TFltkWidgetset* ws = TFltkWidgetset::Open().release();
        if (ws) SetWidgetset(ws);
        return ws;
    }();
    return installed != nullptr;
}

} // namespace vcl
