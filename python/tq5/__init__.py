"""TQ5 object files in Python: load, list, compare, assemble and dump them.

The package is a thin layer over the toolkit's own C modules and programs:
what it loads, lists, writes and compares is what tq5_listing, tq5_diff and
tq5_objmake do, byte for byte.

    >>> import tq5
    >>> memory = tq5.load("examples/formats.obj")
    >>> memory[0x3000]
    Word(address=0x3000, contents=0x1283, label='START', assembly='ADD R1 R2 R3')
    >>> print(memory.listing(), end="")

Labels are any bytes. Everywhere they appear as str, decoded as UTF-8 with
every other byte kept as a lone surrogate ("surrogateescape"), so that
``label.encode("utf-8", "surrogateescape")`` gives the bytes back exactly;
``Word.label_bytes`` does that. The text views (listing, symbol table,
JSON, sections, dump) follow the same rule: encoded so, they are the bytes
the programs write.

Loading, listing and comparing release the interpreter's lock: the calls
may run in several threads at once, and a Memory may be shared between them.
"""

from __future__ import annotations

import os
from typing import BinaryIO, Dict, Iterator, NamedTuple, Optional, Tuple, Union

from . import _tq5

__all__ = [
    "Error", "LoadError", "TextError", "LoadWarning", "Word", "Section", "Memory", "Change", "Diff", "load",
    "disassemble", "diff", "assemble", "dump", "__version__",
]

__version__: str = _tq5.VERSION

#: What load() takes for a file: a path, the file's bytes, or a binary file object.
Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, BinaryIO]

_ADDRESSES = 0x10000


class Error(Exception):
    """Whatever the toolkit itself refuses (not bad arguments, which raise
    TypeError or ValueError)."""


class LoadError(Error):
    """An object file that could not be loaded, or that drew a warning with
    strict=True.

    Attributes: ``file``, the file as warnings name it; ``index``, its place
    among load()'s arguments; ``reason``, the program's reason (as in
    "cannot open: No such file or directory"); ``messages``, the modules'
    own short messages written meanwhile (as "error in open").
    """

    def __init__(self, file: str, index: int, reason: str, messages: Tuple[str, ...] = ()):
        super().__init__(f"{file}: {reason}")
        self.file = file
        self.index = index
        self.reason = reason
        self.messages = tuple(messages)

    def __reduce__(self):
        return type(self), (self.file, self.index, self.reason, self.messages)


class TextError(Error):
    """Text that assemble() cannot read into an object file: ``line`` is its
    number (from 1), ``reason`` what is wrong there."""

    def __init__(self, line: int, reason: str):
        super().__init__(f"line {line}: {reason}")
        self.line = line
        self.reason = reason

    def __reduce__(self):
        return type(self), (self.line, self.reason)


class LoadWarning(NamedTuple):
    """An irregular piece of a loaded file, as tq5_listing warns about it:
    the file, the piece's byte offset in it, and what was found there."""

    file: str
    offset: int
    text: str

    def __str__(self) -> str:
        return f"{self.file}: warning: byte 0x{self.offset:04X}: {self.text}"


#: One word of a memory (see help(tq5.Word)): a tuple-like, immutable
#: (address, contents, label, assembly), with label_bytes.
Word = _tq5.Word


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
    kind: str
    offset: int
    size: int
    first: int
    address: Optional[int]
    count: Optional[int]
    held: int
    name: Optional[str]
    labelled: bool
    warning: Optional[str]


def _address(value: object, what: str, most: int = _ADDRESSES - 1) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not 0 <= value <= most:
        raise ValueError(f"{what} must be from 0 to 0x{most:X}, not {value:#x}")
    return value


def _range(start: object, stop: object) -> Tuple[int, int]:
    first = _address(start, "start")
    end = _address(stop, "stop", _ADDRESSES)
    if end <= first:
        raise ValueError(f"stop ({end:#x}) must be above start ({first:#x})")
    return first, end


def _flag(value: object, what: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{what} must be True or False, not {value!r}")
    return value


class Memory:
    """The words that load() put in one memory, as tq5_listing holds them.

    A mapping of address to Word in ascending address: ``len(memory)``,
    ``address in memory``, ``memory[address]`` (KeyError for an address
    without a word), iteration and ``range(start, stop)``; ``symbols``
    (address to label), ``warnings``, ``sections``, and the program's views
    as text. A Memory never changes once loaded.
    """

    __slots__ = ("_core", "_warnings", "_files")

    def __init__(self) -> None:
        raise TypeError("a Memory is made by tq5.load()")

    @classmethod
    def _made(cls, core: _tq5._Memory) -> "Memory":
        memory = object.__new__(cls)
        memory._core = core
        memory._files = tuple(name for name, _ in core.files())
        memory._warnings = tuple(LoadWarning(memory._files[file], offset, text) for file, offset, text in core.warnings())
        return memory

    def __len__(self) -> int:
        return len(self._core)

    def __contains__(self, address: object) -> bool:
        if isinstance(address, bool) or not isinstance(address, int):
            raise TypeError(f"an address must be an int, not {type(address).__name__}")
        return 0 <= address < _ADDRESSES and self._core.word(address) is not None

    def __getitem__(self, address: int) -> Word:
        word = self._core.word(_address(address, "an address"))
        if word is None:
            raise KeyError(address)
        return word

    def get(self, address: int, default: Optional[Word] = None) -> Optional[Word]:
        """The Word at address, or default when it has none."""
        word = self._core.word(_address(address, "an address"))
        return default if word is None else word

    def __iter__(self) -> Iterator[Word]:
        return self._core.words(0, _ADDRESSES)

    def range(self, start: int = 0, stop: int = _ADDRESSES) -> Iterator[Word]:
        """The words at start <= address < stop, in ascending address."""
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
        return tuple(Section(self._files[p[0]], *p[1:]) for p in self._core.pieces())

    def listing(self, start: int = 0, stop: int = _ADDRESSES, *, every_instruction: bool = False,
                escape_labels: bool = False) -> str:
        """The listing, as tq5_listing writes it: the header line, then a line
        for each word at start <= address < stop (tq5_listing
        --start-address, --stop-address). every_instruction gives a text to
        every arithmetic and logic word wherever it stands (-D);
        escape_labels shows the bytes of a label that a terminal would act
        on escaped (--escape-labels). Either makes a copy of the memory
        with those texts or labels the first time, kept with the memory for
        the next calls."""
        first, end = _range(start, stop)
        return self._core.listing(first, end, _flag(every_instruction, "every_instruction"),
                                  _flag(escape_labels, "escape_labels"))

    def symbol_table(self, start: int = 0, stop: int = _ADDRESSES, *, escape_labels: bool = False) -> str:
        """The symbol table, as tq5_listing -t writes it: a line per labelled
        word, its address and its label."""
        first, end = _range(start, stop)
        return self._core.symbol_table(first, end, _flag(escape_labels, "escape_labels"))

    def to_json(self, start: int = 0, stop: int = _ADDRESSES, *, symbols: bool = False,
                every_instruction: bool = False, escape_labels: bool = False) -> str:
        """The JSON document of tq5_listing --format=json: {"rows": [...]},
        or with symbols=True {"symbols": [...]} (with -t). The options are
        listing()'s; escaped labels are JSON escapes."""
        first, end = _range(start, stop)
        return self._core.to_json(first, end, _flag(symbols, "symbols"),
                                  _flag(every_instruction, "every_instruction"),
                                  _flag(escape_labels, "escape_labels"))

    def sections_text(self, *, json: bool = False, escape_labels: bool = False) -> str:
        """What tq5_listing --sections writes of the files that made this
        memory (with json=True, --sections --format=json). A file given as
        bytes or a file object counts as a regular file of that many bytes,
        as standard input redirected from one."""
        return self._core.sections(_flag(json, "json"), _flag(escape_labels, "escape_labels"))

    def __repr__(self) -> str:
        files = ", ".join(self._files)
        warnings = len(self._warnings)
        return (f"<tq5.Memory of {len(self)} word{'s' if len(self) != 1 else ''} from {files}"
                f"{f', {warnings} warning' + ('s' if warnings != 1 else '') if warnings else ''}>")


def _source(index: int, source: object) -> Tuple[str, Optional[bytes], Optional[memoryview]]:
    """(name, path, data) of one of load()'s arguments."""
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        encoded = os.fsencode(path)
        if b"\0" in encoded:
            raise ValueError(f"file {index + 1}: a path must not hold a zero byte")
        return os.fsdecode(path), encoded, None
    if hasattr(source, "read"):
        data = source.read()  # type: ignore[attr-defined]
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError(f"file {index + 1}: a file object must be opened in binary mode "
                            f"(its read() gave {type(data).__name__})")
        name = getattr(source, "name", None)
        return (name if isinstance(name, str) else "<file>"), None, memoryview(data)
    try:
        data = memoryview(source)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"file {index + 1}: load() takes paths, bytes-like objects or binary file "
                        f"objects, not {type(source).__name__}") from None
    if not data.c_contiguous:
        data = memoryview(data.tobytes())
    return "<bytes>", None, data.cast("B")


def load(*files: Source, segments: int = 4096, strict: bool = False) -> Memory:
    """Loads the object files into one memory, as tq5_listing does, and
    returns it.

    Each file is a path (str or os.PathLike), the bytes of an object file
    (any bytes-like object) or a binary file object, read to its end. They
    are loaded in the order given: a later word replaces an earlier one at
    the same address and keeps its label, and a symbol may label a word
    that an earlier file loaded. Then the memory is disassembled as the
    listing is. Irregular pieces of a file become memory.warnings; with
    strict=True a file that draws one fails instead (--strict). segments is
    the number of equal segments of the memory, a power of two from 1 to
    65536 (--segments); it changes nothing but the speed.

    Raises LoadError for a file that cannot be opened or loaded (the first
    one: loading stops there), MemoryError when memory runs out, and
    TypeError or ValueError for bad arguments.
    """
    if not files:
        raise TypeError("load() needs at least one file")
    if isinstance(segments, bool) or not isinstance(segments, int):
        raise TypeError(f"segments must be an int, not {type(segments).__name__}")
    if not 1 <= segments <= 65536 or segments & (segments - 1):
        raise ValueError(f"segments must be a power of two from 1 to 65536, not {segments}")
    inputs = [_source(i, source) for i, source in enumerate(files)]
    core, failure = _tq5._load(inputs, segments, _flag(strict, "strict"))
    if failure is None:
        return Memory._made(core)
    index, file, reason, messages, out_of_memory = failure
    if out_of_memory:
        raise MemoryError(f"{file}: {reason}" if file else reason)
    raise LoadError(file, index, reason, messages)


def disassemble(word: int) -> Optional[str]:
    """The assembly text of an arithmetic or logic instruction word, as the
    listing shows it ("ADD R1 R2 R3"), or None for a word of another group."""
    return _tq5.disassemble(_address(word, "a word"))


def _bytes_like(value: object, what: str) -> memoryview:
    try:
        data = memoryview(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} must be a bytes-like object, not {type(value).__name__}") from None
    return data.cast("B") if data.c_contiguous else memoryview(data.tobytes())


def assemble(text: Union[str, bytes]) -> bytes:
    """The object file that the text form makes, as tq5_objmake TEXT OBJECT
    writes it (tq5_objmake --help describes the form). A str is encoded as
    UTF-8 with surrogateescape, as dump() decodes. Raises TextError, with
    the line's number, for text that is no valid text form."""
    if isinstance(text, str):
        data = memoryview(text.encode("utf-8", "surrogateescape"))
    else:
        data = _bytes_like(text, "the text")
    made = _tq5._assemble(data)
    if isinstance(made, tuple):
        raise TextError(*made)
    return made


def dump(data: Union[bytes, bytearray, memoryview]) -> str:
    """The text form of any object file's bytes, as tq5_objmake --dump
    writes it: assemble(dump(data)) == bytes(data), whatever the bytes. The
    text is decoded as UTF-8 with surrogateescape (see the package's
    docstring)."""
    return _tq5._dump(_bytes_like(data, "data"))


class Change(NamedTuple):
    """A difference between two memories: the Word of each (None where it
    has none), ``kind`` ("changed", "removed", "added" or "moved", as
    tq5_diff counts them), and ``address``, OLD's word's address where it
    has one, else NEW's (a changed or moved word may stand at another
    address in NEW)."""

    address: int
    old: Optional[Word]
    new: Optional[Word]
    kind: str


class Diff:
    """What differs between two memories, word by word, as tq5_diff finds it.

    False when the memories hold the same words with the same labels at the
    same addresses; iterates every difference as a Change, in the order of
    tq5_diff's script; ``changed``, ``removed``, ``added``, ``relabelled``
    and ``moved`` are its counts (a word whose contents and label both
    changed counts in both). ``text()`` and ``to_json()`` are tq5_diff's own
    text and JSON document.
    """

    __slots__ = ("_core", "_changes", "_counts")

    def __init__(self) -> None:
        raise TypeError("a Diff is made by tq5.diff()")

    def __bool__(self) -> bool:
        return any(self._counts)

    def __len__(self) -> int:
        return len(self._changes)

    def __iter__(self) -> Iterator[Change]:
        return iter(self._changes)

    @property
    def changed(self) -> int:
        """Words whose partner has other contents."""
        return self._counts[0]

    @property
    def removed(self) -> int:
        """Words only in OLD."""
        return self._counts[1]

    @property
    def added(self) -> int:
        """Words only in NEW."""
        return self._counts[2]

    @property
    def relabelled(self) -> int:
        """Words whose label changed (or that have a label on one side only)."""
        return self._counts[3]

    @property
    def moved(self) -> int:
        """Words the same but at another address (aligned, the default)."""
        return self._counts[4]

    def text(self, *, stat: bool = False) -> str:
        """The differences as tq5_diff writes them (without colour): the
        header of OLD and NEW and hunks with context (nothing when equal);
        with stat=True, --stat's line after them."""
        return self._core.text(_flag(stat, "stat"))

    def to_json(self) -> str:
        """The JSON document of tq5_diff --format=json."""
        return self._core.json()

    def __repr__(self) -> str:
        changed, removed, added, relabelled, moved = self._counts
        return (f"<tq5.Diff: {changed} changed, {removed} only in OLD, {added} only in NEW, "
                f"{relabelled} relabelled, {moved} moved>")


def _memory(side: object, what: str) -> Memory:
    if isinstance(side, Memory):
        return side
    try:
        return load(side)  # type: ignore[arg-type]
    except TypeError as error:
        raise TypeError(f"{what} must be a Memory or what load() takes: {error}") from None


def diff(old: Union[Memory, Source], new: Union[Memory, Source], context: int = 3, start: int = 0,
         stop: int = _ADDRESSES, *, by_address: bool = False, escape_labels: bool = False) -> Diff:
    """Compares two memories word by word, as tq5_diff compares two object
    files: aligned as two sequences of words in address order (a word
    inserted or deleted is one difference, the words after it moved), or
    with by_address=True address by address (--by-address).

    old and new are Memory objects, or files as load() takes them (each
    loaded alone). context is the number of equal words text() shows on
    each side of a difference (-U); start and stop the addresses compared
    (--start-address, --stop-address); escape_labels escapes the labels of
    text() and to_json() for a terminal (--escape-labels). text() names the
    two by their files.
    """
    old_memory, new_memory = _memory(old, "old"), _memory(new, "new")
    if isinstance(context, bool) or not isinstance(context, int):
        raise TypeError(f"context must be an int, not {type(context).__name__}")
    if not 0 <= context <= 2**31 - 1:
        raise ValueError(f"context must be from 0 to {2**31 - 1}, not {context}")
    first, end = _range(start, stop)
    core, changes, counts = _tq5._diff(old_memory._core, new_memory._core, context, first, end,
                                       _flag(by_address, "by_address"), _flag(escape_labels, "escape_labels"),
                                       ", ".join(old_memory.files), ", ".join(new_memory.files))
    result = object.__new__(Diff)
    result._core = core
    result._changes = tuple(Change(old.address if old is not None else new.address, old, new, kind)
                            for kind, old, new in changes)
    result._counts = counts
    return result
