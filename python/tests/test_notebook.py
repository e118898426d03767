"""A notebook shows a Memory and a Diff as their maps: the SVG that
tq5_listing --format=svg and tq5_diff --format=svg draw, byte for byte.
Through IPython's own display formatter where Debian's python3-ipython is
installed, else by calling _repr_svg_ as it would."""

import pytest

import tq5
from conftest import EXAMPLES, run, shown

try:
    from IPython.core.formatters import DisplayFormatter
except ImportError:
    DisplayFormatter = None

GRADING = [str(EXAMPLES / "grading" / name) for name in ("reference.obj", "student3.obj")]


def shown_svg(thing):
    """The SVG a notebook shows for `thing`."""
    if DisplayFormatter is None:
        return thing._repr_svg_()
    data, _ = DisplayFormatter().format(thing)
    return data["image/svg+xml"]


@pytest.mark.parametrize("program, files, make", [
    ("tq5_listing", [str(EXAMPLES / "formats.obj"), str(EXAMPLES / "segments.obj")], tq5.load),
    ("tq5_diff", GRADING, tq5.diff),
], ids=["memory", "diff"])
def test_a_notebook_shows_the_map(program, files, make):
    _, out, _ = run(program, "-w", "--format=svg", *files)
    assert shown(shown_svg(make(*files))) == out
