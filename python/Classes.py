"""The framework's unit Classes for scripts: lists, bits, persistent
objects, collections, string lists, streams and components, with the
Python protocols where they fit (len, indexing, iteration, `in`,
`with strings.updating():`)."""

import contextlib

import _Classes
from System import TObject, TInterfacedObject

# File stream modes, or-ed with one share mode.
fmCreate = 0xFF00
fmOpenRead = 0x0000
fmOpenWrite = 0x0001
fmOpenReadWrite = 0x0002
fmShareCompat = 0x0000
fmShareExclusive = 0x0010
fmShareDenyWrite = 0x0020
fmShareDenyRead = 0x0030
fmShareDenyNone = 0x0040

# Seek origins.
soBeginning, soCurrent, soEnd = 0, 1, 2

# TStringList.Duplicates.
dupIgnore, dupAccept, dupError = 0, 1, 2


def _index(seq, i):
    n = len(seq)
    if i < 0:
        i += n
    if not 0 <= i < n:
        raise IndexError("%s index out of range" % type(seq).__name__)
    return i


class _Items:
    """`len`, indexing and iteration over a host object's `Count` and `Items(i)`."""

    __slots__ = ()

    def __len__(self):
        return self.Count

    def __getitem__(self, i):
        return self.Items(_index(self, i))

    def __iter__(self):
        for i in range(self.Count):
            yield self.Items(i)


class TList(_Items, TObject):
    """A list of untyped pointers, which scripts see as numbers."""

    def __init__(self):
        _Classes.CreateList(self)

    def __setitem__(self, i, value):
        self.SetItems(_index(self, i), value)


class TThreadList(TObject):
    def __init__(self):
        _Classes.CreateThreadList(self)


class TBits(TObject):
    """An array of bits; `bits[i]` reads and writes one."""

    def __init__(self):
        _Classes.CreateBits(self)

    def __len__(self):
        return self.Size

    def __getitem__(self, i):
        return self.Bits(_index(self, i))

    def __setitem__(self, i, value):
        self.SetBits(i, bool(value))


class TPersistent(TObject):
    def __init__(self):
        _Classes.CreatePersistent(self)


class TCollectionItem(TPersistent):
    def __init__(self, collection):
        _Classes.CreateCollectionItem(self, collection)


class TCollection(_Items, TPersistent):
    """A collection of items; the item class is not chosen by scripts."""

    def __init__(self, itemClass=None):
        _Classes.CreateCollection(self, itemClass)


class TStrings(TPersistent):
    """Strings: `len`, indexing, iteration, `in` and `updating()`."""

    def __init__(self):
        _Classes.CreateStrings(self)

    def __len__(self):
        return self.Count

    def __getitem__(self, i):
        return self.Strings(_index(self, i))

    def __setitem__(self, i, value):
        self.SetStrings(_index(self, i), value)

    def __delitem__(self, i):
        self.Delete(_index(self, i))

    def __iter__(self):
        for i in range(self.Count):
            yield self.Strings(i)

    def __contains__(self, s):
        return self.IndexOf(s) >= 0

    @contextlib.contextmanager
    def updating(self):
        """Change notifications wait until the block ends."""
        self.BeginUpdate()
        try:
            yield self
        finally:
            self.EndUpdate()


class TStringList(TStrings):
    def __init__(self):
        _Classes.CreateStringList(self)


class TStream(TObject):
    """A stream: `Read(count)` gives bytes, `Write(data)` takes a bytes-like object."""

    def __init__(self):
        _Classes.CreateStream(self)


class THandleStream(TStream):
    def __init__(self, handle):
        _Classes.CreateHandleStream(self, handle)


class TFileStream(THandleStream):
    def __init__(self, fileName, mode):
        _Classes.CreateFileStream(self, fileName, mode)


class TCustomMemoryStream(TStream):
    def __init__(self):
        _Classes.CreateCustomMemoryStream(self)


class TMemoryStream(TCustomMemoryStream):
    def __init__(self):
        _Classes.CreateMemoryStream(self)


class TStringStream(TStream):
    def __init__(self, s=""):
        _Classes.CreateStringStream(self, s)


class TResourceStream(TCustomMemoryStream):
    """A resource linked into the program, by name or (`CreateFromID`) by number."""

    def __init__(self, instance, resName, resType=None):
        _Classes.CreateResourceStream(self, instance, resName, resType)

    @classmethod
    def CreateFromID(cls, instance, resId, resType=None):
        self = cls.__new__(cls)
        _Classes.CreateFromIDResourceStream(self, instance, resId, resType)
        return self


class TStreamAdapter(TInterfacedObject):
    def __init__(self, stream):
        _Classes.CreateStreamAdapter(self, stream)


class TFiler(TObject):
    def __init__(self, stream, bufSize=4096):
        _Classes.CreateFiler(self, stream, bufSize)


class TReader(TFiler):
    def __init__(self, stream, bufSize=4096):
        _Classes.CreateReader(self, stream, bufSize)


class TWriter(TFiler):
    def __init__(self, stream, bufSize=4096):
        _Classes.CreateWriter(self, stream, bufSize)


class TParser(TObject):
    def __init__(self, stream):
        _Classes.CreateParser(self, stream)


# TThread.Priority.
tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical = range(7)


class TThread(TObject):
    """A thread whose body does nothing: started, it ends at once, and its
    end (OnTerminate, then the freeing of a FreeOnTerminate thread) is
    handled on the main thread when messages are processed."""

    def __init__(self, createSuspended=True):
        _Classes.CreateThread(self, 1 if createSuspended else 0)


class TComponent(TPersistent):
    """A component, owned by `owner` when one is given."""

    def __init__(self, owner=None):
        _Classes.CreateComponent(self, owner)


# The host classes the wrapper modules make are named TPy…; a host object of
# one that reaches a script without an instance (a component a reader made)
# finds its class under that name.
TPyList, TPyThreadList, TPyBits, TPyPersistent = TList, TThreadList, TBits, TPersistent
TPyCollectionItem, TPyCollection, TPyStrings, TPyStringList = TCollectionItem, TCollection, TStrings, TStringList
TPyStream, TPyHandleStream, TPyFileStream = TStream, THandleStream, TFileStream
TPyCustomMemoryStream, TPyMemoryStream, TPyStringStream = TCustomMemoryStream, TMemoryStream, TStringStream
TPyResourceStream, TPyStreamAdapter, TPyFiler, TPyReader = TResourceStream, TStreamAdapter, TFiler, TReader
TPyWriter, TPyParser, TPyThread, TPyComponent = TWriter, TParser, TThread, TComponent
