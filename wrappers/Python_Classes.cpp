/*
 * Lets scripts construct the lists, collections, streams, filers, threads and components of the
 * module. Each framework class gets a wrapped subclass and a table of creation functions, and the
 * unit macro at the end ties these to the class list in the header. A creation call goes from its
 * table entry to a factory, which makes the wrapped subclass and not the plain framework class.
 * Where the script's arguments fit the constructor, the shared `New` template is the factory;
 * elsewhere a local function converts, drops or fills in arguments first.
 */
#include "wrappers/Python_Classes.h"

namespace pyhost {

namespace Host_Classes {
// Only classes that carry published-property information publish their
// association field as `__assoc__`.
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyList, vcl::TList, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyThreadList, vcl::TThreadList, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyBits, vcl::TBits, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPersistent, vcl::TPersistent, "Classes", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCollectionItem, vcl::TCollectionItem, "Classes", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCollection, vcl::TCollection, "Classes", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyStrings, vcl::TStrings, "Classes", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyStringList, vcl::TStringList, "Classes", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyStream, vcl::TStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyHandleStream, vcl::THandleStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyFileStream, vcl::TFileStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomMemoryStream, vcl::TCustomMemoryStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMemoryStream, vcl::TMemoryStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyStringStream, vcl::TStringStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyResourceStream, vcl::TResourceStream, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyStreamAdapter, vcl::TStreamAdapter, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyFiler, vcl::TFiler, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyReader, vcl::TReader, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyWriter, vcl::TWriter, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyParser, vcl::TParser, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyThread, vcl::TThread, "Classes", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyComponent, vcl::TComponent, "Classes", true)
} // namespace Host_Classes

namespace {
using namespace Host_Classes;

// Factories where the constructor's parameters are not the parse format's.
TPyCollection* MakeCollection(TUnused) {
    // The script's argument is dropped: whatever it passes, both constructor parameters are null.
    return new TPyCollection(nullptr, nullptr);
} // no item class
// The cast keeps the low 16 bits of the mode, so 65538 (0x10002) arrives as 2 and -1 as 65535.
TPyFileStream* MakeFileStream(std::string name, int mode) {
    return new TPyFileStream(name, static_cast<std::uint16_t>(mode));
}
// The resource type is accepted and not used.
TPyResourceStream* MakeResourceStream(int instance, std::string name, TUnused) {
    return new TPyResourceStream(static_cast<vcl::HINST>(instance), name);
}
TPyStreamAdapter* MakeStreamAdapter(vcl::TStream& stream) {
    return new TPyStreamAdapter(&stream);
}
// A filer, reader, writer or parser needs a stream: None is refused before
// anything is made, and so is a buffer size of 0 or less.
template <class TPy> TPy* MakeFiler(vcl::TStream& stream, int bufSize) {
    // One body serves filer, reader and writer, whose constructors all take a stream pointer and a
    // size; the parser takes no size and has its own factory.
    return new TPy(&stream, bufSize);
}
TPyParser* MakeParser(vcl::TStream& stream) {
    return new TPyParser(&stream);
}
// Not an overload of `MakeResourceStream`, because the tables take a factory's address as a
// template argument and an overloaded name would be ambiguous there.
TPyResourceStream* MakeResourceStreamFromID(int instance, int id, TUnused) {
    return new TPyResourceStream(static_cast<vcl::HINST>(instance), id);
}

// Creation functions, class by class.
constexpr TWrapCreator kListCreators[] = {Ctor<&New<TPyList>, kCreate>()};
constexpr TWrapCreator kThreadListCreators[] = {Ctor<&New<TPyThreadList>, kCreate>()};
constexpr TWrapCreator kBitsCreators[] = {Ctor<&New<TPyBits>, kCreate>()};
constexpr TWrapCreator kPersistentCreators[] = {Ctor<&New<TPyPersistent>, kCreate>()};
// The types listed after the class in `New` are the parameters the script supplies; with none
// listed, as for the lists above, it supplies none.
constexpr TWrapCreator kCollectionItemCreators[] = {
    Ctor<&New<TPyCollectionItem, vcl::TCollection*>, kCreate>()};
constexpr TWrapCreator kCollectionCreators[] = {Ctor<&MakeCollection, kCreate>()};
// Base classes such as this one can be created directly, so the wrapped subclass must stay
// concrete: a pure virtual left open in it would stop the table from compiling.
constexpr TWrapCreator kStringsCreators[] = {Ctor<&New<TPyStrings>, kCreate>()};
constexpr TWrapCreator kStringListCreators[] = {Ctor<&New<TPyStringList>, kCreate>()};
constexpr TWrapCreator kStreamCreators[] = {Ctor<&New<TPyStream>, kCreate>()};
constexpr TWrapCreator kHandleStreamCreators[] = {Ctor<&New<TPyHandleStream, int>, kCreate>()};
constexpr TWrapCreator kFileStreamCreators[] = {Ctor<&MakeFileStream, kCreate>()};
constexpr TWrapCreator kCustomMemoryStreamCreators[] = {
    Ctor<&New<TPyCustomMemoryStream>, kCreate>()};
constexpr TWrapCreator kMemoryStreamCreators[] = {Ctor<&New<TPyMemoryStream>, kCreate>()};
constexpr TWrapCreator kStringStreamCreators[] = {
    Ctor<&New<TPyStringStream, std::string>, kCreate>()};
// Two creation names keep the cases apart: the function the script calls, not the type of its
// argument, decides between resource name and number.
constexpr TWrapCreator kResourceStreamCreators[] = {
    Ctor<&MakeResourceStream, kCreate>(), Ctor<&MakeResourceStreamFromID, kCreateFromID>()};
constexpr TWrapCreator kStreamAdapterCreators[] = {Ctor<&MakeStreamAdapter, kCreate>()};
constexpr TWrapCreator kFilerCreators[] = {Ctor<&MakeFiler<TPyFiler>, kCreate>()};
constexpr TWrapCreator kReaderCreators[] = {Ctor<&MakeFiler<TPyReader>, kCreate>()};
constexpr TWrapCreator kWriterCreators[] = {Ctor<&MakeFiler<TPyWriter>, kCreate>()};
constexpr TWrapCreator kParserCreators[] = {Ctor<&MakeParser, kCreate>()};
constexpr TWrapCreator kThreadCreators[] = {Ctor<&New<TPyThread, bool>, kCreate>()};
// The owner is a pointer and not a reference, since a component may be made without one.
constexpr TWrapCreator kComponentCreators[] = {
    Ctor<&New<TPyComponent, vcl::TComponent*>, kCreate>()};
} // namespace

// Must follow the tables, which are local to this source file. The null last argument means no
// event forwarders are registered here; `Python_Controls` passes a function in that place.
PYHOST_DEFINE_WRAPPER_UNIT(Python_Classes, TModule_Classes, PYHOST_CLASSES_MODULE, "_Classes",
                           nullptr)

} // namespace pyhost
