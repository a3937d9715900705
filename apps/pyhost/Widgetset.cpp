#include "apps/pyhost/Widgetset.h"

#ifdef PYHOST_WITH_FLTK
#include "backends/fltk/FltkWidgetset.h"
#endif

#include <cstdlib>

namespace pyhost::app {

bool SelectWidgetset(const std::string& name, std::string& error) {
    if (name == "none") return true; // the headless widgetset is the default
#ifdef PYHOST_WITH_FLTK
    if (name.empty()) {
        // Without DISPLAY there is nothing to try (and nothing to wait for).
        const char* display = std::getenv("DISPLAY");
        if (display && *display) vcl::UseFltkWidgetset();
        return true;
    }
    if (vcl::UseFltkWidgetset()) return true;
    error = "--widgetset fltk: cannot open the display";
    return false;
#else
    if (name.empty()) return true;
    error = "--widgetset fltk: this pyhost is built without the FLTK widgetset";
    return false;
#endif
}

} // namespace pyhost::app
