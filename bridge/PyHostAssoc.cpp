#include "bridge/PyHostAssoc.h"

#include "bridge/internal/BridgeSupport.h"
#include "bridge/LiveObjects.h"
#include "vcl/Classes.h"

namespace pyhost {

using bridge_detail::SetError;
using bridge_detail::TPyRef;
using py::PPyObject;

THostAssocType* gHostAssocType = nullptr;

// ---- THostAssoc ---------------------------------------------------------------

THostAssoc::THostAssoc(TPythonType* pythonType) : TPyObject(pythonType) {
    TLiveObjects::AssocCreated(this);
}

THostAssoc::~THostAssoc() {
    try {
        SetHostObj(nullptr);
    } catch (...) {
        // A host destructor that throws cannot be helped here; the link is
        // gone either way.
        UnlinkHost();
        hostObj_ = nullptr;
    }
    SetPythonInst(nullptr);
    TLiveObjects::AssocDestroyed(this);
}

vcl::TObject* THostAssoc::HostObj() const noexcept {
    return hostGuard_ && hostGuard_->Alive() ? hostObj_ : nullptr;
}

void THostAssoc::LinkHost(vcl::TObject* value) {
    hostObj_ = value;
    hostGuard_.reset();
    if (value) {
        hostGuard_ = std::make_unique<vcl::TObjectGuard>(value);
        TLiveObjects::Link(this, value);
    }
}

void THostAssoc::UnlinkHost() noexcept {
    if (hostObj_)
        TLiveObjects::Unlink(this, hostObj_);
    hostGuard_.reset();
}

void THostAssoc::SetHostObj(vcl::TObject* value) {
    vcl::TObject* old = HostObj();
    if (hostObj_ == value && old == value)
        return;
    UnlinkHost();
    if (owns_ && old && old != value) {
        // Every other link to the object is cut before it goes, so that no
        // association is left with a dangling host pointer. While it is being
        // freed, hostObj_ still names it: a wrapped subclass empties us
        // through ClearInterface from its destructor.
        TLiveObjects::HostDestroyed(old);
        hostObj_ = old;
        delete old;
    }
    hostObj_ = nullptr;
    LinkHost(value);
}

namespace {
/// Releases a reference while the interpreter that counted it still runs.
void ReleaseLive(PPyObject obj) noexcept {
    if (obj && bridge_detail::PythonRunning())
        PythonEngineOrNull()->Py_DECREF(obj);
}
} // namespace

PPyObject THostAssoc::PythonInst() const noexcept {
    if (owns_ || !pythonInst_)
        return pythonInst_;
    if (!instRef_ || !bridge_detail::PythonRunning())
        return nullptr;
    // Calling a weak reference gives its object, or None once it died.
    TPythonEngine* e = PythonEngineOrNull();
    PPyObject alive = e->PyObject_CallObject(instRef_, nullptr);
    if (!alive) {
        e->PyErr_Clear();
        return nullptr;
    }
    e->Py_DECREF(alive);
    return alive == pythonInst_ ? pythonInst_ : nullptr;
}

void THostAssoc::SetPythonInst(PPyObject value) noexcept {
    PPyObject previous = std::exchange(pythonInst_, nullptr);
    ReleaseLive(std::exchange(instRef_, nullptr));
    if (owns_)
        ReleaseLive(previous);
    if (!value)
        return;
    if (owns_) {
        TPythonEngine::Py_INCREF(value);
    } else {
        TPythonEngine* e = PythonEngineOrNull();
        TPyRef weak(e ? e->PyImport_ImportModule("_weakref") : nullptr);
        PPyObject ref = weak ? e->PyObject_CallMethod(weak.get(), "ref", "(O)", {value}) : nullptr;
        if (!ref)
            return; // the error says why; the instance stays unlinked
        instRef_ = ref;
    }
    pythonInst_ = value;
}

void THostAssoc::ClearHostObj() noexcept {
    UnlinkHost();
    hostObj_ = nullptr;
}

void THostAssoc::ClearPythonInst() noexcept {
    pythonInst_ = nullptr;
    ReleaseLive(std::exchange(instRef_, nullptr));
}

namespace {
const char* const kHostObject = "HOST_OBJECT";
const char* const kPythonInst = "PYTHON_INST";

std::string Quoted(const char* format, const char* key) { return vcl::Format(format, {key}); }
} // namespace

PPyObject THostAssoc::GetAttr(const char* key) {
    TPythonEngine& e = GetPythonEngine();
    if (vcl::SameText(key, kHostObject))
        return e.PyLong_FromLongLong(static_cast<long long>(reinterpret_cast<std::intptr_t>(HostObj())));
    if (vcl::SameText(key, kPythonInst)) {
        // An association without instance answers None rather than failing.
        PPyObject inst = PythonInst();
        inst = inst ? inst : e.Py_None();
        e.Py_INCREF(inst);
        return inst;
    }
    SetUnknownAttributeError(key);
    return nullptr;
}

int THostAssoc::SetAttr(const char* key, PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    if (!vcl::SameText(key, kHostObject)) {
        SetUnknownAttributeError(key);
        return -1;
    }
    if (!value || !e.PyInt_Check(value)) {
        SetError(e.PyExc_AttributeError, Quoted("Attribute \"%s\" needs an integer", key));
        return -1;
    }
    int overflow = 0;
    long long address = e.PyLong_AsLongLongAndOverflow(value, &overflow);
    if (address == -1 && e.PyErr_Occurred())
        e.PyErr_Clear();
    vcl::TObject* target = nullptr;
    if (address != 0 || overflow != 0) {
        // A number from a script becomes an object only when it is the
        // address of a live host object that one of our associations links.
        target = overflow ? nullptr : TLiveObjects::FindHost(static_cast<std::intptr_t>(address));
        if (!target) {
            SetError(e.PyExc_AttributeError,
                     Quoted("Attribute \"%s\" needs the address of a live host object", key));
            return -1;
        }
        // An owning association frees what it holds: taking an object that
        // someone else owns or frees would free it twice.
        if (owns_ && target != HostObj()) {
            SetError(e.PyExc_AttributeError,
                     Quoted("Attribute \"%s\" of an owning association only takes its own host "
                            "object or 0",
                            key));
            return -1;
        }
    }
    SetHostObj(target);
    return 0;
}

PPyObject THostAssoc::Repr() {
    TPythonEngine& e = GetPythonEngine();
    vcl::TObject* host = HostObj();
    PPyObject inst = PythonInst();
    std::string text;
    if (host && inst) {
        std::string cls = host->ClassName();
        text = vcl::Format("<HostAssoc: (Host: %s at %p) / (Python: %s at %p)>",
                           {cls, static_cast<void*>(host), e.PyObjectAsString(inst),
                            static_cast<void*>(inst)});
    } else if (host) {
        std::string cls = host->ClassName();
        text = vcl::Format("<HostAssoc: (Host: %s at %p) / (Python: None)>",
                           {cls, static_cast<void*>(host)});
    } else if (inst) {
        text = vcl::Format("<HostAssoc: (Host: None) / (Python: %s at %p)>",
                           {e.PyObjectAsString(inst), static_cast<void*>(inst)});
    } else {
        text = "<HostAssoc: Empty>";
    }
    return e.MakePyString(text);
}

// ---- THostAssocType -------------------------------------------------------------

VCL_DEFINE_CLASS(THostAssocType, TPythonType, "PyHostAssoc", {}, true, nullptr)

// ---- Free functions -----------------------------------------------------------------

THostAssoc* CreateHostAssocWith(vcl::TObject* host, PPyObject inst, bool owns) {
    THostAssoc* assoc = bridge_detail::CreateOfType<THostAssoc>(gHostAssocType);
    if (!assoc)
        return nullptr;
    assoc->SetOwns(owns);
    assoc->SetHostObj(host);
    assoc->SetPythonInst(inst);
    if (inst && !assoc->PythonInst()) {
        // No weak reference to it can be made: link nothing, free nothing.
        assoc->ClearHostObj();
        PPyObject error[3];
        GetPythonEngine().PyErr_Fetch(&error[0], &error[1], &error[2]);
        GetPythonEngine().Py_DECREF(assoc->GetSelf());
        GetPythonEngine().PyErr_Restore(error[0], error[1], error[2]);
        return nullptr;
    }
    return assoc;
}

THostAssoc* CreateHostAssoc(vcl::TObject* host, PPyObject inst) {
    return CreateHostAssocWith(host, inst, true);
}

bool PyHostAssoc_Check(PPyObject obj) noexcept { return bridge_detail::IsOfType(obj, gHostAssocType); }

void PyHostAssoc::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    bridge_detail::InitTypeOnce(gHostAssocType, owner, engine, "HostAssoc");
}

} // namespace pyhost
