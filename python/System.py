"""The framework's unit System for scripts: the root classes of every host
object. Attributes of an instance are read and written on its host object;
other members live in the instance's dictionary."""

import _pyhost
import _System


def Constructor(create):
    """A class's further constructor (`CreateNew`, `CreateParented`,
    `CreateSize` …) over the wrapper module's creation function `create`:
    `TForm.CreateNew(owner)` makes a bare instance and hands it, with the
    arguments, to `create`. A window number given to `CreateParented` is one
    the host gave out, never an address."""

    def construct(cls, *args):
        self = cls.__new__(cls)
        create(self, *args)
        return self

    return classmethod(construct)


class TObject(_pyhost.Wrapper):
    """The root of every host object. `Free()` frees the host object a
    script made; the instance then stands for nothing."""

    def __init__(self):
        _System.CreateObject(self)


class TInterfacedObject(TObject):
    """A reference-counted object (`RefCount`)."""

    def __init__(self):
        _System.CreateInterfacedObject(self)


# The host classes "_System" makes, under their own names (see Classes.py).
TPyObject, TPyInterfacedObject = TObject, TInterfacedObject
