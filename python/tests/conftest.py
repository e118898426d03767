"""What the tests share: the programs of the build to compare with, the
examples, and object files made byte by byte."""

import os
import pathlib
import struct
import subprocess

import pytest
from hypothesis import settings

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("TQ5_BUILD", ROOT / "build"))
EXAMPLES = pathlib.Path(os.environ.get("TQ5_EXAMPLES", ROOT / "examples"))

CODE, DATA, SYMBOL = 0xCADE, 0xDADA, 0xC3B7

# No example database written into the tree.
settings.register_profile("tq5", database=None)
settings.load_profile("tq5")


def words(header, address, values):
    """A code or data section: header, address, count, the words."""
    return struct.pack(f">3H{len(values)}H", header, address, len(values), *values)


def symbol(address, name):
    """A symbol section naming address with the bytes of name."""
    return struct.pack(">3H", SYMBOL, address, len(name)) + name


def paths_of(entries, folder):
    """The paths of files given as names of examples or as (name, bytes),
    the latter written to folder."""
    paths = []
    for entry in entries:
        if isinstance(entry, str):
            paths.append(str(EXAMPLES / entry))
        else:
            (folder / entry[0]).write_bytes(entry[1])
            paths.append(str(folder / entry[0]))
    return paths


def run(program, *args, stdin=None):
    """(status, standard output, standard error) of one of the build's
    programs, its arguments str, os.PathLike or bytes; stdin is bytes (a
    pipe) or a file object."""
    feeding = {"input": stdin} if isinstance(stdin, (bytes, type(None))) else {"stdin": stdin}
    arguments = [arg if isinstance(arg, bytes) else str(arg) for arg in args]
    done = subprocess.run([str(BUILD / program), *arguments], capture_output=True, check=False, **feeding)
    return done.returncode, done.stdout, done.stderr


def shown(text):
    """A text of the package as the bytes a program writes."""
    return text.encode("utf-8", "surrogateescape")


@pytest.fixture
def write(tmp_path):
    """Writes bytes to a file of the given name in a scratch folder; gives its path."""
    def write_file(name, data):
        path = tmp_path / name
        path.write_bytes(data)
        return path
    return write_file
