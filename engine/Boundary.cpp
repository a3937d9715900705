#include "engine/Boundary.h"

#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"

#include <mutex>
#include <new>
#include <vector>

namespace pyhost {

namespace {

std::mutex gTranslatorsMutex;

std::vector<TExceptionTranslator>& Translators() {
    static std::vector<TExceptionTranslator> translators;
    return translators;
}

void SetBuiltInError(const std::exception_ptr& error, TPythonEngine& engine) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        engine.PyErr_NoMemory();
    } catch (const vcl::EOutOfMemory&) {
        engine.PyErr_NoMemory();
    } catch (const vcl::ERangeError& e) {
        // a number the host's type cannot hold, as Python reports it
        engine.PyErr_SetString(*engine.PyExc_OverflowError, e.what());
    } catch (const EPythonError& e) {
        // A host exception without an original Python exception (the host
        // raised it itself) goes back as the Python class it stands for:
        // a script calling host code catches ZeroDivisionError, not RuntimeError.
        // When the class is the one it was translated from, the value text
        // alone is the message; otherwise the full message keeps the name.
        PPyObject cls = engine.PythonErrorClass(e);
        if (!cls) cls = *engine.PyExc_RuntimeError;
        const std::string clsName = engine.GetAttrString(cls, "__name__").value_or("");
        const bool same = !e.ExceptionName.empty() && e.ExceptionName == clsName;
        PPyObject text = engine.MakePyString(same ? e.ExceptionValue : e.Message);
        engine.PyErr_Clear();
        if (text) {
            engine.PyErr_SetObject(cls, text);
            engine.Py_DECREF(text);
        } else {
            engine.PyErr_SetString(cls, "");
        }
    } catch (const std::exception& e) {
        engine.PyErr_SetString(*engine.PyExc_RuntimeError, e.what());
    } catch (...) {
        engine.PyErr_SetString(*engine.PyExc_RuntimeError, "Unknown C++ exception");
    }
}

} // namespace

void RegisterExceptionTranslator(TExceptionTranslator translator) {
    std::lock_guard lock(gTranslatorsMutex);
    Translators().push_back(translator);
}

void SetPythonErrorFromException(const std::exception_ptr& error) noexcept {
    TPythonEngine* engine = PythonEngineOrNull();
    if (!engine || !engine->Initialized() || !error) return;
    // A Python error that passed through host code goes back as itself: its
    // own class (which a script may have defined), value and traceback.
    try {
        std::rethrow_exception(error);
    } catch (const EPythonError& e) {
        if (e.RestorePythonError()) return;
    } catch (...) {
    }
    try {
        std::vector<TExceptionTranslator> translators;
        {
            std::lock_guard lock(gTranslatorsMutex);
            translators = Translators();
        }
        for (auto it = translators.rbegin(); it != translators.rend(); ++it)
            if ((*it)(error, *engine)) return;
    } catch (...) {
        // A translator that fails falls back to the built-in mapping.
    }
    try {
        SetBuiltInError(error, *engine);
    } catch (...) {
    }
}

} // namespace pyhost
