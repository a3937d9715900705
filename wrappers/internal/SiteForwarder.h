#pragma once
// The forwarder of an event row: the marshalling of the event's kind
// (EventKinds.h) at an event site known when the class's index is built.
// One code record per site carries the site, so one function per event type
// serves every class and event of that type.

#include "wrappers/EventKinds.h"
#include "wrappers/WrapperCore.h"

#include <string>

namespace pyhost::wrap_detail {

template <class EventType, class Sig> struct TSiteForwarder;
template <class EventType, class R, class... A>
struct TSiteForwarder<EventType, R(A...)> : vcl::detail::TEventCode<R, A...> {
    using Base = vcl::detail::TEventCode<R, A...>;
    explicit TSiteForwarder(const TEventSite& site) : Site(site), Name(site.name) {}
    TEventSite Site;
    TEventName Name; // keeps the name's interned key between events

    static R Run(const vcl::detail::TEventCode<R, A...>* self, void* data, A... args) {
        const auto& me = *static_cast<const TSiteForwarder*>(self);
        constexpr const TEventKindInfo& info = EventKindInfo(EventKindOf<EventType>);
        auto* host = static_cast<vcl::TObject*>(data);
        if constexpr (!info.CallsScript) {
            // Nothing is called and every parameter stays as it was.
            ((void)args, ...);
            return R{};
        } else if constexpr (EventKindOf<EventType> == EventKind::TNotifyEvent) {
            detail::ForwardNotification(host, detail::AsObject(args)..., me.Site, me.Name);
        } else {
            static_assert(info.ArgCount == sizeof...(A),
                          "the event type does not match its kind's row");
            static_assert(std::is_void_v<R>, "events that call a script return nothing");
            auto params = std::forward_as_tuple(args...);
            using Params = std::tuple<A...>;
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                detail::TEventCall call(host, static_cast<int>(sizeof...(A)));
                if (!call.Linked()) return;
                (detail::MarshalArg<info.Args[I], std::tuple_element_t<I, Params>>(
                     call, static_cast<int>(I), std::get<I>(params), me.Site),
                 ...);
                if (call.Execute(me.Name))
                    (detail::WriteBackArg<info.Args[I], std::tuple_element_t<I, Params>>(
                         call, static_cast<int>(I), std::get<I>(params)),
                     ...);
            }
            (std::index_sequence_for<A...>{});
        }
    }
};

/// The code half of an event of type `EventType` calling `site` (made once
/// per site, kept for the process).
template <class EventType> void* MakeSiteForwarder(const TEventSite& site) {
    using Code = TSiteForwarder<EventType, detail::TSignatureOf<EventType>>;
    auto* code = new Code(site);
    code->Invoke = &Code::Run;
    return static_cast<typename Code::Base*>(code); // what the event casts its code half to
}

} // namespace pyhost::wrap_detail
