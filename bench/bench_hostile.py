"""Times each hostile input of tests/python/hostile_cases.py, every one in a fresh interpreter as the test runs
it, and reports its outcome, its time and the interpreter's peak memory; then the heaviest inputs within the
budgets of one call, to show the worst case each budget admits.

Run with the built module on the path, e.g.
    PYTHONPATH=build/python python3 bench/bench_hostile.py
A script, not a test: it prints timings and exits 0.
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "python"))

from hostile_cases import CASES, GROWING, chain_block, native, separate_atoms  # noqa: E402

CHILD = """
import resource, sys, time
import _vorlane
folder = sys.argv[1]
start = time.perf_counter()
{code}
print("seconds", time.perf_counter() - start)
print("peak", resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024)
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
]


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


def report_growth(title, growing, scales=(1, 8)):
    """Times each input at both scales: the ratio of the times is the growth of its work."""
    print(title)
    print(f"  {'input':<38} {'x1 s':>7} {'x8 s':>7} {'ratio':>6} {'peak MiB':>9}  outcome at x8")
    for name, make in growing:
        (_, _, small, _), (outcome, _, large, peak) = [run(*make(scale)[:2]) for scale in scales]
        print(f"  {name:<38} {small:7.3f} {large:7.3f} {large / max(small, 1e-3):6.1f} {peak / 2**20:9.0f}  "
              f"{outcome[:60]}")


if __name__ == "__main__":
    report("Hostile inputs (refused, or read within the budget):", CASES)
    report("Heaviest inputs within the budgets:", WITHIN)
    report_growth("Inputs once quadratic, at scales 1 and 8 (the ratio at most 16):", GROWING)
