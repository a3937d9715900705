// Stream redirection: the `pyio` module, whose functions call into the
// engine's input/output component, and the script that puts one object
// forwarding to it in place of sys.stdout, sys.stderr and sys.stdin.

#include "engine/internal/PyioModule.h"
#include "engine/Boundary.h"
#include "engine/IEngineClient.h"
#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"

#include <cstring>
#include <string>
#include <string_view>

namespace pyhost {

namespace {

/// The full text of a string object (a `str`, its subclasses, or `bytes`)
/// as UTF-8 bytes, viewing the object's own buffer where it can (`store`
/// holds the text otherwise); characters that came from undecodable bytes
/// go back to those bytes. False for any other object, or with a Python
/// error set when the text cannot be encoded.
bool TextOf(TPythonEngine& e, PPyObject ob, std::string_view& text, std::string& store) {
    PPyTypeObject type = ob->ob_type;
    if (type == e.PyUnicode_Type || e.PyType_IsSubtype(type, e.PyUnicode_Type)) {
        py::Py_ssize_t size = 0;
        if (const char* utf8 = e.PyUnicode_AsUTF8AndSize(ob, &size)) {
            text = std::string_view(utf8, static_cast<std::size_t>(size));
            return true;
        }
        // Lone surrogates (bytes that were not UTF-8 when they came in).
        e.PyErr_Clear();
        PPyObject bytes = e.PyUnicode_AsEncodedString(ob, "utf-8", "surrogateescape");
        if (!bytes) return false;
        char* data = nullptr;
        py::Py_ssize_t length = 0;
        const bool ok = e.PyBytes_AsStringAndSize(bytes, &data, &length) == 0;
        if (ok) store.assign(data, static_cast<std::size_t>(length));
        e.Py_DECREF(bytes);
        text = store;
        return ok;
    }
    if (type == e.PyBytes_Type || e.PyType_IsSubtype(type, e.PyBytes_Type)) {
        char* data = nullptr;
        py::Py_ssize_t length = 0;
        if (e.PyBytes_AsStringAndSize(ob, &data, &length) != 0) return false;
        text = std::string_view(data, static_cast<std::size_t>(length));
        return true;
    }
    return false;
}

// pyio.write(text): hands a string's text to the input/output component;
// other objects are ignored. A failing host handler becomes a Python error.
PPyObject pyio_write(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        if (!args || e.PyTuple_Size(args) < 1) {
            e.PyErr_BadArgument();
            return nullptr;
        }
        if (e.RedirectIO && e.IO()) {
            std::string_view text;
            std::string store;
            if (TextOf(e, e.PyTuple_GetItem(args, 0), text, store))
                e.IO()->Write(text);
            else if (e.PyErr_Occurred())
                return nullptr;
        }
        return e.ReturnNone();
    });
}

// pyio.read(...): the text the input/output component supplies, cut at its
// first zero character; None when redirection is off. Arguments are ignored.
PPyObject pyio_read(PPyObject, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        if (!e.RedirectIO) return e.ReturnNone();
        std::string text;
        if (e.IO()) e.IO()->ReceiveData(text);
        const auto length = static_cast<py::Py_ssize_t>(std::strlen(text.c_str()));
        return e.PyUnicode_DecodeUTF8(text.c_str(), length, "surrogateescape");
    });
}

/// The setters' common form: one integer parsed with `format` (whose name
/// part the parser's errors quote), handed to `apply` when there is a
/// component; the fields change without the component's lock.
template <class Apply>
PPyObject SetFromInteger(PPyObject args, const char* format, Apply apply) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        int value = 0;
        if (!e.PyArg_ParseTuple(args, format, {&value})) return nullptr;
        if (e.IO()) apply(*e.IO(), value);
        return e.ReturnNone();
    });
}

// pyio.SetDelayWrites(flag)
PPyObject pyio_SetDelayWrites(PPyObject, PPyObject args) noexcept {
    return SetFromInteger(args, "i:SetDelayWrites",
                          [](TPythonInputOutput& io, int value) { io.SetDelayWrites(value != 0); });
}

// pyio.SetMaxLines(count)
PPyObject pyio_SetMaxLines(PPyObject, PPyObject args) noexcept {
    return SetFromInteger(args, "i:SetMaxLines",
                          [](TPythonInputOutput& io, int value) { io.SetMaxLines(value); });
}

// The interpreter keeps pointers into this table for the module's life.
py::PyMethodDef gPyioMethods[] = {
    {"write", &pyio_write, py::meth::VarArgs, "write(String) -> None"},
    {"read", &pyio_read, py::meth::VarArgs, "read() -> String"},
    {"SetDelayWrites", &pyio_SetDelayWrites, py::meth::VarArgs, "SetDelayWrites(Boolean) -> None"},
    {"SetMaxLines", &pyio_SetMaxLines, py::meth::VarArgs, "SetMaxLines(Integer) -> None"},
    {nullptr, nullptr, 0, nullptr},
};

const std::string kPyioName = "pyio";

} // namespace

// One object serves as standard output, error and input; print() writes
// the text and the line end in two calls, which the component joins. Every
// write reaches the component at once, so `flush` has nothing to do.
const char* const kRedirectScript = "import sys\n"
                                    "import pyio\n"
                                    "class DebugOutput:\n"
                                    "  def write(self, message):\n"
                                    "     pyio.write(message)\n"
                                    "  def flush(self):\n"
                                    "     pass\n"
                                    "  def readline(self, size=-1):\n"
                                    "     return pyio.read(size)\n"
                                    "out=DebugOutput()\n"
                                    "sys.stdin=sys.stderr=sys.stdout=out\n";

/// The `pyio` module as an engine client: made at once by `DoRedirectIO`,
/// so the client loop of start-up finds it initialised and skips it.
class TPyioModule : public vcl::TComponent, public IEngineClient {
    VCL_DECLARE_CLASS(TPyioModule)
public:
    TPyioModule(vcl::TComponent* owner, TPythonEngine& engine)
        : vcl::TComponent(owner), engine_(&engine) {
        engine.AddClient(this);
    }
    ~TPyioModule() override {
        if (engine_) engine_->RemoveClient(this);
    }

    void Initialize() override {
        module_ = engine_->Py_InitModule(kPyioName.c_str(), gPyioMethods);
        if (!module_) {
            engine_->PyErr_Clear();
            throw vcl::Exception("Could not create the pyio module");
        }
    }
    void Finalize() override { module_ = nullptr; }
    void ClearEngine() override {
        engine_ = nullptr;
        module_ = nullptr;
    }
    bool Initialized() const override { return module_ != nullptr; }
    const std::string& ClientName() const override { return Name(); }
    py::PyMethodDef* ClientMethods() noexcept override { return gPyioMethods; }
    const std::string* ClientModuleName() const noexcept override { return &kPyioName; }
    py::PPyObject ClientModuleObject() const noexcept override { return module_; }

private:
    TPythonEngine* engine_;
    py::PPyObject module_ = nullptr; // borrowed: sys.modules keeps it
};

VCL_DEFINE_CLASS(TPyioModule, vcl::TComponent, "PythonEngine", {}, false, nullptr)

vcl::TComponent* CreatePyioModule(vcl::TComponent* owner, TPythonEngine& engine) {
    auto* module = new TPyioModule(owner, engine);
    module->Initialize();
    return module;
}

} // namespace pyhost
