"""Times each hostile input of tests/python/hostile_cases.py, every one in a fresh interpreter as the test runs
it, and reports its outcome, its time and the interpreter's peak memory; then the heaviest inputs within the
budgets of one call, to show the worst case each budget admits, and the heaviest arrangements of a picture's
items in every picture format.

Run with the built module on the path, e.g.
    PYTHONPATH=build/python python3 bench/bench_hostile.py
A script, not a test: it prints timings and exits 0.
"""
import json
import math
import os
import pathlib
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "python"))

from hostile_cases import (CASES, GROWING, RECORD_AND_LABEL_CASES, SCALED_CASES, chain_block,  # noqa: E402
                            in_one_atom, labelled_atoms, native, pdf, png, separate_atoms, zeros)

CHILD = """
import sys, time
import _vorlane
folder = sys.argv[1]
start = time.perf_counter()
{code}
print("seconds", time.perf_counter() - start)
# The high-water mark of this interpreter's own memory: ru_maxrss would start at the benchmark's size, which the
# child inherits across exec.
with open("/proc/self/status") as status:
    print("peak", next(int(line.split()[1]) for line in status if line.startswith("VmHWM:")) * 1024)
"""

# The heaviest inputs within the budgets: large chains (the molecule budget's worst: four of 999 atoms and one of
# 900 weigh 476,600), 200,000 one-atom records, and pictures near the item budget, of plain carbons and of
# charged, labelled atoms.
WITHIN = [
    ("sd_of_the_largest_chains", {"chains.sdf": (chain_block(999) + "$$$$\n") * 4 + chain_block(900) + "$$$$\n"},
     "print(len(_vorlane.read(folder + '/chains.sdf').atoms))"),
    ("smi_of_200000_records", {"many.smi": "C\n" * 200000}, "print(len(_vorlane.read(folder + '/many.smi').atoms))"),
    ("svg_of_75000_carbons_in_chains",
     {"chains.vorl": native([(14.4 * (i % 10) + 200 * (i // 1000), 40.0 * (i // 10 % 100)) for i in range(75000)],
                            [(i - 1, i) for i in range(1, 75000) if i % 10])},
     "print(len(_vorlane.read(folder + '/chains.vorl').to_svg()))"),
    ("svg_of_16600_separate_carbons", {"atoms.vorl": separate_atoms(16600)},
     "print(len(_vorlane.read(folder + '/atoms.vorl').to_svg()))"),
    ("svg_of_16600_charged_nitrogens_close",
     {"ions.vorl": native([(4.0 * (i % 400), 4.0 * (i // 400)) for i in range(16600)]).replace(
         '"z": 6}', '"z": 7, "charge": 1}')},
     "print(len(_vorlane.read(folder + '/ions.vorl').to_svg()))"),
    ("svg_of_16600_oxygens_on_one_point",
     {"stack.vorl": native([(0, 0)] * 16600).replace('"z": 6}', '"z": 8}')},
     "print(len(_vorlane.read(folder + '/stack.vorl').to_svg()))"),
    # 583 labels of the longest length, 150,011 items.
    ("svg_of_583_labels_of_256_characters", {"labels.vorl": labelled_atoms(583, 256)},
     "print(len(_vorlane.read(folder + '/labels.vorl').to_svg()))"),
    # 3,999,997 zeros and the envelope: the 4,000,000 records a drawing holds, each zero an atom.
    ("native_of_3999997_zero_records", {"zeros.vorl": zeros("atoms", 3999997)},
     "print(repr(_vorlane.read(folder + '/zeros.vorl')))"),
    ("pdf_attachment_of_3999997_zero_records", {"zeros.pdf": pdf([(zeros("atoms", 3999997).encode(), True)])},
     "print(repr(_vorlane.read(folder + '/zeros.pdf')))"),
    # A text entry that inflates to 60 MB, within the 64 MiB that pictures may inflate to.
    ("png_text_of_60_mb", {"style.png": png(b'{"format": "vorlane", "version": 1, "style": "%s"}' % (b"x" * 60000000))},
     "print(len(_vorlane.read(folder + '/style.png').to_json()))"),
    # The largest picture: an A4 page at 1000 dpi, 96.7 million pixels.
    ("png_of_an_a4_page_at_1000_dpi", {"page.vorl": json.dumps({"format": "vorlane", "version": 1,
                                                                "page": {"name": "A4", "x": 0, "y": 0},
                                                                "texts": [{"x": 40, "y": 40, "text": "A4"}]})},
     "print(len(_vorlane.read(folder + '/page.vorl').to_png(1000)))"),
]
# The heaviest drawings of nested records and fragment labels within the budgets: 4,000,000 records nested in an
# atom as arrays and as objects, and 129 atoms labelled with distinct fragments of 256 atoms, each laid out on its
# own (498,456 weighted atoms, the fragments and the molecules they make).
DISTINCT_FRAGMENTS = json.dumps({"format": "vorlane", "version": 1, "atoms": [
    {"x": 30.0 * (i % 25), "y": 30.0 * (i // 25), "z": 0, "label": "C" * i + "N" + "C" * (255 - i)}
    for i in range(129)]})
RECORD_AND_LABEL_WITHIN = [
    ("native_of_arrays_nested_at_the_budget", {"nested.vorl": in_one_atom("[1]", 1999996)},
     "print(repr(_vorlane.read(folder + '/nested.vorl')))"),
    ("native_of_objects_nested_at_the_budget", {"objects.vorl": in_one_atom('{"a": 1}', 1999996)},
     "print(repr(_vorlane.read(folder + '/objects.vorl')))"),
    ("formula_of_129_distinct_fragment_labels", {"labels.vorl": DISTINCT_FRAGMENTS},
     "print(_vorlane.read(folder + '/labels.vorl').formula)"),
    ("svg_of_129_distinct_fragment_labels", {"labels.vorl": DISTINCT_FRAGMENTS},
     "print(len(_vorlane.read(folder + '/labels.vorl').to_svg()))"),
    ("png_of_129_distinct_fragment_labels", {"labels.vorl": DISTINCT_FRAGMENTS},
     "print(len(_vorlane.read(folder + '/labels.vorl').to_png()))"),
    ("mol_of_129_distinct_fragment_labels", {"labels.vorl": DISTINCT_FRAGMENTS},
     "print(len(_vorlane.read(folder + '/labels.vorl').to_molblock()))"),
] + [(f"{suffix}_of_129_distinct_fragment_labels", {"labels.vorl": DISTINCT_FRAGMENTS},
      f"import os\nd = _vorlane.read(folder + '/labels.vorl')\nd.{call}(folder + '/out.{suffix}')\n"
      f"print(os.path.getsize(folder + '/out.{suffix}'))")
     for call, suffix in (("export", "pdf"), ("save", "cdxml"), ("save", "cdx"))]
# The scales at which SCALED_CASES run: each case at 8 times the size of the first should take at most 16 times
# as long.
SCALES = (1, 8)


def run(files, code):
    with tempfile.TemporaryDirectory() as folder:
        for name, content in files.items():
            pathlib.Path(folder, name).write_bytes(content if isinstance(content, bytes) else content.encode())
        started = time.perf_counter()
        done = subprocess.run([sys.executable, "-c", CHILD.format(code=code), folder], capture_output=True,
                              text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        wall = time.perf_counter() - started
    lines = done.stdout.strip().splitlines()
    if done.returncode != 0 or len(lines) < 3:
        return f"failed ({done.returncode}): {done.stderr.strip()[-200:]}", wall, 0.0, 0
    outcome = lines[0].replace(folder, "<folder>")
    return outcome, wall, float(lines[-2].split()[1]), int(lines[-1].split()[1])


def report(title, cases):
    print(title)
    print(f"  {'input':<38} {'call s':>7} {'wall s':>7} {'peak MiB':>9}  outcome")
    for name, files, code, *_ in cases:
        outcome, wall, seconds, peak = run(files, code)
        print(f"  {name:<38} {seconds:7.2f} {wall:7.2f} {peak / 2**20:9.0f}  {outcome[:90]}")


def report_growth(title, cases):
    """Times each input at every scale: the ratio of the times is the growth of its work."""
    print(title)
    print(f"  {'input':<38} " + " ".join(f"{f'{s}x s':>7}" for s in SCALES) + f" {'ratio':>6} "
          f"{'peak MiB':>9}  outcome at {SCALES[-1]}x")
    for name, build in cases:
        times = []
        for scale in SCALES:
            files, code, _expected = build(scale)
            outcome, _wall, seconds, peak = run(files, code)
            times.append(seconds)
        ratio = times[-1] / times[0] if times[0] > 0 else float("inf")
        print(f"  {name:<38} " + " ".join(f"{t:7.3f}" for t in times) + f" {ratio:6.1f} {peak / 2**20:9.0f}  "
              f"{outcome[:70]}")


# ---- Pictures: the heaviest arrangements of labels and of the other items the picture budget counts, each at 1x
# and 8x in every output format: to_svg, to_png at 300 dpi and at the largest resolution within the pixel budget,
# and export to PDF. 400 labels of 256 letters W are the most within the 4,000,000 outline points; the other
# shapes reach the item budget of 150,000 at 8x, or the budgets of the search for crossing bonds.

def picture(atoms=(), **records):
    """The .vorl text of pseudo atoms (x, y, label) and of any other records given by name."""
    return json.dumps({"format": "vorlane", "version": 1, "bonds": [],
                       "atoms": [{"x": x, "y": y, "z": 0, "label": label} for x, y, label in atoms], **records})


def labels(count, place, text="W" * 256):
    return picture([(*place(i), text) for i in range(count)])


def texts(count, place, text="W" * 256, scale=1):
    return picture(texts=[{"x": x, "y": y, "text": text, "scale": scale} for x, y in map(place, range(count))])


def overlapping(i):
    return 30.0 * (i % 25), 30.0 * (i // 25)


def fills_of_a_triangle(count):
    corners = [(0.0, 0.0, ""), (2000.0, 0.0, ""), (0.0, 2000.0, "")]
    return picture(corners, fills=[{"atoms": [0, 1, 2], "color": "#20808080"}] * count)


def fill_of_a_zigzag(count):
    """One fill around `count` atoms on a zigzag: every row of pixels crosses all of its edges."""
    return picture([(2.0 * i, 1000.0 * (i % 2), "") for i in range(count)],
                   fills=[{"atoms": list(range(count)), "color": "#20808080"}])


def boxes(count, kind):
    return picture(arrows=[{"x1": 0, "y1": 0, "x2": 1000, "y2": 1000, "kind": kind}] * count)


def brackets(count):
    return picture([(*overlapping(i), "") for i in range(count)],
                   brackets=[{"atoms": [i], "label": "W" * 250} for i in range(count)])


def bonds(ends, stereo="none"):
    """The .vorl text of a bond between each pair of points."""
    return json.dumps({"format": "vorlane", "version": 1,
                       "atoms": [{"x": x, "y": y, "z": 6} for end in ends for x, y in end],
                       "bonds": [{"a": 2 * i, "b": 2 * i + 1, "order": 1, "stereo": stereo}
                                 for i in range(len(ends))]})


def rows_of_bonds(count, length, gap, stereo="none"):
    return bonds([((0.0, gap * i), (length, gap * i)) for i in range(count)], stereo)


def crossing_grid(count, length=100000.0):
    """count rows and count columns of bonds, every row crossing every column."""
    rows = [((0.0, length * (i + 0.5) / count), (length, length * (i + 0.5) / count)) for i in range(count)]
    return bonds(rows + [((y, x), (y2, x2)) for (x, y), (x2, y2) in rows])


def star(count, length=100000.0):
    """count bonds through one point, each crossing all the others."""
    ends = []
    for i in range(count):
        x, y = length / 2 * math.cos(math.pi * i / count), length / 2 * math.sin(math.pi * i / count)
        ends.append(((x, y), (-x, -y)))
    return bonds(ends)


# Each shape: a name and its .vorl text at a scale (1 or 8).
PICTURE_SHAPES = [
    ("labels_overlapping", lambda s: labels(50 * s, overlapping)),
    ("labels_stacked_on_one_point", lambda s: labels(50 * s, lambda i: (0.0, 0.0))),
    ("labels_in_one_row", lambda s: labels(50 * s, lambda i: (30.0 * i, 0.0))),
    ("labels_in_one_column", lambda s: labels(50 * s, lambda i: (0.0, 30.0 * i))),
    ("labels_of_at_signs_overlapping", lambda s: labels(50 * s, overlapping, "@" * 256)),
    ("texts_overlapping", lambda s: texts(50 * s, overlapping)),
    ("texts_at_scale_100_stacked", lambda s: texts(50 * s, lambda i: (0.0, 0.0), "W" * 256, 100)),
    ("brackets_with_long_labels", lambda s: brackets(50 * s)),
    ("boxes_stacked", lambda s: boxes(18000 * s, "box")),
    ("ellipses_stacked", lambda s: boxes(18000 * s, "ellipse")),
    ("fills_stacked", lambda s: fills_of_a_triangle(4600 * s)),
    ("fill_of_a_zigzag", lambda s: fill_of_a_zigzag(1750 * s)),
    # Bonds of 100,000 points 0.5 apart, which share every cell of the search for crossings (1120 are met in
    # about the most pairs it takes), stacked on one another, crossing in a grid (700 x 700 cross about the most
    # times it takes) and in a star; bonds in one row and in one column; hashed and wavy bonds long enough to be
    # sampled the most (72 are about the most items).
    ("long_bonds_close", lambda s: rows_of_bonds(140 * s, 100000.0, 0.5)),
    ("long_bonds_stacked", lambda s: rows_of_bonds(140 * s, 100000.0, 0.0)),
    ("long_bonds_crossing_in_a_grid", lambda s: crossing_grid(88 * s)),
    ("long_bonds_crossing_in_a_star", lambda s: star(125 * s)),
    ("bonds_in_one_row", lambda s: bonds([((45.0 * i, 0.0), (45.0 * i + 44.0, 0.0)) for i in range(2500 * s)])),
    ("bonds_in_one_column", lambda s: bonds([((0.0, 45.0 * i), (0.0, 45.0 * i + 44.0)) for i in range(2500 * s)])),
    ("long_hashed_bonds", lambda s: rows_of_bonds(9 * s, 20000.0, 20.0, "hash")),
    ("long_wavy_bonds", lambda s: rows_of_bonds(9 * s, 20000.0, 20.0, "wavy")),
]
# The call of each format on the drawing d. The largest PNG takes its resolution from the size at 72 dpi (or from
# the refusal that names it), lowered to keep within the 300 million painted pixels when it paints more.
PICTURE_CALLS = {
    "svg": "print(len(d.to_svg()))",
    "png": "print(len(d.to_png()))",
    "png_max": """import re
try:
    size = d.to_png(72)
    w, h = int.from_bytes(size[16:20], "big"), int.from_bytes(size[20:24], "big")
except ValueError as error:
    size = re.search(r"picture of (\\d+) x (\\d+) pixels", str(error))
    if not size:
        raise
    w, h = map(int, size.groups())
dpi = 72 * (1e8 / (w * h)) ** 0.5 * 0.995
start = time.perf_counter()
try:
    out = d.to_png(dpi)
except ValueError as error:
    painted = re.search(r"paints (\\d+) pixels", str(error))
    if not painted:
        raise
    dpi *= (0.98 * 300e6 / int(painted.group(1))) ** 0.5
    start = time.perf_counter()
    out = d.to_png(dpi)
print(f"{dpi:.0f} dpi", len(out))""",
    "pdf": "import os\nd.export(folder + '/picture.pdf')\nprint(os.path.getsize(folder + '/picture.pdf'))",
}


def report_pictures(title):
    print(title)
    print(f"  {'shape':<32} {'format':<8} " + " ".join(f"{f'{s}x s':>7} {f'{s}x MiB':>7}" for s in SCALES) +
          f"  outcome at {SCALES[-1]}x")
    for name, build in PICTURE_SHAPES:
        files = {scale: {"picture.vorl": build(scale)} for scale in SCALES}
        for call, code in PICTURE_CALLS.items():
            figures = []
            for scale in SCALES:
                outcome, _wall, seconds, peak = run(files[scale], "d = _vorlane.read(folder + '/picture.vorl')\n"
                                                    + refusal_or(code))
                figures.append(f"{seconds:7.2f} {peak / 2**20:7.0f}")
            print(f"  {name:<32} {call:<8} " + " ".join(figures) + f"  {outcome[:60]}")


def refusal_or(code):
    """The code, printing the ValueError it raises instead of failing."""
    return "try:\n" + "".join(f"    {line}\n" for line in code.splitlines()) + \
        "except ValueError as error:\n    print(error)\n"


if __name__ == "__main__":
    report("Hostile inputs (refused, or read within the budget):", CASES)
    report_growth(f"Inputs once unbounded or quadratic, at {' and '.join(f'{s}x' for s in SCALES)} (the ratio at most "
                  "16):", SCALED_CASES + GROWING)
    report("Heaviest inputs within the budgets:", WITHIN)
    report_growth(f"Records at any depth and fragment labels, at {' and '.join(f'{s}x' for s in SCALES)}:",
                  RECORD_AND_LABEL_CASES)
    report("Heaviest nested records and fragment labels within the budgets:", RECORD_AND_LABEL_WITHIN)
    report_pictures(f"Pictures at {' and '.join(f'{s}x' for s in SCALES)} (seconds and peak MiB of the call):")
