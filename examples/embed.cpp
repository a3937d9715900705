// The smallest useful host: start the interpreter, catch its output line by
// line, run and evaluate code, call a Python function with host values, and
// catch a Python error as a typed C++ exception.
//
// Run: build/default/examples/example_embed

#include "engine/PyRef.h"
#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"
#include "engine/PythonInputOutput.h"

#include <cstdio>
#include <string>

using namespace pyhost;

// A new list [7, 7] for the caller. Every new reference is held by a TPyRef
// until it is handed on, so an early return or an exception leaks nothing.
py::PPyObject MakeList(TPythonEngine& engine) {
    TPyRef list(engine.PyList_New(0)); // new: owned by `list`
    TPyRef item(engine.PyLong_FromLong(7));
    if (!list || !item) return nullptr;
    engine.PyList_Append(list.get(), item.get()); // borrows both; the list takes its own
    TPyRef first = TPyRef::Borrow(engine.PyList_GetItem(list.get(), 0)); // borrowed, now owned too
    engine.PyList_Append(list.get(), first.get());
    return list.release(); // the caller owns it now
}

int main() {
    vcl::TComponent form(nullptr); // owns the components, frees them at the end
    auto* io = new TPythonInputOutput(&form);
    // An event takes a lambda (or any callable), or an object and its member function.
    io->SetOnSendData(
        [](vcl::TObject*, const std::string& line) { std::printf("[python] %s\n", line.c_str()); });
    auto* engine = new TPythonEngine(&form);
    engine->SetIO(io); // sys.stdout, sys.stderr and sys.stdin go through io
    engine->LoadDll(); // load libpython, bind it, start the interpreter

    engine->ExecString("def area(w, h):\n    return w * h\nprint('hello from Python')");
    std::printf("6*7 = %s\n", engine->EvalStringAsStr("6*7").c_str());

    TPyRef area(engine->FindFunction("__main__", "area")); // a new reference, released here
    vcl::Variant result = engine->EvalFunction(area.get(), {3, 2.5});
    std::printf("area(3, 2.5) = %g\n", result.AsDouble());

    TPyRef list(MakeList(*engine));
    std::printf("MakeList() = %s\n", engine->PyObjectAsString(list.get()).c_str());

    try {
        engine->ExecString("1/0"); // the traceback goes to io first
    } catch (const EPyZeroDivisionError& e) {
        std::printf("caught %s: %s\n", e.ExceptionName.c_str(), e.ExceptionValue.c_str());
    }
    return 0;
}
