// The pybind11 peer of the WrapperAccess benchmark, in a translation unit of
// its own (Python.h and the engine's own interpreter declarations do not
// mix): an embedded module "pbpeer" with one class whose integer property
// and method do what the host side's do.

#include <pybind11/embed.h>

namespace {

struct TPeer {
    long count = 0;
    long Get() const { return count; }
    void Set(long v) { count = v; }
    long Item(long i) const { return i + count; }
};

} // namespace

PYBIND11_EMBEDDED_MODULE(pbpeer, m) {
    pybind11::class_<TPeer>(m, "Peer")
        .def(pybind11::init<>())
        .def_property("Tag", &TPeer::Get, &TPeer::Set)
        .def("Items", &TPeer::Item);
}

/// Keeps the module's registration in the program.
void LinkPybind11Peer() {}
