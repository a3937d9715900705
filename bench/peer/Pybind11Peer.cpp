// The pybind11 peers of the benchmarks, in a translation unit of their own
// (Python.h and the engine's own interpreter declarations do not mix): an
// embedded module "pbpeer" whose function, classes, property and method do
// what the host side's do, and the C++ side of pybind11 (exec, eval, calls
// of Python objects) reached through plain functions (bench/Pybind11Peer.h).

#include "../Pybind11Peer.h"

#include <pybind11/embed.h>

#include <string>

namespace py = pybind11;

namespace {

struct TPeer {
    long count = 0;
    long Get() const { return count; }
    void Set(long v) { count = v; }
    long Item(long i) const { return i + count; }
};

// Same bodies as the host type's slots.
struct TSized {};

long gCalls = 0;

py::dict Main() {
    return py::module_::import("__main__").attr("__dict__");
}

} // namespace

PYBIND11_EMBEDDED_MODULE(pbpeer, m) {
    py::class_<TPeer>(m, "Peer")
        .def(py::init<>())
        .def_property("Tag", &TPeer::Get, &TPeer::Set)
        .def("Items", &TPeer::Item);
    m.def("f", [] { ++gCalls; });
    py::class_<TSized>(m, "Sized")
        .def(py::init<>())
        .def("__repr__", [](const TSized&) { return std::string("<bench>"); })
        .def("__len__", [](const TSized&) { return 3; });
}

namespace pyhost::bench {

void LinkPybind11Peer() {}

void Pybind11Exec(const char* code) {
    py::dict main = Main();
    py::exec(code, main);
}

void Pybind11Eval(const char* expression) {
    py::dict main = Main();
    py::object result = py::eval(expression, main);
}

TPybind11Caller::TPybind11Caller(const char* expression) {
    target_ = py::eval(expression, Main()).release().ptr();
}

TPybind11Caller::~TPybind11Caller() {
    py::handle(static_cast<PyObject*>(target_)).dec_ref();
}

void TPybind11Caller::CallWithValues() const {
    py::handle f(static_cast<PyObject*>(target_));
    f(7, 2.5, "text");
}

void TPybind11Caller::CallWith(const TPybind11Caller& argument) const {
    py::handle f(static_cast<PyObject*>(target_));
    f(py::handle(static_cast<PyObject*>(argument.target_)));
}

} // namespace pyhost::bench
