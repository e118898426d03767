"""Several threads at once: each call gives what it gives alone, each
failure carries its own messages only, a memory is shared safely, and a
load lets other threads run while it waits."""

import os
import threading
from concurrent.futures import ThreadPoolExecutor

import tq5
from conftest import EXAMPLES

FILES = [EXAMPLES / name for name in ("formats.obj", "segments.obj", "library.obj", "overview.obj")]


def views(memory):
    return (memory.listing(), memory.listing(every_instruction=True, escape_labels=True), memory.symbol_table(),
            memory.to_json(), memory.sections_text(json=True), tuple(memory.values()))


def test_threads_load_list_and_fail_alongside_each_other():
    alone = {path: views(tq5.load(path)) for path in FILES}

    def work(i):
        path = FILES[i % len(FILES)]
        if i % 3 == 0:
            try:
                tq5.load(path, f"/nonexistent/{i}.obj")
            except tq5.LoadError as error:
                return error.messages, error.index
        return views(tq5.load(path)) == alone[path]

    with ThreadPoolExecutor(8) as pool:
        results = list(pool.map(work, range(400)))
    assert all(result == (("error in open",), 1) if i % 3 == 0 else result is True
               for i, result in enumerate(results))


def test_one_memory_shared_by_threads():
    memory = tq5.load(*FILES[:3])
    expected = views(memory)
    with ThreadPoolExecutor(8) as pool:
        assert all(result == expected for result in pool.map(lambda _: views(memory), range(200)))


def test_other_threads_run_while_a_load_waits(tmp_path):
    """The load opens a FIFO, which waits for its writer: this thread. Were
    the interpreter's lock held meanwhile, it could never write."""
    fifo = tmp_path / "fifo.obj"
    os.mkfifo(fifo)
    loaded = []
    reader = threading.Thread(target=lambda: loaded.append(tq5.load(fifo)))
    reader.start()
    with open(fifo, "wb") as writer:
        writer.write(FILES[0].read_bytes())
    reader.join()
    assert loaded[0].listing() == FILES[0].with_suffix(".lst").read_text()


def test_threads_compare_alongside_each_other():
    """Comparisons made at once, words moved and options mixed, each give
    what it gives alone."""
    pairs = [(tq5.load(EXAMPLES / "grading" / "reference.obj"), tq5.load(EXAMPLES / "grading" / name))
             for name in ("student1.obj", "student2.obj", "student3.obj")]
    pairs += [(tq5.load(FILES[0]), tq5.load(path)) for path in FILES[1:]]
    options = [{}, {"ignore_labels": True}, {"only": "code"}, {"by_address": True}]

    def compared(i):
        old, new = pairs[i % len(pairs)]
        differences = tq5.diff(old, new, **options[i % len(options)])
        return (differences.to_json(), differences.text(stat=True), len(differences), list(differences),
                differences.moves, differences.summary, differences.similarity)

    alone = [compared(i) for i in range(len(pairs) * len(options))]
    with ThreadPoolExecutor(8) as pool:
        assert list(pool.map(compared, range(400))) == [alone[i % len(alone)] for i in range(400)]
