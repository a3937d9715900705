// The pybind11 peer of EngineStartup: a program that starts and stops the
// interpreter through pybind11's scoped interpreter.

#include <pybind11/embed.h>

int main() {
    pybind11::scoped_interpreter interpreter;
    return 0;
}
