#include "engine/Boundary.h"

#include "engine/PythonEngine.h"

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
