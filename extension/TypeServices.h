#pragma once
// The services a host-implemented type can offer: one row per service,
// naming the set it belongs to, its member, the host operation behind it,
// that operation's signature and default, the interpreter slot it fills and
// the form of the forwarder that leads from the slot to the operation.
//
// Rows are in bit order within each set, and the four sets follow one
// another in the order of the host object's operations, so walking the
// table walks the operations in their declaration order.
//
// Columns of PYHOST_TYPE_SERVICES(X):
//   X(Set, Member, Op, Ret, Params, Args, Default, Slot, Forward, N)
//   Set      Basic, Number, Sequence or Mapping
//   Member   the set member (bsRepr, nsAdd, …)
//   Op       the virtual operation of TPyObject
//   Ret      its result type
//   Params   its parameter list (without the object)
//   Args     the parameter names, for forwarding
//   Default  body of the default operation: Null (null result), MinusOne,
//            Zero, or Custom (defined in PythonType.cpp)
//   Slot     the interpreter slot, or None when Python 3 has no slot for it
//   Forward  forwarder form (a `TForward`): Plain (the slot's object is
//            always the host object), Binary / Ternary (number operators,
//            which Python 3 also calls with the host object on the right:
//            then the reflected operation runs), Hash (Plain, but keeps -1
//            for errors), Compare (rich comparison around Compare),
//            Subscript / AssSubscript (one adapter for item, slice and key
//            access), None (no slot)
//   N        arguments of the slot (the object included): the thunk's count
//
// Rows whose Slot is None (bsPrint, nsCoerce, nsOct, nsHex) are kept for
// compatibility with hosts written for Python 2's type protocol: Python 3
// has no slot for them, so choosing them changes nothing and their
// operations are never called.

#include "engine/PythonTypes.h"
#include "vcl/Component.h"
#include "vcl/Set.h"

#include <cstdint>
#include <cstdio>

namespace pyhost {

// clang-format off
#define PYHOST_BASIC_SERVICES(X)                                                                            \
    X(Basic, bsPrint,    Print,    int,           (std::FILE* stream, int flags), (stream, flags), MinusOne, None,           None,    0) \
    X(Basic, bsGetAttr,  GetAttr,  py::PPyObject, (const char* key),              (key),           Custom,   tp_getattr,     Plain,   2) \
    X(Basic, bsSetAttr,  SetAttr,  int,           (const char* key, py::PPyObject value), (key, value), Custom, tp_setattr,  Plain,   3) \
    X(Basic, bsRepr,     Repr,     py::PPyObject, (),                             (),              Custom,   tp_repr,        Plain,   1) \
    X(Basic, bsCompare,  Compare,  int,           (py::PPyObject other),          (other),         Zero,     tp_richcompare, Compare, 3) \
    X(Basic, bsHash,     Hash,     py::Py_hash_t, (),                             (),              Custom,   tp_hash,        Hash,    1) \
    X(Basic, bsStr,      Str,      py::PPyObject, (),                             (),              Custom,   tp_str,         Plain,   1) \
    X(Basic, bsGetAttrO, GetAttrO, py::PPyObject, (py::PPyObject key),            (key),           Null,     tp_getattro,    Plain,   2) \
    X(Basic, bsSetAttrO, SetAttrO, int,           (py::PPyObject key, py::PPyObject value), (key, value), MinusOne, tp_setattro, Plain, 3) \
    X(Basic, bsCall,     Call,     py::PPyObject, (py::PPyObject args, py::PPyObject kwds), (args, kwds), Null, tp_call,      Plain,   3)

#define PYHOST_NUMBER_SERVICES(X)                                                                           \
    X(Number, nsAdd,       NbAdd,       py::PPyObject, (py::PPyObject other), (other), Null,     nb_add,         Binary,  2) \
    X(Number, nsSubstract, NbSubstract, py::PPyObject, (py::PPyObject other), (other), Null,     nb_subtract,    Binary,  2) \
    X(Number, nsMultiply,  NbMultiply,  py::PPyObject, (py::PPyObject other), (other), Null,     nb_multiply,    Binary,  2) \
    X(Number, nsDivide,    NbDivide,    py::PPyObject, (py::PPyObject other), (other), Null,     nb_true_divide, Binary,  2) \
    X(Number, nsRemainder, NbRemainder, py::PPyObject, (py::PPyObject other), (other), Null,     nb_remainder,   Binary,  2) \
    X(Number, nsDivmod,    NbDivmod,    py::PPyObject, (py::PPyObject other), (other), Null,     nb_divmod,      Binary,  2) \
    X(Number, nsPower,     NbPower,     py::PPyObject, (py::PPyObject other, py::PPyObject modulo), (other, modulo), Null, nb_power, Ternary, 3) \
    X(Number, nsNegative,  NbNegative,  py::PPyObject, (),                    (),      Null,     nb_negative,    Plain,   1) \
    X(Number, nsPositive,  NbPositive,  py::PPyObject, (),                    (),      Null,     nb_positive,    Plain,   1) \
    X(Number, nsAbsolute,  NbAbsolute,  py::PPyObject, (),                    (),      Null,     nb_absolute,    Plain,   1) \
    X(Number, nsNonZero,   NbNonZero,   int,           (),                    (),      MinusOne, nb_bool,        Plain,   1) \
    X(Number, nsInvert,    NbInvert,    py::PPyObject, (),                    (),      Null,     nb_invert,      Plain,   1) \
    X(Number, nsLShift,    NbLShift,    py::PPyObject, (py::PPyObject other), (other), Null,     nb_lshift,      Binary,  2) \
    X(Number, nsRShift,    NbRShift,    py::PPyObject, (py::PPyObject other), (other), Null,     nb_rshift,      Binary,  2) \
    X(Number, nsAnd,       NbAnd,       py::PPyObject, (py::PPyObject other), (other), Null,     nb_and,         Binary,  2) \
    X(Number, nsXor,       NbXor,       py::PPyObject, (py::PPyObject other), (other), Null,     nb_xor,         Binary,  2) \
    X(Number, nsOr,        NbOr,        py::PPyObject, (py::PPyObject other), (other), Null,     nb_or,          Binary,  2) \
    X(Number, nsCoerce,    NbCoerce,    int,           (py::PPyObject* other), (other), Zero,    None,           None,    0) \
    X(Number, nsInt,       NbInt,       py::PPyObject, (),                    (),      Null,     nb_int,         Plain,   1) \
    X(Number, nsLong,      NbLong,      py::PPyObject, (),                    (),      Null,     nb_int,         Plain,   1) \
    X(Number, nsFloat,     NbFloat,     py::PPyObject, (),                    (),      Null,     nb_float,       Plain,   1) \
    X(Number, nsOct,       NbOct,       py::PPyObject, (),                    (),      Null,     None,           None,    0) \
    X(Number, nsHex,       NbHex,       py::PPyObject, (),                    (),      Null,     None,           None,    0)

#define PYHOST_SEQUENCE_SERVICES(X)                                                                         \
    X(Sequence, ssLength,   SqLength,   py::Py_ssize_t, (),                     (),       Zero,     sq_length,        Plain,        1) \
    X(Sequence, ssConcat,   SqConcat,   py::PPyObject,  (py::PPyObject other),  (other),  Null,     sq_concat,        Plain,        2) \
    X(Sequence, ssRepeat,   SqRepeat,   py::PPyObject,  (py::Py_ssize_t count), (count),  Null,     sq_repeat,        Plain,        2) \
    X(Sequence, ssItem,     SqItem,     py::PPyObject,  (py::Py_ssize_t index), (index),  Null,     sq_item,          Plain,        2) \
    X(Sequence, ssSlice,    SqSlice,    py::PPyObject,  (py::Py_ssize_t index1, py::Py_ssize_t index2), (index1, index2), Null, mp_subscript, Subscript, 2) \
    X(Sequence, ssAssItem,  SqAssItem,  int,            (py::Py_ssize_t index, py::PPyObject value), (index, value), MinusOne, sq_ass_item, Plain, 3) \
    X(Sequence, ssAssSlice, SqAssSlice, int,            (py::Py_ssize_t index1, py::Py_ssize_t index2, py::PPyObject value), (index1, index2, value), MinusOne, mp_ass_subscript, AssSubscript, 3)

#define PYHOST_MAPPING_SERVICES(X)                                                                          \
    X(Mapping, msLength,       MpLength,       py::Py_ssize_t, (),                  (),           Zero,     mp_length,        Plain,        1) \
    X(Mapping, msSubscript,    MpSubscript,    py::PPyObject,  (py::PPyObject key), (key),        Null,     mp_subscript,     Subscript,    2) \
    X(Mapping, msAssSubscript, MpAssSubscript, int,            (py::PPyObject key, py::PPyObject value), (key, value), MinusOne, mp_ass_subscript, AssSubscript, 3)
// clang-format on

/// The reflected forms of the binary number operations, called when the
/// host object is the right operand (`3 * thing`, `1 - thing`): the
/// operation of the row's service, its reflected operation, the reflected
/// operation's parameters (`other` is the left operand) and their names.
/// A type offers them through the service of the plain form.
#define PYHOST_REFLECTED_NUMBER_SERVICES(X)                                                        \
    X(NbAdd, NbRAdd, (py::PPyObject other), (other))                                               \
    X(NbSubstract, NbRSubstract, (py::PPyObject other), (other))                                   \
    X(NbMultiply, NbRMultiply, (py::PPyObject other), (other))                                     \
    X(NbDivide, NbRDivide, (py::PPyObject other), (other))                                         \
    X(NbRemainder, NbRRemainder, (py::PPyObject other), (other))                                   \
    X(NbDivmod, NbRDivmod, (py::PPyObject other), (other))                                         \
    X(NbPower, NbRPower, (py::PPyObject other, py::PPyObject modulo), (other, modulo))             \
    X(NbLShift, NbRLShift, (py::PPyObject other), (other))                                         \
    X(NbRShift, NbRRShift, (py::PPyObject other), (other))                                         \
    X(NbAnd, NbRAnd, (py::PPyObject other), (other))                                               \
    X(NbXor, NbRXor, (py::PPyObject other), (other))                                               \
    X(NbOr, NbROr, (py::PPyObject other), (other))

/// How a slot reaches the host operation behind it (the table's Forward column).
enum class TForward : std::uint8_t {
    Plain,
    Binary,
    Ternary,
    Hash,
    Compare,
    Subscript,
    AssSubscript,
    None
};

/// Every service, in operation order.
#define PYHOST_TYPE_SERVICES(X)                                                                    \
    PYHOST_BASIC_SERVICES(X)                                                                       \
    PYHOST_NUMBER_SERVICES(X)                                                                      \
    PYHOST_SEQUENCE_SERVICES(X)                                                                    \
    PYHOST_MAPPING_SERVICES(X)

#define PYHOST_SERVICE_ENUM_MEMBER(Set, Member, ...) Member,

/// Basic services, in bit order.
enum TBasicService : std::uint8_t { PYHOST_BASIC_SERVICES(PYHOST_SERVICE_ENUM_MEMBER) };
/// Number services, in bit order.
enum TNumberService : std::uint8_t { PYHOST_NUMBER_SERVICES(PYHOST_SERVICE_ENUM_MEMBER) };
/// Sequence services, in bit order.
enum TSequenceService : std::uint8_t { PYHOST_SEQUENCE_SERVICES(PYHOST_SERVICE_ENUM_MEMBER) };
/// Mapping services, in bit order.
enum TMappingService : std::uint8_t { PYHOST_MAPPING_SERVICES(PYHOST_SERVICE_ENUM_MEMBER) };

#undef PYHOST_SERVICE_ENUM_MEMBER

/// Set of basic services (stored in 2 bytes).
using TBasicServices = vcl::TSet<TBasicService>;
/// Set of number services (stored in 4 bytes).
using TNumberServices = vcl::TSet<TNumberService>;
/// Set of sequence services (stored in 1 byte).
using TSequenceServices = vcl::TSet<TSequenceService>;
/// Set of mapping services (stored in 1 byte).
using TMappingServices = vcl::TSet<TMappingService>;

// The stored widths the sets must fit in.
static_assert(bsCall < 16 && nsHex < 32 && ssAssSlice < 8 && msAssSubscript < 8);

/// The services a `TPythonType` offers: four published sets.
class TTypeServices : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TTypeServices)
public:
    /// Services every type offers unless told otherwise.
    static constexpr TBasicServices DefaultBasic{bsGetAttr, bsSetAttr, bsRepr, bsStr};

    /// The default basic services, no number, sequence or mapping services.
    TTypeServices() = default;

    /// Attribute access, representation, comparison, hashing, calls.
    TBasicServices Basic = DefaultBasic;
    /// The number protocol.
    TNumberServices Number;
    /// The sequence protocol.
    TSequenceServices Sequence;
    /// The mapping protocol.
    TMappingServices Mapping;

    /// Copies the four sets of `from` into `to`.
    static void CopySets(const TTypeServices& from, TTypeServices& to) noexcept;

    /// True when no service of the four sets is chosen.
    bool Empty() const noexcept {
        return Basic.Empty() && Number.Empty() && Sequence.Empty() && Mapping.Empty();
    }

protected:
    /// Copies the four sets into another `TTypeServices`; anything else
    /// raises the assignment error.
    void AssignTo(vcl::TPersistent* dest) override;
};

} // namespace pyhost
