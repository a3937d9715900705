/*
 * Declares the wrapped subclasses and the class list behind the module, which
 * `TPythonVclStd::SetEngine` starts through `Python_Classes::Init` ahead of the other units. The
 * list is an X-macro: the declaring macro here and the defining macro in the source file are given
 * the same rows, so both work from the same classes in the same order. Adding a class takes a
 * wrapped subclass declared here and defined in the source file, a row in the list and a table of
 * creation functions.
 */
#pragma once
// The wrapper module "_Classes": lists, bits, persistent objects,
// collections, string lists, streams and components.

#include "vcl/Classes.h"
#include "vcl/Filer.h"
#include "vcl/Parser.h"
#include "vcl/Streams.h"
#include "vcl/Thread.h"
#include "wrappers/Python_System.h"

namespace pyhost {

/// The wrapped subclasses of "_Classes".
namespace Host_Classes {
// Each line pairs a wrapped subclass with its framework class and needs a matching definition in
// the source file. The pair names no other wrapped subclass: that `FileStream` also offers the
// attributes of `HandleStream` is settled by the parent column of the list below, not here.
PYHOST_WRAPPED_SUBCLASS(TPyList, vcl::TList)
PYHOST_WRAPPED_SUBCLASS(TPyThreadList, vcl::TThreadList)
PYHOST_WRAPPED_SUBCLASS(TPyBits, vcl::TBits)
PYHOST_WRAPPED_SUBCLASS(TPyPersistent, vcl::TPersistent)
PYHOST_WRAPPED_SUBCLASS(TPyCollectionItem, vcl::TCollectionItem)
PYHOST_WRAPPED_SUBCLASS(TPyCollection, vcl::TCollection)
PYHOST_WRAPPED_SUBCLASS(TPyStrings, vcl::TStrings)
PYHOST_WRAPPED_SUBCLASS(TPyStringList, vcl::TStringList)
PYHOST_WRAPPED_SUBCLASS(TPyStream, vcl::TStream)
PYHOST_WRAPPED_SUBCLASS(TPyHandleStream, vcl::THandleStream)
PYHOST_WRAPPED_SUBCLASS(TPyFileStream, vcl::TFileStream)
PYHOST_WRAPPED_SUBCLASS(TPyCustomMemoryStream, vcl::TCustomMemoryStream)
PYHOST_WRAPPED_SUBCLASS(TPyMemoryStream, vcl::TMemoryStream)
PYHOST_WRAPPED_SUBCLASS(TPyStringStream, vcl::TStringStream)
PYHOST_WRAPPED_SUBCLASS(TPyResourceStream, vcl::TResourceStream)
PYHOST_WRAPPED_SUBCLASS(TPyStreamAdapter, vcl::TStreamAdapter)
PYHOST_WRAPPED_SUBCLASS(TPyFiler, vcl::TFiler)
PYHOST_WRAPPED_SUBCLASS(TPyReader, vcl::TReader)
PYHOST_WRAPPED_SUBCLASS(TPyWriter, vcl::TWriter)
PYHOST_WRAPPED_SUBCLASS(TPyParser, vcl::TParser)
PYHOST_WRAPPED_SUBCLASS(TPyThread, vcl::TThread)
PYHOST_WRAPPED_SUBCLASS(TPyComponent, vcl::TComponent)
} // namespace Host_Classes

/// The classes of "_Classes" in registration order: X, the framework
/// class, and the parent of its attribute chain.
#define PYHOST_CLASSES_MODULE(X)                                                                   \
    X(List, TList, kObjectWrap)                                                                    \
    X(ThreadList, TThreadList, kObjectWrap)                                                        \
    X(Bits, TBits, kObjectWrap)                                                                    \
    X(Persistent, TPersistent, kObjectWrap)                                                        \
    X(CollectionItem, TCollectionItem, kPersistentWrap)                                            \
    X(Collection, TCollection, kPersistentWrap)                                                    \
    X(Strings, TStrings, kPersistentWrap)                                                          \
    X(StringList, TStringList, kStringsWrap)                                                       \
    X(Stream, TStream, kObjectWrap)                                                                \
    X(HandleStream, THandleStream, kStreamWrap)                                                    \
    X(FileStream, TFileStream, kHandleStreamWrap)                                                  \
    X(CustomMemoryStream, TCustomMemoryStream, kStreamWrap)                                        \
    X(MemoryStream, TMemoryStream, kCustomMemoryStreamWrap)                                        \
    X(StringStream, TStringStream, kStreamWrap)                                                    \
    X(ResourceStream, TResourceStream, kCustomMemoryStreamWrap)                                    \
    X(StreamAdapter, TStreamAdapter, kInterfacedObjectWrap)                                        \
    X(Filer, TFiler, kObjectWrap)                                                                  \
    X(Reader, TReader, kFilerWrap)                                                                 \
    X(Writer, TWriter, kFilerWrap)                                                                 \
    X(Parser, TParser, kObjectWrap)                                                                \
    X(Thread, TThread, kObjectWrap)                                                                \
    X(Component, TComponent, kPersistentWrap)

// A parent is written as `k`, the first column of its row, then `Wrap`, and a parent from this
// list stands in an earlier row than its children. The chain of `FileStream` thus runs through
// `kHandleStreamWrap` and `kStreamWrap` to `kObjectWrap`. `kObjectWrap` and
// `kInterfacedObjectWrap` have no row here, so they must come from the included headers. Renaming
// a row also affects later units: `Control` in `_Controls` has `kComponentWrap` as its parent.
PYHOST_DECLARE_WRAPPER_UNIT(Python_Classes, TModule_Classes, PYHOST_CLASSES_MODULE)

} // namespace pyhost
