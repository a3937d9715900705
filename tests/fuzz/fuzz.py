"""Random operations over everything the wrapper modules give scripts.

The surface comes from the golden dumps (tests/golden/wrappers*.txt): every
module, creation function, class, attribute, event and method listed there
is tried, so a module added to the dumps is fuzzed with no code here. Each
operation is one Python statement made from a seeded generator and run in a
namespace of its own; the statements are also written to a trace file, a
script that replays the run under the pyhost program:

    build/asan/bin/pyhost TRACE

An operation may fail with any ordinary exception (wrong types, freed
objects, out-of-range values are what it tries); a crash, a sanitizer report,
a SystemError (a host function that broke the C API's rules) or an exception
that is not an Exception subclass is a fault.

Used by tests/fuzz/FuzzTest.cpp: prepare(), then run(), then finish().
"""

import gc
import importlib
import inspect
import os
import random
import sys
import time
import types

POOL = 24  # slots for live objects

# Values of every Python type: ints past 64 bits, floats, NaN, strings with
# NUL and surrogates, bytes, containers, None. No text here names an
# absolute path or a parent folder: file methods get these as names and
# create files in the current folder only.
# Sizes between 2**31 and 2**40 are left out but for 2**31 itself: a stream
# or list of that size is a legal request that costs gigabytes, and the run
# is about faults, not about exhausting the machine.
INTS = ["0", "1", "-1", "2", "3", "7", "255", "256", "-256", "65535", "2**31", "-2**31",
        "-2**31-1", "2**40", "2**63-1", "2**63", "-2**63", "-2**63-1", "2**64", "10**30",
        "-10**30", "True", "False"]
FLOATS = ["0.0", "-0.0", "0.5", "1e308", "-1e308", "1e-320", "float('nan')", "float('inf')",
          "float('-inf')"]
STRINGS = ["''", "'a'", "'Name1'", "'x y'", "'a\\x00b'", "'\\ud800'", "'\\udcff\\udc80'",
           "'\\u00e9\\u2713\\U0001f600'", "'a' * 70000", "'\\n\\r\\t'", "'&File'", "'Ctrl+S'",
           "'a=b'", "'1,2,\"3\"'", "'%s%n%x'", "'fuzz.tmp'", "'fuzz\\x00.tmp'", "' '",
           "'OnClick'", "'Free'", "'__dict__'", "'__class__'"]
BYTES = ["b''", "b'\\x00'", "b'\\x00\\xff' * 9", "bytes(1000)", "bytearray(b'abc')",
         "memoryview(b'abcdefgh')", "b'TPF0'", "b'\\xff' * 3"]
OTHERS = ["None", "[]", "()", "[0, 1]", "(1, 2)", "(0, 0, 10, 10)", "[None] * 3", "{}",
          "{'a': 1}", "{1, 2}", "1j", "range(3)", "object()", "len", "type",
          "[[[]]]", "(float('nan'),) * 4", "[2**70]", "['a', 'b']"]

# How a class's constructor parameter is filled when the fuzzer plays by
# the rules: parameters that name an object get an object from the pool.
# Descriptors that a script may only hand over as opaque numbers get numbers
# that name no open descriptor of this process.
HANDLE_VALUES = ["-1", "2**31-1", "99999"]

PRELUDE = r'''
import gc, os, sys, tempfile
# File methods create their files in a folder of the run's own.
os.chdir(tempfile.mkdtemp(prefix='pyhost_fuzz_'))
o = [None] * %(pool)d
kept = []
calls = [0]
EVENTS = %(events)r
JUNK = [None, 0, -1, 2**64, 'x', '\ud800', b'\x00', 1.5, float('nan'), [1], (1, 2), object()]

def _junk():
    calls[0] += 1
    return JUNK[calls[0] %% len(JUNK)]

class Handlers:
    """Event handlers (events take bound methods): each does something a
    script may do inside an event."""

    def count(self, *args):
        calls[0] += 1

    def fail(self, *args):
        calls[0] += 1
        raise ValueError('a handler failed')

    def free(self, *args):
        calls[0] += 1
        if args and hasattr(args[0], 'Free'):
            args[0].Free()

    def clear(self, *args):
        calls[0] += 1
        for n in EVENTS:
            try:
                setattr(args[0], n, None)
            except Exception:
                pass

    def drop(self, *args):
        calls[0] += 1
        for i in range(len(o)):
            o[i] = None
        gc.collect()

    def write(self, *args):
        calls[0] += 1
        for a in args:
            if type(a).__name__ == 'VarArg':
                a.Value = _junk()

    def delete(self, *args):
        calls[0] += 1
        for a in args:
            if type(a).__name__ == 'VarArg':
                del a.Value

    def keep(self, *args):
        calls[0] += 1
        kept.append(args)

    def say(self, *args):
        calls[0] += 1
        print('event', len(args))

    def reenter(self, *args):
        calls[0] += 1
        if calls[0] > 100000 or not args:
            return
        s = args[0]
        for n in ('Name', 'Count', 'Text', 'Caption', 'Tag'):
            try:
                setattr(s, n, getattr(s, n))
            except Exception:
                pass

    def noargs(self):
        calls[0] += 1

    def exit(self, *args):
        calls[0] += 1
        raise SystemExit(3)

_h = Handlers()
# Loops a statement may start (Run, ShowModal, HandleMessage) end at once,
# also when the trace is replayed outside the test: the application is told
# to terminate and a timer fires all the time.
try:
    import Forms, ExtCtrls
    Forms.Application.Terminate()
    _tick = ExtCtrls.TTimer(None)
    _tick.Interval = 1
    _tick.OnTimer = _h.count
    _tick.Enabled = True
except Exception:
    pass

HANDLERS = [_h.count, _h.fail, _h.free, _h.clear, _h.drop, _h.write, _h.delete, _h.keep,
            _h.say, _h.reenter, _h.noargs, _h.count, _h.free, _h.write, _h.keep,
            lambda *args: None, print, len, 0, 'count', None]
'''


class Cls:
    """One class of the dumps."""

    def __init__(self, module, name, parent):
        self.module, self.name, self.parent = module, name, parent
        self.attrs = []    # (name, description)
        self.methods = []  # (name, [argument types], number of defaults)
        self.live = None   # the script-side class, once imported

    def chain(self, classes):
        c = self
        while c:
            yield c
            c = classes.get(c.parent)


def parse(paths):
    """The modules, their functions (name, format) and classes of the dumps."""
    modules, classes = {}, {}
    module = cls = None
    for path in paths:
        with open(path, encoding='utf-8') as f:
            for line in f:
                line = line.rstrip('\n')
                if line.startswith('module '):
                    module = line.split()[1]
                    modules.setdefault(module, {'functions': [], 'classes': []})
                elif line.startswith('  function '):
                    name, fmt = line.split()[1], line.split('"')[1]
                    modules[module]['functions'].append((name, fmt))
                elif line.startswith('  class '):
                    words = line.split()
                    parent = words[words.index(':') + 1] if ':' in words else None
                    cls = Cls(module, words[1], parent)
                    classes[cls.name] = cls
                    modules[module]['classes'].append(cls)
                elif line.startswith('    method '):
                    head, _, _ = line[len('    method '):].partition(' -> ')
                    name, _, args = head.partition('(')
                    args = [a.strip() for a in args.rstrip(')').split(',') if a.strip()]
                    defaults = sum(1 for a in args if '=' in a)
                    cls.methods.append((name, [a.split('=')[0] for a in args], defaults))
                elif line.startswith('    '):
                    name, _, desc = line.strip().partition(': ')
                    cls.attrs.append((name, desc))
    return modules, classes


class Fuzzer:
    def __init__(self, paths):
        self.modules, self.classes = parse(paths)
        self.scripts = {}   # script-side module name -> module
        self.functions = []  # (expression, module function) of the script modules
        for wrapper in self.modules:
            name = wrapper.lstrip('_')
            try:
                mod = importlib.import_module(name)
            except ImportError:
                continue
            self.scripts[name] = mod
            importlib.import_module(wrapper)
            for cls in self.modules[wrapper]['classes']:
                live = getattr(mod, cls.name, None)
                if isinstance(live, type):
                    cls.live = live
            for fname, f in sorted(vars(mod).items()):
                if (inspect.isfunction(f) and not fname.startswith('_') and
                        f.__module__ == mod.__name__):
                    self.functions.append(('%s.%s' % (name, fname), f))
        self.usable = [c for c in self.classes.values() if c.live]
        self.events = sorted({n for c in self.classes.values() for n, d in c.attrs
                              if d.startswith('event')})
        self.records = []  # expressions that make records (points, rectangles)
        for name, mod in sorted(self.scripts.items()):
            for rec, args in (('Point', '(3, 4)'), ('Rect', '(0, 0, 5, 6)')):
                if callable(getattr(mod, rec, None)):
                    self.records.append('%s.%s%s' % (name, rec, args))
        self.apps = ['%s.Application' % n for n, m in sorted(self.scripts.items())
                     if hasattr(m, 'Application')]
        # The process-wide objects the modules hold (Application, Screen):
        # they outlive the run, so what the run gave them is taken back.
        import _pyhost
        self.globals = ['%s.%s' % (n, a) for n, m in sorted(self.scripts.items())
                        for a, v in sorted(vars(m).items())
                        if isinstance(v, _pyhost.Wrapper) and not a.startswith('_')]
        self.ns = None

    # ---- values -----------------------------------------------------------

    def any_value(self):
        r = self.rng.random()
        if r < 0.2:
            return self.pool_ref()
        if r < 0.25 and self.records:
            return self.rng.choice(self.records)
        if r < 0.3:
            c = self.rng.choice(self.usable)
            return c.module.lstrip('_') + '.' + c.name
        return self.rng.choice(self.rng.choice([INTS, FLOATS, STRINGS, BYTES, OTHERS]))

    def pool_ref(self, of=None):
        """A slot of the pool, preferably holding an instance of class `of`."""
        if of:
            live = [i for i, x in enumerate(self.ns['o'])
                    if x is not None and type(x).__name__ in self.names_of(of)]
            if live and self.rng.random() < 0.85:
                return 'o[%d]' % self.rng.choice(live)
        return 'o[%d]' % self.rng.randrange(POOL)

    def names_of(self, name):
        """The script class names that are `name` or derive from it."""
        cache = self.__dict__.setdefault('_names', {})
        if name not in cache:
            cache[name] = {c.name for c in self.classes.values()
                           if any(p.name == name for p in c.chain(self.classes))}
        return cache[name]

    def typed(self, kind):
        """A value meant for a parameter or attribute of `kind`, or any value."""
        rng = self.rng
        if rng.random() < 0.25:
            return self.any_value()
        k = kind.split(',')[0].strip()
        if k in ('int', 'integer', 'pointer'):
            return rng.choice(INTS[:10]) if rng.random() < 0.8 else rng.choice(INTS)
        if k.startswith('enumeration of'):
            n = int(k.split()[-1])
            return str(rng.choice([rng.randrange(n), n, -1]))
        if k.startswith('set of'):
            return rng.choice(['[]', '[0]', '[0, 1]', '[7]', '[15]', '[300]', '[-1]', "['a']",
                               'set()', '{1, 2}', '0', "'[]'"])
        if k in ('str', 'string'):
            return rng.choice(STRINGS)
        if k in ('bool', 'Boolean'):
            return rng.choice(['True', 'False', '0', '1', "''", 'None'])
        if k == 'bytes':
            return rng.choice(BYTES)
        if k in ('float', 'double'):
            return rng.choice(FLOATS)
        if k in ('TRect', 'rectangle', 'TPoint', 'point'):
            tuples = ['(1, 2)', '(0, 0, 4, 4)', '(-5, -5, 2**31, 2)', '(1,)']
            return rng.choice(self.records + tuples)
        if k.startswith('object'):
            return self.pool_ref(k.split()[-1]) if rng.random() < 0.9 else 'None'
        if k.startswith('event'):
            return self.handler()
        if k.startswith('T'):
            return self.pool_ref(k) if rng.random() < 0.9 else 'None'
        return self.any_value()

    def handler(self):
        r = self.rng.random()
        if r < 0.75:
            return 'HANDLERS[%d]' % self.rng.randrange(len(self.ns['HANDLERS']))
        if r < 0.9:
            return '%s.%s' % (self.pool_ref(), self.rng.choice(['Free', 'ClassName']))
        return self.any_value()

    # ---- operations -------------------------------------------------------

    def slot(self):
        """A slot of the pool, mostly one that holds something."""
        full = [i for i, x in enumerate(self.ns['o']) if x is not None]
        if full and self.rng.random() < 0.9:
            return self.rng.choice(full)
        return self.rng.randrange(POOL)

    def class_of(self, slot):
        x = self.ns['o'][slot]
        return self.classes.get(type(x).__name__) if x is not None else None

    def op_create(self):
        c = self.rng.choice(self.usable)
        ctor = '%s.%s' % (c.module.lstrip('_'), c.name)
        slot = self.rng.randrange(POOL)
        r = self.rng.random()
        if r < 0.08:
            return 'o[%d] = %s.__new__(%s)' % (slot, ctor, ctor)  # a bare instance
        target = c.live
        if r < 0.14:
            makers = [n for n, v in sorted(vars(c.live).items()) if isinstance(v, classmethod)]
            if makers:
                maker = self.rng.choice(makers)
                ctor += '.' + maker
                target = getattr(c.live, maker)
        try:
            params = list(inspect.signature(target).parameters.values())
        except (TypeError, ValueError):
            params = []
        if self.rng.random() < 0.8:
            args = []
            for p in params:
                if p.kind not in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD):
                    continue
                if p.default is not p.empty and self.rng.random() < 0.3:
                    break
                if 'handle' in p.name.lower():
                    args.append(self.rng.choice(HANDLE_VALUES))
                elif p.name.lower() in ('filename', 'name'):
                    args.append(self.rng.choice(["'fuzz.tmp'", "'missing.tmp'", "''"]))
                elif p.name.lower() == 'mode':
                    args.append(self.rng.choice(['0xFF00', '0', '2', '0x40', '-1', '2**40']))
                elif p.name.lower() in ('owner', 'aowner', 'collection', 'stream', 'parent'):
                    args.append(self.pool_ref() if self.rng.random() < 0.8 else 'None')
                else:
                    args.append(self.any_value())
        else:
            args = [self.any_value() for _ in range(self.rng.randrange(4))]
        return 'o[%d] = %s(%s)' % (slot, ctor, ', '.join(args))

    def op_create_function(self):
        wrapper = self.rng.choice(sorted(self.modules))
        if wrapper.lstrip('_') not in self.scripts or not self.modules[wrapper]['functions']:
            return None
        name, fmt = self.rng.choice(self.modules[wrapper]['functions'])
        n = len(fmt.split(':')[0])
        if self.rng.random() < 0.2:
            n = self.rng.randrange(n + 2)
        args = [self.pool_ref()] if n else []
        for i in range(1, n):
            code = fmt[i] if i < len(fmt.split(':')[0]) else 'O'
            if name.endswith('Attr') and i == 1:
                args.append(self.attr_name(self.rng.choice(self.usable)))
            else:
                args.append(self.typed({'i': 'int', 's': 'str'}.get(code, 'any')))
        return '%s.%s(%s)' % (wrapper, name, ', '.join(args))

    def attr_name(self, c):
        names = [n for k in c.chain(self.classes) for n, _ in k.attrs]
        if names and self.rng.random() < 0.9:
            return repr(self.rng.choice(names))
        return self.rng.choice(STRINGS)

    def attrs_of(self, slot):
        c = self.class_of(slot)
        return [a for k in c.chain(self.classes) for a in k.attrs] if c else []

    def methods_of(self, slot):
        c = self.class_of(slot)
        return [m for k in c.chain(self.classes) for m in k.methods] if c else []

    def op_read(self):
        slot = self.slot()
        attrs = self.attrs_of(slot)
        name = self.rng.choice(attrs)[0] if attrs else self.rng.choice(['Name', 'Foo', 'Free'])
        if self.rng.random() < 0.3:
            return 'o[%d] = o[%d].%s' % (self.rng.randrange(POOL), slot, name)
        if self.rng.random() < 0.1:
            name = self.rng.choice([name.lower(), name.upper(), '__dict__', '__assoc__'])
        return 'o[%d].%s' % (slot, name)

    def op_write(self):
        slot = self.slot()
        attrs = self.attrs_of(slot)
        if not attrs:
            return 'o[%d].%s = %s' % (slot, self.rng.choice(['Name', 'Tag', 'Zz']),
                                      self.any_value())
        name, desc = self.rng.choice(attrs)
        r = self.rng.random()
        if desc.startswith('event') and r < 0.2:
            return 'del o[%d].%s' % (slot, name)
        if desc.startswith('event') and r < 0.35:
            return 'o[%d].%s = o[%d].%s' % (slot, name, self.rng.randrange(POOL), name)
        return 'o[%d].%s = %s' % (slot, name, self.typed(desc))

    def op_event(self):
        """Assigns, reassigns, clears or deletes an event of an object that
        has events, then mostly does something to the object that may fire
        one (a method, a change of an attribute)."""
        slots = [i for i in range(POOL)
                 if any(d.startswith('event') for _, d in self.attrs_of(i))]
        if not slots:
            return None
        slot = self.rng.choice(slots)
        name = self.rng.choice([n for n, d in self.attrs_of(slot) if d.startswith('event')])
        r = self.rng.random()
        if r < 0.7:
            stmt = 'o[%d].%s = %s' % (slot, name, self.handler())
        elif r < 0.8:
            stmt = 'o[%d].%s = None' % (slot, name)
        elif r < 0.9:
            stmt = 'del o[%d].%s' % (slot, name)
        else:
            stmt = 'o[%d].%s = o[%d].%s' % (slot, name, self.slot(), name)
        if self.rng.random() < 0.7:
            methods = self.methods_of(slot)
            then = None
            if methods and self.rng.random() < 0.7:
                mname, types, _ = self.rng.choice(methods)
                then = 'o[%d].%s(%s)' % (slot, mname, ', '.join(self.typed(t) for t in types))
            else:
                attrs = [(n, d) for n, d in self.attrs_of(slot) if not d.startswith('event')]
                if attrs:
                    n, d = self.rng.choice(attrs)
                    then = 'o[%d].%s = %s' % (slot, n, self.typed(d))
            if then:
                stmt += '\n%s' % then
        return stmt

    def op_call(self):
        slot = self.slot()
        methods = self.methods_of(slot)
        if not methods:
            return 'o[%d].%s()' % (slot, self.rng.choice(['ClassName', 'Free', 'Zz']))
        name, types, defaults = self.rng.choice(methods)
        if self.rng.random() < 0.85:
            count = len(types) - self.rng.randrange(defaults + 1)
            args = [self.typed(t) for t in types[:count]]
        else:
            args = [self.any_value() for _ in range(self.rng.randrange(len(types) + 3))]
        call = 'o[%d].%s(%s)' % (slot, name, ', '.join(args))
        if self.rng.random() < 0.2:
            return 'o[%d] = %s' % (self.rng.randrange(POOL), call)
        return call

    def op_function(self):
        if not self.functions:
            return None
        name, f = self.rng.choice(self.functions)
        try:
            n = len(inspect.signature(f).parameters)
        except (TypeError, ValueError):
            n = 1
        if self.rng.random() < 0.2:
            n = self.rng.randrange(n + 2)
        return '%s(%s)' % (name, ', '.join(self.any_value() for _ in range(n)))

    def op_free(self):
        slot = self.slot()
        r = self.rng.random()
        if r < 0.5:
            # Mostly the slot is emptied too; the rest tries the freed instance.
            if self.rng.random() < 0.6:
                return 'o[%d].Free()\no[%d] = None' % (slot, slot)
            return 'o[%d].Free()' % slot
        if r < 0.8:
            return 'o[%d] = None' % slot
        if r < 0.9:
            return 'gc.collect()'
        return 'kept.clear()'

    def op_protocol(self):
        s = 'o[%d]' % self.slot()
        i = self.rng.choice(['0', '-1', '1', '2**63', "'a'"])
        return self.rng.choice([
            'len(%s)' % s, 'list(%s)' % s, '%s[%s]' % (s, i), '%s[%s] = %s' % (s, i, self.any_value()),
            'del %s[%s]' % (s, i), "%s in %s" % (self.any_value(), s), 'repr(%s)' % s,
            'str(%s)' % s, 'hash(%s)' % s, '%s == %s' % (s, self.pool_ref()), 'dir(%s)' % s,
            'vars(%s)' % s, 'bool(%s)' % s, 'type(%s).__mro__' % s,
            'with %s.updating(): %s.Clear()' % (s, s),
            'setattr(%s, %s, %s)' % (s, self.rng.choice(STRINGS), self.any_value()),
            'getattr(%s, %s)' % (s, self.rng.choice(STRINGS)),
            '%s.__dict__.clear()' % s, 'object.__setattr__(%s, "x", 1)' % s,
        ])

    def op_messages(self):
        if not self.apps:
            return None
        app = self.rng.choice(self.apps)
        return self.rng.choice(['%s.ProcessMessages()' % app, '%s.HandleMessage()' % app])

    OPS = [(op_create, 14), (op_create_function, 3), (op_read, 14), (op_write, 16),
           (op_event, 12), (op_call, 22), (op_function, 3), (op_free, 8), (op_protocol, 7),
           (op_messages, 3)]

    # ---- running ----------------------------------------------------------

    def run(self, seed, ops, seconds, trace):
        """Runs `ops` operations (or, with `seconds` > 0, as many as fit in
        that time) from `seed`; returns (operations run, faults found)."""
        self.rng = random.Random(seed)
        prelude = PRELUDE % {'pool': POOL, 'events': self.events}
        imports = ''.join('import %s\n' % n for n in sorted(self.modules) + sorted(self.scripts)
                          if n.lstrip('_') in self.scripts)
        self.ns = {'__name__': '__fuzz__'}
        exec(imports + prelude, self.ns)
        out = open(trace, 'w', encoding='utf-8', errors='backslashreplace') if trace else None
        if out:
            out.write('# fuzz seed %d\n%s%s' % (seed, imports, prelude))
        weights = [w for _, w in self.OPS]
        faults = []
        self.errors = {}  # exception name -> how many operations raised it
        self.slowest = (0.0, '')  # the slowest operation: seconds, statement
        self.tally = {}  # operation -> [succeeded, tried]
        deadline = time.monotonic() + seconds if seconds > 0 else None
        done = 0
        while (done < ops) if deadline is None else (time.monotonic() < deadline):
            op = self.rng.choices(self.OPS, weights)[0][0]
            stmt = op(self)
            if stmt is None:
                continue
            done += 1
            if out:
                out.write('try:\n    %s\nexcept Exception:\n    pass\n' %
                          stmt.replace('\n', '\n    '))
                out.flush()
            began = time.monotonic()
            tally = self.tally.setdefault(op.__name__, [0, 0])
            tally[1] += 1
            try:
                exec(stmt, self.ns)
                tally[0] += 1
            except SystemError as e:
                faults.append('%s -> SystemError: %s' % (stmt, e))
            except Exception as e:
                self.errors[type(e).__name__] = self.errors.get(type(e).__name__, 0) + 1
            except BaseException as e:
                faults.append('%s -> %s: %s' % (stmt, type(e).__name__, e))
            # Classes and modules leave the pool: attributes written on them
            # would outlive the run, and they are not what is fuzzed.
            for i, x in enumerate(self.ns['o']):
                if isinstance(x, (type, types.ModuleType)):
                    self.ns['o'][i] = None
                    if out:
                        out.write('o[%d] = None\n' % i)
            took = time.monotonic() - began
            if took > self.slowest[0]:
                self.slowest = (took, stmt[:200])
        if out:
            out.close()
        return done, faults

    def finish(self):
        """Drops everything the run made: the pool, what handlers kept, and
        host objects left to an application object's ownership."""
        ns = self.ns
        if ns is None:
            return
        ns['o'][:] = [None] * POOL
        ns['kept'].clear()
        for app in self.globals:
            a = eval(app, ns)
            for n in self.events:
                try:
                    setattr(a, n, None)
                except Exception:
                    pass
            # Through the base type's Free: the run may have replaced an
            # instance's own.
            import _pyhost
            try:
                while a.ComponentCount > self.app_components.get(app, 0):
                    _pyhost.Wrapper.Free(a.Components(a.ComponentCount - 1))
            except AttributeError:  # not a component
                pass
            except Exception:  # one that refuses to go: the leak check names it
                pass
        # The last error printed stays on sys for post-mortem debugging,
        # and its traceback keeps the frames of the run's handlers alive.
        for name in ('last_type', 'last_value', 'last_traceback', 'last_exc'):
            if hasattr(sys, name):
                delattr(sys, name)
        ns.clear()
        self.ns = None
        gc.collect()


_fuzzer = None


def prepare(paths):
    """Imports every module of the dumps and makes what they cache once
    (records, application objects), so that the counts taken after this
    call are the baseline."""
    global _fuzzer
    _fuzzer = Fuzzer(paths)
    ns = {}
    for expr in _fuzzer.records:
        exec('import %s\n_ = %s' % (expr.split('.')[0], expr), ns)
    _fuzzer.app_components = {}
    for app in _fuzzer.globals:
        exec('import %s' % app.split('.')[0], ns)
        _fuzzer.app_components[app] = getattr(eval(app, ns), 'ComponentCount', 0)
    return len(_fuzzer.usable), len(_fuzzer.classes)


def run(seed, ops, seconds=0, trace=None):
    return _fuzzer.run(seed, ops, seconds, trace)


def finish():
    _fuzzer.finish()
