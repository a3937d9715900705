#include "extension/EngineClient.h"

#include "engine/PythonEngine.h"

#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

namespace pyhost {

namespace {

const vcl::TPropInfo kEngineClientProps[] = {
    vcl::Prop<&TEngineClient::Engine, &TEngineClient::SetEngine>("Engine", vcl::tkClass,
                                                                 "TPythonEngine")
        .WithClass(TPythonEngine::StaticClass()),
    vcl::Prop<&TEngineClient::OnCreate, &TEngineClient::OnCreate>("OnCreate", vcl::tkMethod,
                                                                  "TNotifyEvent"),
    vcl::Prop<&TEngineClient::OnDestroy, &TEngineClient::OnDestroy>("OnDestroy", vcl::tkMethod,
                                                                    "TNotifyEvent"),
    vcl::Prop<&TEngineClient::OnFinalization, &TEngineClient::OnFinalization>(
        "OnFinalization", vcl::tkMethod, "TNotifyEvent"),
    vcl::Prop<&TEngineClient::OnInitialization, &TEngineClient::OnInitialization>(
        "OnInitialization", vcl::tkMethod, "TNotifyEvent"),
};

} // namespace

VCL_DEFINE_CLASS(TEngineClient, vcl::TComponent, "PythonEngine", kEngineClientProps, true, nullptr)

TEngineClient::TEngineClient(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TEngineClient::~TEngineClient() {
    // Only this class's part is left here, so this is this class's SetEngine
    // and (through the engine) this class's Finalize.
    try {
        SetEngine(nullptr);
    } catch (...) {
        // A failing OnFinalization must not abort the destruction.
    }
    OnDestroy(this);
}

void TEngineClient::SetEngine(TPythonEngine* value) {
    if (value == engine_) return;
    if (engine_) {
        // The engine finalises the client while it is still the client's
        // engine; the client is off it even when finalisation raises.
        struct TLeave {
            TEngineClient& Client;
            ~TLeave() { Client.ClearEngine(); }
        } leave{*this};
        engine_->RemoveClient(this);
    }
    engine_ = value;
    if (value) value->AddClient(this);
}

void TEngineClient::Initialize() {
    OnInitialization(this);
    initialized_ = true;
}

void TEngineClient::Finalize() {
    // Finalised even when the handler raises: nothing may finalise it twice.
    struct TDone {
        bool& Initialized;
        ~TDone() { Initialized = false; }
    } done{initialized_};
    OnFinalization(this);
}

void TEngineClient::ClearEngine() noexcept {
    if (engine_) ReleaseInterpreterObjects();
    engine_ = nullptr;
}

void TEngineClient::CheckEngine() const {
    if (!engine_)
        throw vcl::Exception(vcl::Format("No Engine defined for component \"%s\"", {Name()}));
}

void TEngineClient::Loaded() {
    vcl::TComponent::Loaded();
    OnCreate(this);
}

} // namespace pyhost
