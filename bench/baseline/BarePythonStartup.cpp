// The baseline of the engine start-up benchmark: what a program that links
// libpython pays to start and stop the interpreter.

#include <Python.h>

int main() {
    Py_Initialize();
    return Py_FinalizeEx() < 0 ? 1 : 0;
}
