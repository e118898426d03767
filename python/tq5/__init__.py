"""TQ5 object files in Python: load, list, compare, write, assemble and dump them.

The package is a thin layer over the toolkit's own C modules and programs:
what it loads, lists, writes and compares is what tq5_listing, tq5_diff and
tq5_objmake do, byte for byte.

    >>> import tq5
    >>> memory = tq5.load("examples/formats.obj")
    >>> memory[0x3000]
    Word(address=0x3000, contents=0x1283, label='START', assembly='ADD R1 R2 R3')
    >>> print(memory.listing(), end="")

A Memory is a read-only mapping of address to Word: iterating it gives its
addresses, values() its Words, and memory[0x3000:0x3010] the words of that
range, in address order. replace() makes a changed copy, to_bytes() and
save() write an object file that loads to the same memory. A notebook
shows a Memory, or a Diff of two, as its map (to_svg()).

Labels are any bytes. Everywhere they appear as str, decoded as UTF-8 with
every other byte kept as a lone surrogate ("surrogateescape"), so that
``label.encode("utf-8", "surrogateescape")`` gives the bytes back exactly;
``Word.label_bytes`` does that. File names are str as os.fsdecode() makes
them (os.fsencode() gives their bytes back). The text views (listing,
symbol table, JSON, sections, diff, dump) follow the same rule, and each
gives the program's bytes themselves with bytes=True.

Loading, listing and comparing release the interpreter's lock: the calls
may run in several threads at once, and a Memory may be shared between them.
Ctrl-C stops a load in the main thread.
"""

import builtins
import os
import threading
import typing
from collections.abc import ItemsView, Iterator, KeysView, Mapping, ValuesView
from typing import Any, BinaryIO, Dict, Literal, NamedTuple, Optional, Tuple, TypeVar, Union, overload

from . import _tq5

__all__ = [
    "Error", "LoadError", "TextError", "LoadWarning", "Word", "Section", "SectionKind", "Memory", "MemorySlice",
    "Change", "ChangeKind", "Move", "Summary", "WordSource", "Diff", "load", "disassemble", "diff", "assemble",
    "dump", "__version__",
]

__version__: str = _tq5.VERSION

#: A path as the file system takes it: str (surrogateescape), bytes or os.PathLike.
Path = Union[str, builtins.bytes, os.PathLike[str], os.PathLike[builtins.bytes]]

#: What load() takes for a file: a path (str or os.PathLike), the file's
#: bytes (any bytes-like object), or a binary file object.
Source = Union[str, os.PathLike[str], os.PathLike[builtins.bytes], builtins.bytes, bytearray, memoryview, BinaryIO]

_ADDRESSES = 0x10000
_T = TypeVar("_T")
# Loads in this thread alone can be stopped by Ctrl-C: the interpreter runs
# the signals' handlers there.
_MAIN_THREAD = threading.main_thread().ident


def _hex(value: int) -> str:
    """A number as addresses are shown: four hexadecimal digits at least."""
    return f"0x{value:04X}" if value >= 0 else f"-0x{-value:04X}"


class _Address(int):
    """An address that shows itself as addresses are shown (for KeyError)."""

    def __repr__(self) -> str:
        return _hex(self)


class Error(Exception):
    """Whatever the toolkit itself refuses (not bad arguments, which raise
    TypeError or ValueError)."""


class LoadError(Error):
    """An object file that could not be loaded, or that drew a warning with
    strict=True.

    Attributes: ``file``, the file as warnings name it (os.fsencode(file)
    gives its bytes); ``index``, its place among load()'s arguments;
    ``reason``, the program's reason (as in "cannot open: No such file or
    directory"); ``messages``, the modules' own short messages written
    meanwhile (as "error in open").
    """

    def __init__(self, file: str, index: int, reason: str, messages: Tuple[str, ...] = ()):
        super().__init__(f"{file}: {reason}")
        self.file = file
        self.index = index
        self.reason = reason
        self.messages = tuple(messages)

    def __reduce__(self) -> Tuple[Any, ...]:
        return type(self), (self.file, self.index, self.reason, self.messages)


class TextError(Error):
    """Text that assemble() cannot read into an object file: ``line`` is its
    number (from 1), ``reason`` what is wrong there."""

    def __init__(self, line: int, reason: str):
        super().__init__(f"line {line}: {reason}")
        self.line = line
        self.reason = reason

    def __reduce__(self) -> Tuple[Any, ...]:
        return type(self), (self.line, self.reason)


class LoadWarning(NamedTuple):
    """A warning of a loaded file, as tq5_listing warns about it: the file,
    the byte offset of the irregular piece it is about (None for one of
    the whole file, "holds no section"), and what was found there."""

    file: str
    offset: Optional[int]
    text: str

    def __str__(self) -> str:
        at = "" if self.offset is None else f"byte {_hex(self.offset)}: "
        return f"{self.file}: warning: {at}{self.text}"

    def __repr__(self) -> str:
        offset = "None" if self.offset is None else _hex(self.offset)
        return f"LoadWarning(file={self.file!r}, offset={offset}, text={self.text!r})"


#: One word of a memory (see help(tq5.Word)): a tuple-like, immutable
#: (address, contents, label, assembly), with label_bytes.
Word = _tq5.Word

#: What a piece of a file is (Section.kind).
SectionKind = Literal["code", "data", "symbol", "stray", "byte"]


class Section(NamedTuple):
    """One piece of a loaded file, as the loader read it (tq5_listing
    --sections shows the same): ``kind`` is "code", "data", "symbol",
    "stray" (words in header position that name no section) or "byte" (a
    lone last byte); ``offset`` and ``size`` in bytes; ``first`` the header
    word (the first stray word, the lone byte); ``address`` and ``count``
    (None where the file ended first); ``held``, the words or name bytes the
    file holds; a symbol's ``name`` (surrogateescape) and whether it
    ``labelled`` a word; ``warning``, the warning's text for an irregular
    piece, else None."""

    file: str
    kind: SectionKind
    offset: int
    size: int
    first: int
    address: Optional[int]
    count: Optional[int]  # type: ignore[assignment]  # a field, over tuple.count
    held: int
    name: Optional[str]
    labelled: bool
    warning: Optional[str]

    def __repr__(self) -> str:
        address = "None" if self.address is None else _hex(self.address)
        return (f"Section(file={self.file!r}, kind={self.kind!r}, offset={_hex(self.offset)}, size={self.size}, "
                f"first={_hex(self.first)}, address={address}, count={self.count}, held={self.held}, "
                f"name={self.name!r}, labelled={self.labelled}, warning={self.warning!r})")


def _address(value: object, what: str, most: int = _ADDRESSES - 1) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value <= most:
        raise ValueError(f"{what} must be from 0x0000 to {_hex(most)}, not {_hex(value)}")
    return value


def _range(start: object, stop: object) -> Tuple[int, int]:
    first = _address(start, "start")
    end = _address(stop, "stop", _ADDRESSES)
    if end <= first:
        raise ValueError(f"stop ({_hex(end)}) must be above start ({_hex(first)})")
    return first, end


def _flag(value: object, what: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{what} must be True or False, not {value!r}")
    return value


def _is_address(value: object) -> bool:
    return isinstance(value, int) and not isinstance(value, bool) and 0 <= value < _ADDRESSES


class _Words(Mapping[int, Word]):
    """What a Memory and a MemorySlice share: the words at start <= address
    < stop of a memory, as a mapping of address to Word in ascending
    address."""

    __slots__ = ()
    _core: _tq5._Memory
    _start: int
    _stop: int

    def __len__(self) -> int:
        return self._core.count(self._start, self._stop)

    def __iter__(self) -> Iterator[int]:
        return self._core.addresses(self._start, self._stop)

    def __contains__(self, address: object) -> bool:
        return _is_address(address) and self._start <= typing.cast(int, address) < self._stop and \
            self._core.word(typing.cast(int, address)) is not None

    @overload
    def __getitem__(self, key: int) -> Word: ...

    @overload
    def __getitem__(self, key: slice) -> "MemorySlice": ...

    def __getitem__(self, key: Union[int, slice]) -> Union[Word, "MemorySlice"]:
        if isinstance(key, slice):
            return self._slice(key)
        if isinstance(key, bool) or not isinstance(key, int):
            raise TypeError(f"an address must be an int, not {type(key).__name__}")
        word = self._core.word(key) if self._start <= key < self._stop else None
        if word is None:
            raise KeyError(_Address(key))
        return word

    def _slice(self, key: slice) -> "MemorySlice":
        if key.step is not None:
            raise ValueError("a memory is sliced by addresses alone, without a step")
        start = self._start if key.start is None else max(_address(key.start, "start", _ADDRESSES), self._start)
        stop = self._stop if key.stop is None else min(_address(key.stop, "stop", _ADDRESSES), self._stop)
        return MemorySlice._made(self._memory(), start, max(start, stop))

    def _memory(self) -> "Memory":
        raise NotImplementedError

    @overload
    def get(self, address: int, /) -> Optional[Word]: ...

    @overload
    def get(self, address: int, /, default: Union[Word, _T]) -> Union[Word, _T]: ...

    def get(self, address: int, /, default: object = None) -> object:
        """The Word at address, or default when it has none (whatever the
        address is)."""
        if not _is_address(address) or not self._start <= address < self._stop:
            return default
        word = self._core.word(address)
        return default if word is None else word

    def keys(self) -> KeysView[int]:
        """The addresses that hold a word, in ascending address."""
        return KeysView(self)

    def values(self) -> ValuesView[Word]:
        """The Words, in ascending address."""
        return _WordValues(self)

    def items(self) -> ItemsView[int, Word]:
        """The pairs (address, Word), in ascending address."""
        return _WordItems(self)


def _viewed(view: object) -> _Words:
    """The mapping a view of the standard library's is a view of."""
    return typing.cast(_Words, typing.cast(Any, view)._mapping)


class _WordValues(ValuesView[Word]):
    __slots__ = ()

    def __iter__(self) -> Iterator[Word]:
        words = _viewed(self)
        return words._core.words(words._start, words._stop)

    def __contains__(self, value: object) -> bool:
        return any(word is value or word == value for word in self)


class _WordItems(ItemsView[int, Word]):
    __slots__ = ()

    def __iter__(self) -> Iterator[Tuple[int, Word]]:
        words = _viewed(self)
        return words._core.items(words._start, words._stop)

    def __contains__(self, item: object) -> bool:
        if not isinstance(item, tuple) or len(item) != 2:
            return False
        word = _viewed(self).get(item[0])
        return word is not None and (word is item[1] or word == item[1])


class MemorySlice(_Words):
    """The words of a memory at start <= address < stop (memory[start:stop]):
    a read-only mapping of address to Word in ascending address, as the
    Memory is, over that range alone. It is a view: it holds the memory,
    which never changes."""

    __slots__ = ("_whole", "_core", "_start", "_stop")
    _whole: "Memory"

    def __init__(self) -> None:
        raise TypeError("a MemorySlice is made by slicing a tq5.Memory: memory[start:stop]")

    @classmethod
    def _made(cls, memory: "Memory", start: int, stop: int) -> "MemorySlice":
        view = object.__new__(cls)
        view._whole = memory
        view._core = memory._core
        view._start = start
        view._stop = stop
        return view

    def _memory(self) -> "Memory":
        return self._whole

    @property
    def memory(self) -> "Memory":
        """The Memory it is a slice of."""
        return self._whole

    @property
    def start(self) -> int:
        """Its first address."""
        return self._start

    @property
    def stop(self) -> int:
        """The address above its last."""
        return self._stop

    def __repr__(self) -> str:
        count = len(self)
        return f"<tq5.MemorySlice {_hex(self._start)}:{_hex(self._stop)} of {count} word{'s' if count != 1 else ''}>"


class Memory(_Words):
    """The words that load() put in one memory, as tq5_listing holds them.

    A read-only mapping of address to Word in ascending address:
    ``len(memory)``, ``address in memory``, ``memory[address]`` (KeyError
    for an address without a word), ``memory.get(address)``, iteration over
    the addresses, ``keys()``, ``values()`` (the Words), ``items()``, and
    ``memory[start:stop]``, a MemorySlice of those addresses. Two memories
    are equal when they hold the same words, and hash alike then. Also
    ``symbols`` (address to label), ``warnings``, ``sections``, ``files``;
    the program's views as text; ``to_svg()``, its map, which a notebook
    shows; ``to_bytes()`` and ``save()``, the object file; ``replace()``, a
    changed copy. A Memory never changes once loaded;
    it pickles as its object file.
    """

    __slots__ = ("_core", "_warnings", "_files", "_names", "_hash")
    _warnings: Tuple[LoadWarning, ...]
    _files: Tuple[str, ...]
    _names: Tuple[builtins.bytes, ...]
    _hash: Optional[int]
    _start = 0
    _stop = _ADDRESSES

    def __init__(self) -> None:
        raise TypeError("a Memory is made by tq5.load()")

    @classmethod
    def _made(cls, core: _tq5._Memory) -> "Memory":
        memory = object.__new__(cls)
        memory._core = core
        memory._names = tuple(name for name, _ in core.files())
        memory._files = tuple(os.fsdecode(name) for name in memory._names)
        memory._warnings = tuple(LoadWarning(memory._files[file], offset, text) for file, offset, text in core.warnings())
        memory._hash = None
        return memory

    def _memory(self) -> "Memory":
        return self

    def __len__(self) -> int:
        return len(self._core)

    def __eq__(self, other: object) -> bool:
        if isinstance(other, Memory):
            return self is other or self._core.same(other._core)
        return super().__eq__(other)

    def __hash__(self) -> int:
        if self._hash is None:
            self._hash = hash(self._core.object_file({}, {}, True))
        return self._hash

    def __reduce__(self) -> Tuple[Any, ...]:
        return _loaded, (self.to_bytes(),)

    def __copy__(self) -> "Memory":
        return self

    def __deepcopy__(self, memo: Dict[int, Any]) -> "Memory":
        return self

    def range(self, start: int = 0, stop: int = _ADDRESSES) -> Iterator[Word]:
        """The Words at start <= address < stop, in ascending address (as
        memory[start:stop].values())."""
        return self._core.words(*_range(start, stop))

    @property
    def symbols(self) -> Dict[int, str]:
        """Address to label for every labelled word, in ascending address."""
        return self._core.symbols()

    @property
    def warnings(self) -> Tuple[LoadWarning, ...]:
        """What tq5_listing warns about, in the order it would: each irregular
        piece of each file."""
        return self._warnings

    @property
    def files(self) -> Tuple[str, ...]:
        """The files loaded, in order, as warnings name them."""
        return self._files

    @property
    def sections(self) -> Tuple[Section, ...]:
        """Every piece of every file, in file order, as the loader read it."""
        return tuple(Section(self._files[p[0]], typing.cast(SectionKind, p[1]), *p[2:]) for p in self._core.pieces())

    @overload
    def listing(self, start: int = 0, stop: int = _ADDRESSES, *, every_instruction: bool = False,
                escape_labels: bool = False, bytes: Literal[False] = False) -> str: ...

    @overload
    def listing(self, start: int = 0, stop: int = _ADDRESSES, *, every_instruction: bool = False,
                escape_labels: bool = False, bytes: Literal[True]) -> builtins.bytes: ...

    def listing(self, start: int = 0, stop: int = _ADDRESSES, *, every_instruction: bool = False,
                escape_labels: bool = False, bytes: bool = False) -> Union[str, builtins.bytes]:
        """The listing, as tq5_listing writes it: the header line, then a line
        for each word at start <= address < stop (tq5_listing
        --start-address, --stop-address). every_instruction gives a text to
        every arithmetic and logic word wherever it stands (-D);
        escape_labels shows the bytes of a label that a terminal would act
        on escaped (--escape-labels). Either makes a copy of the memory
        with those texts or labels the first time, kept with the memory for
        the next calls. bytes=True gives the program's bytes."""
        first, end = _range(start, stop)
        return self._core.listing(first, end, _flag(every_instruction, "every_instruction"),
                                  _flag(escape_labels, "escape_labels"), _flag(bytes, "bytes"))

    @overload
    def symbol_table(self, start: int = 0, stop: int = _ADDRESSES, *, escape_labels: bool = False,
                     bytes: Literal[False] = False) -> str: ...

    @overload
    def symbol_table(self, start: int = 0, stop: int = _ADDRESSES, *, escape_labels: bool = False,
                     bytes: Literal[True]) -> builtins.bytes: ...

    def symbol_table(self, start: int = 0, stop: int = _ADDRESSES, *, escape_labels: bool = False,
                     bytes: bool = False) -> Union[str, builtins.bytes]:
        """The symbol table, as tq5_listing -t writes it: a line per labelled
        word, its address and its label (bytes=True: the program's bytes)."""
        first, end = _range(start, stop)
        return self._core.symbol_table(first, end, _flag(escape_labels, "escape_labels"), _flag(bytes, "bytes"))

    @overload
    def to_json(self, start: int = 0, stop: int = _ADDRESSES, *, symbols: bool = False,
                every_instruction: bool = False, escape_labels: bool = False,
                bytes: Literal[False] = False) -> str: ...

    @overload
    def to_json(self, start: int = 0, stop: int = _ADDRESSES, *, symbols: bool = False,
                every_instruction: bool = False, escape_labels: bool = False,
                bytes: Literal[True]) -> builtins.bytes: ...

    def to_json(self, start: int = 0, stop: int = _ADDRESSES, *, symbols: bool = False,
                every_instruction: bool = False, escape_labels: bool = False,
                bytes: bool = False) -> Union[str, builtins.bytes]:
        """The JSON document of tq5_listing --format=json: {"rows": [...]},
        or with symbols=True {"symbols": [...]} (with -t). The options are
        listing()'s; escaped labels are JSON escapes."""
        first, end = _range(start, stop)
        return self._core.to_json(first, end, _flag(symbols, "symbols"),
                                  _flag(every_instruction, "every_instruction"),
                                  _flag(escape_labels, "escape_labels"), _flag(bytes, "bytes"))

    @overload
    def sections_text(self, *, json: bool = False, escape_labels: bool = False,
                      bytes: Literal[False] = False) -> str: ...

    @overload
    def sections_text(self, *, json: bool = False, escape_labels: bool = False,
                      bytes: Literal[True]) -> builtins.bytes: ...

    def sections_text(self, *, json: bool = False, escape_labels: bool = False,
                      bytes: bool = False) -> Union[str, builtins.bytes]:
        """What tq5_listing --sections writes of the files that made this
        memory (with json=True, --sections --format=json). A file given as
        bytes or a file object counts as a regular file of that many bytes,
        as standard input redirected from one."""
        return self._core.sections(_flag(json, "json"), _flag(escape_labels, "escape_labels"), _flag(bytes, "bytes"))

    @overload
    def to_svg(self, start: int = 0, stop: int = _ADDRESSES, *, bytes: Literal[False] = False) -> str: ...

    @overload
    def to_svg(self, start: int = 0, stop: int = _ADDRESSES, *, bytes: Literal[True]) -> builtins.bytes: ...

    def to_svg(self, start: int = 0, stop: int = _ADDRESSES, *, bytes: bool = False) -> Union[str, builtins.bytes]:
        """The map of the memory, as tq5_listing --format=svg draws it: one
        standalone SVG picture of the addresses start <= address < stop
        (--start-address, --stop-address), each word a cell coloured by the
        kind of section that loaded it last, marked where a symbol labels it
        and where more than one section loaded it, each section's words
        outlined. bytes=True gives the program's bytes."""
        first, end = _range(start, stop)
        return self._core.map(first, end, _flag(bytes, "bytes"))

    def _repr_svg_(self) -> str:
        """The map of the whole memory, which a notebook (IPython, Jupyter)
        shows for the Memory."""
        return self.to_svg()

    def to_bytes(self) -> builtins.bytes:
        """An object file that loads to this memory: a code section for each
        run of consecutive words that code sections loaded, a data section
        for each run of data words (at most 65,535 words each), then a
        symbol for each label, in ascending address."""
        return self._core.object_file({}, {}, False)

    def save(self, path: Path) -> None:
        """Writes to_bytes() to the file at path (str, bytes or
        os.PathLike), as open(path, "wb") writes a file."""
        data = self.to_bytes()
        with open(path, "wb") as file:
            file.write(data)

    def replace(self, contents: Optional[Mapping[int, int]] = None, /, *,
                labels: Optional[Mapping[int, Union[str, builtins.bytes, None]]] = None) -> "Memory":
        """A new Memory: this one with `contents` (address to word, 0 to
        0xFFFF; an address without a word gets one, of code) and `labels`
        (address to label, str or bytes; None takes a word's label away),
        as loading its to_bytes() with those changes gives it, assembly
        texts and all. This memory stays as it is. KeyError for a label of
        an address that has no word."""
        words: Dict[int, int] = {}
        for address, word in (contents or {}).items():
            words[_address(address, "an address")] = _address(word, "a word")
        names: Dict[int, Optional[builtins.bytes]] = {}
        for address, label in (labels or {}).items():
            if _address(address, "an address") not in words and address not in self:
                raise KeyError(_Address(address))
            names[address] = _label_bytes(label)
        return Memory._made(_loaded_core(self._core.object_file(words, names, False)))

    def __repr__(self) -> str:
        files = ", ".join(self._files)
        warnings = len(self._warnings)
        return (f"<tq5.Memory of {len(self)} word{'s' if len(self) != 1 else ''} from {files}"
                f"{f', {warnings} warning' + ('s' if warnings != 1 else '') if warnings else ''}>")


def _label_bytes(label: object) -> Optional[builtins.bytes]:
    if label is None:
        return None
    if isinstance(label, str):
        data = label.encode("utf-8", "surrogateescape")
    elif isinstance(label, (builtins.bytes, bytearray)):
        data = builtins.bytes(label)
    else:
        raise TypeError(f"a label must be a str, bytes or None, not {type(label).__name__}")
    if len(data) > 0xFFFF or b"\0" in data:
        raise ValueError("a label must be at most 65,535 bytes, none of them zero")
    return data


def _source(index: int, source: object) -> Tuple[builtins.bytes, Optional[builtins.bytes], Optional[memoryview]]:
    """(name, path, data) of one of load()'s arguments, the name and path as
    bytes."""
    if isinstance(source, (str, os.PathLike)):
        path = os.fsencode(source)
        if b"\0" in path:
            raise ValueError(f"file {index + 1}: a path must not hold a zero byte")
        return path, path, None
    if hasattr(source, "read"):
        data = source.read()
        if not isinstance(data, (builtins.bytes, bytearray)):
            raise TypeError(f"file {index + 1}: a file object must be opened in binary mode "
                            f"(its read() gave {type(data).__name__})")
        name = getattr(source, "name", None)
        named = os.fsencode(name) if isinstance(name, (str, builtins.bytes)) else b"<file>"
        return named, None, memoryview(data)
    try:
        data = memoryview(typing.cast(Any, source))
    except TypeError:
        raise TypeError(f"file {index + 1}: load() takes paths, bytes-like objects or binary file "
                        f"objects, not {type(source).__name__}") from None
    if not data.c_contiguous:
        data = memoryview(data.tobytes())
    return b"<bytes>", None, data.cast("B")


def _loaded_core(*sources: object, segments: int = 4096, strict: bool = False) -> _tq5._Memory:
    inputs = [_source(i, source) for i, source in enumerate(sources)]
    core, failure = _tq5._load(inputs, segments, strict, threading.get_ident() == _MAIN_THREAD)
    if failure is None:
        return typing.cast(_tq5._Memory, core)
    index, reason, messages, out_of_memory = failure
    file = os.fsdecode(inputs[index][0]) if index >= 0 else ""
    if out_of_memory:
        raise MemoryError(f"{file}: {reason}" if file else reason)
    raise LoadError(file, index, reason, messages)


def load(*files: Source, segments: int = 4096, strict: bool = False) -> Memory:
    """Loads the object files into one memory, as tq5_listing does, and
    returns it.

    Each file is a path (str, with surrogateescape for bytes that are no
    UTF-8, or os.PathLike), the bytes of an object file (any bytes-like
    object) or a binary file object, read to its end. They are loaded in
    the order given: a later word replaces an earlier one at the same
    address and keeps its label, and a symbol may label a word that an
    earlier file loaded. Then the memory is disassembled as the listing is.
    Irregular pieces of a file become memory.warnings; with strict=True a
    file that draws one fails instead (--strict). segments is the number of
    equal segments of the memory, a power of two from 1 to 65536
    (--segments); it changes nothing but the speed. A path that is no
    regular file (a device, a FIFO, a terminal) is read as the programs
    read it, to its end; in the main thread Ctrl-C stops the load.

    Raises LoadError for a file that cannot be opened or loaded (the first
    one: loading stops there), MemoryError when memory runs out,
    KeyboardInterrupt when Ctrl-C stops it, and TypeError or ValueError for
    bad arguments.
    """
    if not files:
        raise TypeError("load() needs at least one file")
    if isinstance(segments, bool) or not isinstance(segments, int):
        raise TypeError(f"segments must be an int, not {type(segments).__name__}")
    if not 1 <= segments <= 65536 or segments & (segments - 1):
        raise ValueError(f"segments must be a power of two from 1 to 65536, not {segments}")
    return Memory._made(_loaded_core(*files, segments=segments, strict=_flag(strict, "strict")))


def _loaded(data: builtins.bytes) -> Memory:
    """A pickled Memory: the memory its object file loads to."""
    return load(data)


def disassemble(word: Union[int, Word]) -> Optional[str]:
    """The assembly text of an arithmetic or logic instruction word (an int
    or a Word's contents), as the listing shows it ("ADD R1 R2 R3"), or
    None for a word of another group."""
    if isinstance(word, Word):
        return _tq5.disassemble(word.contents)
    return _tq5.disassemble(_address(word, "a word"))


def _bytes_like(value: object, what: str) -> memoryview:
    try:
        data = memoryview(typing.cast(Any, value))
    except TypeError:
        raise TypeError(f"{what} must be a bytes-like object, not {type(value).__name__}") from None
    return data.cast("B") if data.c_contiguous else memoryview(data.tobytes())


def assemble(text: Union[str, builtins.bytes, bytearray, memoryview]) -> builtins.bytes:
    """The object file that the text form makes, as tq5_objmake TEXT OBJECT
    writes it (tq5_objmake --help describes the form). A str is encoded as
    UTF-8 with surrogateescape, as dump() decodes. Raises TextError, with
    the line's number, for text that is no valid text form."""
    if isinstance(text, str):
        data = memoryview(text.encode("utf-8", "surrogateescape"))
    else:
        data = _bytes_like(text, "the text")
    made = _tq5._assemble(data, threading.get_ident() == _MAIN_THREAD)
    if isinstance(made, tuple):
        raise TextError(*made)
    return made


@overload
def dump(data: Union[builtins.bytes, bytearray, memoryview], *, bytes: Literal[False] = False) -> str: ...


@overload
def dump(data: Union[builtins.bytes, bytearray, memoryview], *, bytes: Literal[True]) -> builtins.bytes: ...


def dump(data: Union[builtins.bytes, bytearray, memoryview], *, bytes: bool = False) -> Union[str, builtins.bytes]:
    """The text form of any object file's bytes, as tq5_objmake --dump
    writes it: assemble(dump(data)) == bytes(data), whatever the bytes. The
    text is decoded as UTF-8 with surrogateescape (see the package's
    docstring), or given as the program's bytes with bytes=True."""
    return _tq5._dump(_bytes_like(data, "data"), _flag(bytes, "bytes"))


#: What a Change is (Change.kind).
ChangeKind = Literal["changed", "removed", "added", "relabelled"]

#: Which words tq5.diff() compares (only=): those that code sections
#: loaded, or data sections; None, every word.
WordSource = Literal["code", "data"]

_SOURCES = {None: 0, "code": 1, "data": 2}


class Change(NamedTuple):
    """A difference between two memories, one that tq5_diff shows as its
    '-' and '+' lines (its JSON's "differences"): the Word of each side
    (None where it has none), ``kind``, and ``address``, OLD's word's
    address where it has one, else NEW's (the two words of a pair may stand
    at other addresses).

    ``kind`` is "removed" (only in OLD), "added" (only in NEW), "changed"
    (a pair whose contents differ; its label may differ too, and then
    counts in Diff.relabelled) or "relabelled" (a pair with the same
    contents and another label). Words that merely moved are no Change:
    they are in Diff.moves."""

    address: int
    old: Optional[Word]
    new: Optional[Word]
    kind: ChangeKind

    def __repr__(self) -> str:
        return f"Change(address={_hex(self.address)}, old={self.old!r}, new={self.new!r}, kind={self.kind!r})"


class Move(NamedTuple):
    """A run of words that moved together, the same words one after another
    at other addresses, as tq5_diff's JSON "moves" holds it: the first
    word's address in OLD (``old``) and in NEW (``new``), ``count`` words,
    moved ``by`` words (NEW's address less OLD's)."""

    old: int
    new: int
    count: int  # type: ignore[assignment]  # a field, over tuple.count
    by: int

    def __repr__(self) -> str:
        return f"Move(old={_hex(self.old)}, new={_hex(self.new)}, count={self.count}, by={self.by:+d})"


class Summary(NamedTuple):
    """What differs, counted as tq5_diff --stat and its JSON's "summary"
    count it: words ``changed`` (in contents), ``removed`` (only in OLD),
    ``added`` (only in NEW), ``relabelled`` (a label changed, added or
    taken away) and ``moved`` (the same word at another address; 0 by
    address). A pair whose contents and label both changed counts in
    both."""

    changed: int
    removed: int
    added: int
    relabelled: int
    moved: int


# What a Diff was asked: context, start, stop, by_address, ignore_labels,
# only (0 any, 1 code, 2 data), escape_labels, and the names of OLD and NEW
# (bytes).
_Request = Tuple[int, int, int, bool, bool, int, bool, builtins.bytes, builtins.bytes]


class Diff:
    """What differs between two memories, word by word, as tq5_diff finds it.

    False when nothing compared differs. ``len()`` and iteration are the
    differences, as Changes in the order of tq5_diff's script: the words
    its text shows as '-' and '+' lines (its JSON's "differences"); the
    words that merely moved are ``moves``, runs of words that moved
    together. ``summary`` counts them (also ``changed``, ``removed``,
    ``added``, ``relabelled`` and ``moved``), ``similarity`` is the score
    of --stat, ``warnings`` those of the two memories' files. ``text()``,
    ``to_json()`` and ``to_svg()`` are tq5_diff's own text, JSON document
    and map (which a notebook shows). It pickles as its two memories and
    what it was asked.
    """

    __slots__ = ("_core", "_changes", "_moves", "_summary", "_similarity", "_count", "_old", "_new", "_request")
    _core: _tq5._Diff
    _changes: Optional[Tuple[Change, ...]]
    _moves: Optional[Tuple[Move, ...]]
    _summary: Summary
    _similarity: int
    _count: int
    _old: Memory
    _new: Memory
    _request: _Request

    def __init__(self) -> None:
        raise TypeError("a Diff is made by tq5.diff()")

    @classmethod
    def _made(cls, old: Memory, new: Memory, request: _Request) -> "Diff":
        core, counts, similarity, count = _tq5._diff(old._core, new._core, *request)
        result = object.__new__(cls)
        result._core = core
        # The Changes and Moves are made when first asked for.
        result._changes = result._moves = None
        result._summary = Summary(*counts)
        result._similarity, result._count = similarity, count
        result._old, result._new, result._request = old, new, request
        return result

    def __bool__(self) -> bool:
        return any(self._summary)

    def __len__(self) -> int:
        return self._count

    def __iter__(self) -> Iterator[Change]:
        return iter(self.changes)

    def __reduce__(self) -> Tuple[Any, ...]:
        return _compared, (self._old, self._new, self._request)

    @property
    def changes(self) -> Tuple[Change, ...]:
        """The differences, as iterating the Diff gives them."""
        if self._changes is None:
            self._changes = tuple(self._core.changes(Change))
        return self._changes

    @property
    def moves(self) -> Tuple[Move, ...]:
        """Each run of words that moved together, in the script's order
        (aligned only: none by address)."""
        if self._moves is None:
            self._moves = tuple(self._core.moves(Move))
        return self._moves

    @property
    def summary(self) -> Summary:
        """The counts of what differs."""
        return self._summary

    @property
    def similarity(self) -> int:
        """How much of the longer side is kept, 0 to 100: the words the same
        in both (where they were or moved) as a percentage of the longer
        side's words compared, rounded down; 100 when neither has any."""
        return self._similarity

    @property
    def warnings(self) -> Tuple[LoadWarning, ...]:
        """The warnings of the files of OLD, then of NEW (those of the files
        tq5.diff() loaded among them), as to_json() lists them."""
        return self._old.warnings + self._new.warnings

    @property
    def changed(self) -> int:
        """Words whose partner has other contents."""
        return self._summary.changed

    @property
    def removed(self) -> int:
        """Words only in OLD."""
        return self._summary.removed

    @property
    def added(self) -> int:
        """Words only in NEW."""
        return self._summary.added

    @property
    def relabelled(self) -> int:
        """Words whose label changed (or that have a label on one side only)."""
        return self._summary.relabelled

    @property
    def moved(self) -> int:
        """Words the same but at another address (aligned, the default)."""
        return self._summary.moved

    @overload
    def text(self, *, stat: bool = False, bytes: Literal[False] = False) -> str: ...

    @overload
    def text(self, *, stat: bool = False, bytes: Literal[True]) -> builtins.bytes: ...

    def text(self, *, stat: bool = False, bytes: bool = False) -> Union[str, builtins.bytes]:
        """The differences as tq5_diff writes them (without colour): the
        header of OLD and NEW and hunks with context (nothing when equal);
        with stat=True, --stat's line after them. bytes=True gives the
        program's bytes."""
        return self._core.text(_flag(stat, "stat"), _flag(bytes, "bytes"))

    @overload
    def to_json(self, *, bytes: Literal[False] = False) -> str: ...

    @overload
    def to_json(self, *, bytes: Literal[True]) -> builtins.bytes: ...

    def to_json(self, *, bytes: bool = False) -> Union[str, builtins.bytes]:
        """The JSON document of tq5_diff --format=json."""
        return self._core.json(_flag(bytes, "bytes"))

    @overload
    def to_svg(self, *, bytes: Literal[False] = False) -> str: ...

    @overload
    def to_svg(self, *, bytes: Literal[True]) -> builtins.bytes: ...

    def to_svg(self, *, bytes: bool = False) -> Union[str, builtins.bytes]:
        """The comparison's map, as tq5_diff --format=svg draws it: one
        standalone SVG picture of the addresses compared, each word of NEW
        a cell at its address coloured and marked by what differs (the
        same, moved, relabelled, only in NEW, changed), each word only in
        OLD at its address there, and the counts of --stat under it.
        bytes=True gives the program's bytes."""
        return self._core.map(_flag(bytes, "bytes"))

    def _repr_svg_(self) -> str:
        """The comparison's map, which a notebook (IPython, Jupyter) shows
        for the Diff."""
        return self.to_svg()

    def __repr__(self) -> str:
        changed, removed, added, relabelled, moved = self._summary
        return (f"<tq5.Diff: {changed} changed, {removed} only in OLD, {added} only in NEW, "
                f"{relabelled} relabelled, {moved} moved>")


def _compared(old: Memory, new: Memory, request: _Request) -> Diff:
    """A pickled Diff: its memories compared again as they were."""
    return Diff._made(old, new, request)


def _memory(side: object, what: str) -> Memory:
    if isinstance(side, Memory):
        return side
    try:
        return load(typing.cast(Source, side))
    except TypeError as error:
        raise TypeError(f"{what} must be a Memory or what load() takes: {error}") from None


def diff(old: Union[Memory, Source], new: Union[Memory, Source], context: int = 3, start: int = 0,
         stop: int = _ADDRESSES, *, by_address: bool = False, ignore_labels: bool = False,
         only: Optional[WordSource] = None, escape_labels: bool = False) -> Diff:
    """Compares two memories word by word, as tq5_diff compares two object
    files: aligned as two sequences of words in address order (a word
    inserted or deleted is one difference, the words after it moved), or
    with by_address=True address by address (--by-address).

    old and new are Memory objects, or files as load() takes them (each
    loaded alone: their warnings are the Diff's). context is the number of
    equal words text() shows on each side of a difference (-U); start and
    stop the addresses compared (--start-address, --stop-address);
    ignore_labels compares the words' contents alone (--ignore-labels);
    only="code" (or "data") compares only the words that code (or data)
    sections loaded, the last section to load an address deciding
    (--only); escape_labels escapes the labels of text() and to_json() for
    a terminal (--escape-labels). text() names the two by their files.
    """
    old_memory, new_memory = _memory(old, "old"), _memory(new, "new")
    if isinstance(context, bool) or not isinstance(context, int):
        raise TypeError(f"context must be an int, not {type(context).__name__}")
    if not 0 <= context <= 2**31 - 1:
        raise ValueError(f"context must be from 0 to {2**31 - 1}, not {context}")
    first, end = _range(start, stop)
    if not isinstance(only, (str, type(None))):
        raise TypeError(f"only must be 'code', 'data' or None, not {type(only).__name__}")
    if only not in _SOURCES:
        raise ValueError(f"only must be 'code', 'data' or None, not {only!r}")
    request: _Request = (context, first, end, _flag(by_address, "by_address"), _flag(ignore_labels, "ignore_labels"),
                         _SOURCES[only], _flag(escape_labels, "escape_labels"),
                         b", ".join(old_memory._names), b", ".join(new_memory._names))
    return Diff._made(old_memory, new_memory, request)


def _resolve_annotations() -> None:
    """The annotations that name a class of this module before it was made
    (as "Memory"), made the class itself, so that help() shows them as it
    shows the others."""
    names = globals()
    for value in list(names.values()):
        if isinstance(value, type) and value.__module__ == __name__:
            members = list(vars(value).values())
        elif callable(value) and getattr(value, "__module__", None) == __name__:
            members = [value]
        else:
            continue
        for member in members:
            function: Any = member.fget if isinstance(member, property) else getattr(member, "__func__", member)
            if callable(function) and getattr(function, "__annotations__", None):
                function.__annotations__ = typing.get_type_hints(function, names)


_resolve_annotations()
