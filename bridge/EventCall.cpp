#include "bridge/EventCall.h"

#include "bridge/Py_Misc.h"
#include "engine/PythonEngine.h"
#include "vcl/Classes.h"

namespace pyhost {

TPyRef CallEvent(const std::string& name, THostAssoc* assoc, std::span<const TPyRef> args) {
    TPythonEngine& e = GetPythonEngine();
    // The list gets references of its own, so the caller's stay whatever
    // ExecuteEvent does with the list's.
    vcl::TList list;
    for (const TPyRef& a : args)
        list.Add(a.get());
    for (const TPyRef& a : args)
        e.Py_XINCREF(a.get());
    // ExecuteEvent raises only once the tuple has taken the list's
    // references over, and it releases the tuple before it does.
    PPyObject tuple = nullptr;
    TPyRef result(ExecuteEvent(name, assoc, &list, tuple));
    if (tuple) {
        e.Py_DECREF(tuple); // it owns the list's references
    } else {
        for (const TPyRef& a : args)
            e.Py_XDECREF(a.get()); // nothing was consumed
    }
    return result;
}

} // namespace pyhost
