#include "extension/MethodsContainer.h"

#include "engine/PythonEngine.h"

#include "vcl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pyhost {

VCL_DEFINE_CLASS(TMethodsContainer, TEngineClient, "PythonEngine", {}, true, nullptr)

namespace {

// A zero-filled block of `entries` method definitions.
std::unique_ptr<py::PyMethodDef[]> NewTable(int entries) {
    const auto count = static_cast<std::size_t>(entries);
    auto* block = new (std::nothrow) py::PyMethodDef[count];
    if (!block) throw vcl::EOutOfMemory("Out of memory");
    // Every byte, padding included: the free entries are all zeros.
    std::memset(static_cast<void*>(block), 0, count * sizeof(py::PyMethodDef));
    return std::unique_ptr<py::PyMethodDef[]>(block);
}

/// What a function of a destroyed component does when a script calls it.
py::PPyObject RefuseGoneMethod(py::PPyObject, py::PPyObject) noexcept {
    TPythonEngine* engine = PythonEngineOrNull();
    if (engine && engine->Initialized())
        engine->PyErr_SetString(*engine->PyExc_RuntimeError,
                                "The host component of this function no longer exists");
    return nullptr;
}

/// The code of the thunk behind a function that may throw: `function` is
/// the function itself.
py::PPyObject CallAtBoundary(void* function, py::PPyObject self, py::PPyObject args) noexcept {
    return RunAtBoundary([&] { return CallBackAs<py::PyCFunction>(function)(self, args); });
}

} // namespace

TMethodsContainer::TMethodsContainer(vcl::TComponent* owner) : TEngineClient(owner) {
    AllocMethods();
}

TMethodsContainer::~TMethodsContainer() {
    RetireMethods();
    FreeMethods();
}

void TMethodsContainer::RetireMethods() noexcept {
    TPythonEngine* engine = PythonEngineOrNull();
    if (!engine || !engine->Initialized() || methodCount_ == 0) return;
    try {
        // Older blocks too: a function made before the table grew points there.
        for (auto& block : blocks_)
            for (py::PyMethodDef* e = block.get(); e->ml_name; ++e) {
                e->ml_meth = &RefuseGoneMethod;
                e->ml_flags = py::meth::VarArgs;
            }
        for (auto& block : blocks_)
            KeepForInterpreter(std::shared_ptr<py::PyMethodDef[]>(std::move(block)));
        KeepForInterpreter(std::make_shared<std::deque<std::string>>(std::move(texts_)));
    } catch (...) {
        // Out of memory while keeping them: the blocks not yet moved are
        // released below as usual.
    }
    blocks_.erase(std::remove(blocks_.begin(), blocks_.end(), nullptr), blocks_.end());
}

void TMethodsContainer::AllocMethods() {
    FreeMethods();
    blocks_.reserve(1);
    blocks_.push_back(NewTable(MethodsGrowth + 1));
    methods_ = blocks_.back().get();
    allocatedCount_ = MethodsGrowth;
    methodCount_ = 0;
}

void TMethodsContainer::FreeMethods() noexcept {
    blocks_.clear();
    methods_ = nullptr;
    allocatedCount_ = 0;
    methodCount_ = 0;
}

void TMethodsContainer::ReallocMethods() {
    // Everything that can fail happens before the container changes, so after
    // a failure the counts still describe the block held.
    const int allocated = allocatedCount_ + MethodsGrowth;
    blocks_.reserve(blocks_.size() + 1);
    std::unique_ptr<py::PyMethodDef[]> block = NewTable(allocated + 1);
    std::copy(methods_, methods_ + methodCount_, block.get());
    blocks_.push_back(std::move(block));
    methods_ = blocks_.back().get();
    allocatedCount_ = allocated;
}

py::PyMethodDef* TMethodsContainer::GetMethods(int index) const {
    if (index < 0 || index > methodCount_)
        throw vcl::Exception(vcl::Format("%s: Index %d out of range", {ClassName(), index}));
    return &methods_[index];
}

py::PyMethodDef* TMethodsContainer::AddMethod(const char* name, THostFunction function,
                                              const char* doc) {
    if (methodCount_ == allocatedCount_) ReallocMethods();
    py::PyMethodDef* entry = GetMethods(methodCount_);
    entry->ml_name = name;
    entry->ml_meth = function;
    entry->ml_flags = py::meth::VarArgs;
    entry->ml_doc = doc;
    ++methodCount_;
    return entry;
}

py::PyMethodDef* TMethodsContainer::AddMethod(const std::string& name, THostFunction function,
                                              const std::string& doc) {
    const char* keptName = KeepText(name);
    return AddMethod(keptName, function, doc.empty() ? nullptr : KeepText(doc));
}

py::PyMethodDef* TMethodsContainer::AddMethod(const char* name, py::PyCFunction function,
                                              const char* doc) {
    if (!function) return AddMethod(name, THostFunction{}, doc);
    return AddHostMethod(name, THostMethod{&CallAtBoundary, CodeAddress(function)}, doc);
}

py::PyMethodDef* TMethodsContainer::AddMethod(const std::string& name, py::PyCFunction function,
                                              const std::string& doc) {
    const char* keptName = KeepText(name);
    return AddMethod(keptName, function, doc.empty() ? nullptr : KeepText(doc));
}

py::PyMethodDef* TMethodsContainer::AddHostMethod(const char* name, THostMethod method,
                                                  const char* doc) {
    void* thunk =
        GetOfObjectCallBack(TCallBack{CodeAddress(method.Code), method.Data}, 2, TCallType::cdecl);
    try {
        return AddMethod(name, CallBackAs<THostFunction>(thunk), doc); // the code never throws
    } catch (...) {
        DeleteCallBack(thunk);
        throw;
    }
}

py::PyMethodDef* TMethodsContainer::AddHostMethod(const std::string& name, THostMethod method,
                                                  const std::string& doc) {
    const char* keptName = KeepText(name);
    return AddHostMethod(keptName, method, doc.empty() ? nullptr : KeepText(doc));
}

const char* TMethodsContainer::KeepText(const std::string& text) {
    // A deque never moves its elements when it grows, so the pointers stay valid.
    texts_.push_back(text);
    return texts_.back().c_str();
}

} // namespace pyhost
