#include "wrappers/EventKinds.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "bridge/Py_Misc.h"
#include "bridge/internal/EventHandlerCall.h"
#include "engine/PythonEngine.h"

#include <span>

namespace pyhost {

using py::PPyObject;

const char* EventArgName(EventArg arg) noexcept {
    switch (arg) {
    case EventArg::Sender:
        return "sender";
    case EventArg::Object:
        return "object";
    case EventArg::Integer:
        return "integer";
    case EventArg::Boolean:
        return "Boolean";
    case EventArg::String:
        return "string";
    case EventArg::Enumeration:
        return "enumeration";
    case EventArg::Set:
        return "set";
    case EventArg::Rect:
        return "TRect";
    case EventArg::VarInteger:
        return "var integer";
    case EventArg::VarWord:
        return "var word";
    case EventArg::VarBoolean:
        return "var Boolean";
    case EventArg::VarString:
        return "var string";
    case EventArg::VarCloseAction:
        return "var close action";
    case EventArg::VarObject:
        return "var object";
    case EventArg::VarNone:
        return "var None";
    case EventArg::None:
        return "None";
    }
    return "?";
}

namespace detail {

bool TEventCall::Linked() noexcept {
    TPythonEngine* e = PythonEngineOrNull();
    if (!e || !e->Initialized()) return false;
    engine_ = e;
    assoc_ = GetBackLink(host_);
    // No instance: nothing to call, so nothing is made either.
    inst_ = assoc_ ? assoc_->PythonInst() : nullptr;
    return inst_ != nullptr;
}

TEventCall::~TEventCall() {
    if (!assoc_) return; // nothing was made
    TPythonEngine& e = *engine_;
    e.Py_XDECREF(result_);
    for (int i = 0; i < count_; ++i) {
        e.Py_XDECREF(entries_[i]);
        e.Py_XDECREF(starts_[i]);
    }
}

void TEventCall::Set(int index, PPyObject entry) noexcept {
    // Making any argument but the host's own instance may have run Python
    // code (a collection, a finaliser), which may have cut the host's link:
    // the call then checks the link again.
    if (entry != inst_) linkUnchecked_ = true;
    entries_[index] = entry;
}

PPyObject TEventCall::ObjectArg(vcl::TObject* obj, const TEventSite& site) {
    // Most objects passed are the host itself, whose instance the link
    // already names: no second look-up of the back link.
    if (obj == host_) {
        engine_->Py_INCREF(inst_);
        return inst_;
    }
    return detail::ObjectArg(obj, site);
}

void TEventCall::SetBoxed(int index, PPyObject value) noexcept {
    linkUnchecked_ = true; // as in Set
    if (!value) return;
    starts_[index] = value;
    if (TPyVarArg* box = CreateVarArg(value)) entries_[index] = box->GetSelf();
}

bool TEventCall::Execute(const TEventName& name) {
    // An argument that could not be made left its error pending; the
    // method must not run with it.
    if (engine_->PyErr_Occurred()) CheckError();
    // The entries stay ours whatever the handler does, so the boxes can be
    // read back after it and are released once, here or in the destructor.
    const std::span<const PPyObject> args(entries_, static_cast<std::size_t>(count_));
    result_ = bridge_detail::CallEventHandler(*engine_, name, assoc_,
                                              linkUnchecked_ ? nullptr : inst_, args, true);
    return result_ != nullptr;
}

PPyObject TEventCall::ChangedValue(int index) const noexcept {
    PPyObject box = entries_[index];
    if (!box || !PyVarArg_Check(box)) return nullptr;
    PPyObject value = ExtractValueOfVarArg(box);
    return value == starts_[index] ? nullptr : value;
}

void ForwardNotification(vcl::TObject* host, vcl::TObject* sender, const TEventSite& site,
                         const TEventName& name) {
    TPythonEngine* engine = PythonEngineOrNull();
    if (!engine || !engine->Initialized()) return;
    TPythonEngine& e = *engine;
    THostAssoc* assoc = GetBackLink(host);
    PPyObject inst = assoc ? assoc->PythonInst() : nullptr;
    if (!inst) return; // no link, no instance: nothing is called
    // As for every kind: an error left pending never reaches the handler.
    if (e.PyErr_Occurred()) CheckError();
    // The sender is nearly always the host, whose instance the link names;
    // making any other instance may run Python code, so the link is then
    // checked again by the call.
    const bool self = sender == host;
    PPyObject arg = self ? inst : ObjectArg(sender, site);
    if (!arg) {
        CheckError();
        return;
    }
    if (self) e.Py_INCREF(arg);
    PPyObject result = nullptr;
    try {
        result = bridge_detail::CallEventHandler(e, name, assoc, self ? inst : nullptr,
                                                 std::span<const PPyObject>(&arg, 1), true);
    } catch (...) {
        e.Py_DECREF(arg);
        throw;
    }
    e.Py_DECREF(arg);
    e.Py_XDECREF(result);
}

PPyObject ObjectArg(vcl::TObject* obj, const TEventSite& site) {
    if (!obj) return GetPythonEngine().ReturnNone();
    return GetPythonObject(obj, site.unit, site.className);
}

// Integers and Booleans go to Python as a Variant of their type would,
// without making one.
PPyObject IntegerArg(std::int64_t value) {
    return GetPythonEngine().PyLong_FromLongLong(value);
}

PPyObject BooleanArg(bool value) {
    return GetPythonEngine().PyBool_FromLong(value ? 1 : 0);
}

PPyObject StringArg(const std::string& value) {
    return GetPythonEngine().VariantAsPyObject(vcl::Variant(value));
}

PPyObject EnumerationArg(long ordinal) {
    return GetPythonEngine().PyLong_FromLong(ordinal);
}

PPyObject SetArg(std::uint32_t bits, int size) {
    unsigned char block[4] = {};
    for (int i = 0; i < size && i < 4; ++i)
        block[i] = static_cast<unsigned char>(bits >> (8 * i));
    return SetToList(block, size < 4 ? size : 4);
}

PPyObject RectArg(const vcl::TRect& rect) {
    TPyRect* r = CreateRect(rect);
    return r ? r->GetSelf() : nullptr;
}

PPyObject NoneArg() noexcept {
    return GetPythonEngine().ReturnNone();
}

std::int64_t IntegerResult(PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    // A plain int within 64 bits, by far the most frequent, converts as
    // through a Variant without making one; anything else goes that way.
    if (e.PyInt_Check(value)) {
        int overflow = 0;
        const long long v = e.PyLong_AsLongLongAndOverflow(value, &overflow);
        if (overflow == 0) return v;
    }
    return e.PyObjectAsVariant(value).AsInt64();
}

bool BooleanResult(PPyObject value) {
    return GetPythonEngine().PyObjectAsVariant(value).AsBoolean();
}

std::string StringResult(PPyObject value) {
    return GetPythonEngine().PyObjectAsVariant(value).AsString();
}

vcl::TObject* ObjectResult(PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    vcl::TObject* obj = GetObjectOf(value);
    if (!obj && e.PyErr_Occurred()) {
        // Neither None nor a linked instance: the parameter becomes nil and
        // the script's mistake is reported like any other error it makes,
        // without leaving the error pending for whatever runs next.
        e.PyErr_Print();
    }
    return obj;
}

} // namespace detail

} // namespace pyhost
