#pragma once
// The pybind11 peers of the benchmarks (bench/peer/Pybind11Peer.cpp, built
// into a benchmark where pybind11 is found: PYHOST_BENCH_PYBIND11). Plain
// declarations only: the engine's interpreter declarations and Python.h do
// not mix in one translation unit. Everything runs in the interpreter the
// engine started, on its thread, in __main__.

namespace pyhost::bench {

/// Keeps the embedded module "pbpeer" in the program (call it once before
/// the interpreter starts): `Peer` (property `Tag`, method `Items`), `f()`
/// and `Sized` (`repr` and `len`).
void LinkPybind11Peer();
/// `pybind11::exec(code)` in __main__.
void Pybind11Exec(const char* code);
/// `pybind11::eval(expression)` in __main__, the result dropped.
void Pybind11Eval(const char* expression);

/// A Python object (the value of an expression in __main__) that pybind11
/// calls from C++.
class TPybind11Caller {
public:
    /// Holds the value of `expression`.
    explicit TPybind11Caller(const char* expression);
    ~TPybind11Caller();
    TPybind11Caller(const TPybind11Caller&) = delete;
    TPybind11Caller& operator=(const TPybind11Caller&) = delete;
    /// Calls it with (7, 2.5, "text"), the result dropped.
    void CallWithValues() const;
    /// Calls it with the object `argument` holds, the result dropped.
    void CallWith(const TPybind11Caller& argument) const;

private:
    void* target_ = nullptr;
};

} // namespace pyhost::bench
