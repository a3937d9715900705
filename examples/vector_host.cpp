// A host program that publishes a vector type and a host variable to Python,
// then runs a script that uses both.
//
//   module "vectors":  Vector (the type) and CreateVector(x, y, …)
//   a Vector offers:   +, len(), v[i], v[i:j], repr(), v.norm()
//   __main__.limit:    a host variable; the script reads and writes limit.value
//
// Run: build/default/examples/example_vector_host

#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"
#include "extension/PythonHostVar.h"
#include "extension/PythonModule.h"
#include "extension/PythonType.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace pyhost;

namespace {

/// A vector of numbers, implemented by the host.
class TVector : public TPyObject {
public:
    std::vector<double> Items;

    explicit TVector(TPythonType* type) : TPyObject(type) {}
    /// CreateVector(x, y, …): every argument must be a number.
    TVector(TPythonType* type, py::PPyObject args) : TPyObject(type) {
        auto& py = GetPythonEngine();
        for (py::Py_ssize_t i = 0; i < py.PyTuple_Size(args); ++i) {
            double x = py.PyFloat_AsDouble(py.PyTuple_GetItem(args, i));
            if (x == -1.0 && py.PyErr_Occurred())
                return; // the creation function reports the TypeError
            Items.push_back(x);
        }
    }

    /// v.norm(): the Euclidean length.
    static void RegisterMethods(TPythonType* type) {
        type->AddMethod("norm", &Norm, "the Euclidean length of the vector");
    }
    static py::PPyObject Norm(py::PPyObject self, py::PPyObject) noexcept {
        double sum = 0;
        for (double x : static_cast<TVector*>(PythonToHost(self))->Items)
            sum += x * x;
        return GetPythonEngine().PyFloat_FromDouble(std::sqrt(sum));
    }

    /// v + w: element by element; both must have the same length.
    py::PPyObject NbAdd(py::PPyObject other) override {
        auto& py = GetPythonEngine();
        if (other->ob_type != ob_type) {
            py.Py_INCREF(py._Py_NotImplementedStruct);
            return py._Py_NotImplementedStruct;
        }
        auto* w = static_cast<TVector*>(PythonToHost(other));
        if (w->Items.size() != Items.size())
            throw vcl::Exception("vectors of different lengths cannot be added");
        py::PPyObject result = PythonType->CreateInstance();
        auto* sum = static_cast<TVector*>(PythonToHost(result));
        for (std::size_t i = 0; i < Items.size(); ++i)
            sum->Items.push_back(Items[i] + w->Items[i]);
        return result;
    }
    py::Py_ssize_t SqLength() override { return static_cast<py::Py_ssize_t>(Items.size()); }
    py::PPyObject SqItem(py::Py_ssize_t i) override {
        if (i < 0 || i >= SqLength()) {
            GetPythonEngine().PyErr_SetString(*GetPythonEngine().PyExc_IndexError,
                                              "vector index out of range");
            return nullptr;
        }
        return GetPythonEngine().PyFloat_FromDouble(Items[static_cast<std::size_t>(i)]);
    }
    /// v[i:j]: a new vector.
    py::PPyObject SqSlice(py::Py_ssize_t i1, py::Py_ssize_t i2) override {
        py::Py_ssize_t n = SqLength();
        i1 = std::clamp<py::Py_ssize_t>(i1, 0, n);
        i2 = std::clamp<py::Py_ssize_t>(i2, i1, n);
        py::PPyObject result = PythonType->CreateInstance();
        static_cast<TVector*>(PythonToHost(result))
            ->Items.assign(Items.begin() + i1, Items.begin() + i2);
        return result;
    }
    py::PPyObject Repr() override {
        std::string text = "Vector(";
        for (std::size_t i = 0; i < Items.size(); ++i)
            text += (i ? ", " : "") + vcl::Format("%g", {Items[i]});
        return GetPythonEngine().PyUnicode_FromString((text + ")").c_str());
    }
};

/// Tells the host when the script changes the limit.
struct TLimitWatcher {
    void Changed(vcl::TObject* sender) {
        auto* var = static_cast<TPythonHostVar*>(sender);
        std::printf("[host] limit changed to %s\n", var->GetValueAsString().c_str());
    }
};

const char* const kScript = R"(
import vectors

a = vectors.CreateVector(3, 4)
b = vectors.CreateVector(1, 2)
c = a + b
print("a =", a, " b =", b, " a + b =", c)
print("len(c) =", len(c), " c[0] =", c[0], " c[-1] =", c[-1], " c[:1] =", c[:1])
print("norm of a =", a.norm())

print("limit from the host:", limit.value)
long_ones = [v for v in (a, b, c) if v.norm() > limit.value]
print("vectors longer than the limit:", long_ones)
limit.value = max(v.norm() for v in (a, b, c))

try:
    a + vectors.CreateVector(1, 2, 3)
except Exception as e:
    print("adding vectors of different lengths:", e)
)";

} // namespace

int main() {
    try {
        TLimitWatcher watcher;
        vcl::TComponent form(nullptr); // owns the components; frees the engine last
        auto* engine = new TPythonEngine(&form);

        auto* module = new TPythonModule(&form);
        module->SetModuleName("vectors");
        module->SetEngine(engine);

        auto* vectorType = new TPythonType(&form);
        vectorType->SetTypeName("Vector");
        vectorType->Services().Number = {nsAdd};
        vectorType->Services().Sequence = {ssLength, ssItem, ssSlice};
        vectorType->SetPyObjectClass<TVector>();
        vectorType->SetModule(module); // publishes CreateVector
        vectorType->SetEngine(engine);

        auto* limit = new TPythonHostVar(&form);
        limit->SetVarName("limit");
        limit->OnChange.Bind(&watcher, &TLimitWatcher::Changed);
        limit->SetEngine(engine);

        engine->LoadDll(); // starts the interpreter and the components above
        limit->SetValue(4.0);
        engine->ExecString(kScript);
        std::printf("[host] limit is now %s\n", limit->GetValueAsString().c_str());
        return 0;
    } catch (const vcl::Exception& e) {
        std::fprintf(stderr, "vector_host: %s\n", e.Message.c_str());
        return 1;
    }
}
