#pragma once
// Engine clients: the base of every component that publishes something to
// the interpreter (modules, types, host variables, the wrappers component).

#include "engine/IEngineClient.h"
#include "engine/PythonTypes.h"
#include "vcl/Component.h"

#include <string>

namespace pyhost {

class TPythonEngine;

/// A component that belongs to one engine: it registers with the engine when
/// `Engine` is set, is initialised by the engine once the interpreter runs
/// and finalised before it stops.
///
/// A subclass whose `Finalize` does work of its own must call
/// `SetEngine(nullptr)` in its own destructor: by the time this base's
/// destructor detaches the client, the subclass part is gone and only this
/// class's `Finalize` can run.
class TEngineClient : public vcl::TComponent, public IEngineClient {
    VCL_DECLARE_CLASS(TEngineClient)
public:
    /// Creates a client with no engine, not initialised.
    explicit TEngineClient(vcl::TComponent* owner);
    /// Detaches from the engine (finalising when initialised), then fires `OnDestroy`.
    ~TEngineClient() override;

    /// The engine this client is registered with; null when unset.
    TPythonEngine* Engine() const noexcept { return engine_; }
    /// Moves the client to `value`: leaves the current engine (which finalises
    /// it when initialised, while `Engine()` is still the old engine, so what
    /// the client gives back reaches that engine's interpreter), then
    /// registers with `value`. Does not initialise.
    virtual void SetEngine(TPythonEngine* value);
    /// Fires `OnInitialization`, then marks the client initialised.
    void Initialize() override;
    /// Fires `OnFinalization`, then clears the initialised mark.
    void Finalize() override;
    /// True between `Initialize` and `Finalize`.
    bool Initialized() const noexcept override { return initialized_; }
    /// Forgets the engine without unregistering or finalising (the engine's
    /// destructor calls it, after finalising the client and before the
    /// interpreter stops); `ReleaseInterpreterObjects` runs first.
    void ClearEngine() noexcept override;
    /// Raises "No Engine defined for component \"%s\"" when no engine is set.
    void CheckEngine() const;
    /// The component's `Name` (what the engine's `MethodsByName` compares).
    const std::string& ClientName() const override { return Name(); }

    /// Fired by `Initialize`.
    vcl::TNotifyEvent OnInitialization;
    /// Fired by `Finalize`.
    vcl::TNotifyEvent OnFinalization;
    /// Fired by `Loaded`, once the component has been read from its form.
    vcl::TNotifyEvent OnCreate;
    /// Fired by the destructor.
    vcl::TNotifyEvent OnDestroy;

protected:
    /// Fires `OnCreate` after the component behaviour.
    void Loaded() override;
    /// Gives back what the client keeps of its engine's interpreter from one
    /// `Initialize` to the next (a module keeps its module object and error
    /// classes). Called when the client leaves its engine, after it has been
    /// finalised and while `Engine()` is still set; the default keeps nothing.
    virtual void ReleaseInterpreterObjects() noexcept {}

private:
    TPythonEngine* engine_ = nullptr;
    bool initialized_ = false;
};

} // namespace pyhost
