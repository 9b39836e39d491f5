"""Each hostile input of hostile_cases.py in a fresh interpreter under an address-space limit: it is refused, or
read within the budget of one call, and the interpreter's memory stays within the few hundred megabytes a call
may take (a memory bomb would end it with MemoryError or worse). How long each takes is bench/bench_hostile.py's
to say, not this test's."""
import resource
import subprocess
import sys

import pytest

from hostile_cases import CASES, RECORD_AND_LABEL_CASES, SCALED_CASES

LIMIT = 3 << 30
# The most memory a case may reach, well under the limit, so that exceeding it fails the test rather than the
# child.
PEAK = 1 << 30

# The peak is the child's own high-water mark: ru_maxrss would start at the size of the test's process.
CHILD = """
import resource, sys
resource.setrlimit(resource.RLIMIT_AS, ({limit}, {limit}))
import _vorlane
folder = sys.argv[1]
{code}
with open("/proc/self/status") as status:
    print("peak", next(int(line.split()[1]) for line in status if line.startswith("VmHWM:")) * 1024)
"""


def run_case(folder, files, code):
    """What a fresh interpreter limited to LIMIT bytes of address space prints for a case, and its peak memory."""
    for name, content in files.items():
        (folder / name).write_bytes(content if isinstance(content, bytes) else content.encode())
    done = subprocess.run([sys.executable, "-c", CHILD.format(limit=LIMIT, code=code), str(folder)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    lines = done.stdout.strip().splitlines()
    return "\n".join(lines[:-1]), int(lines[-1].split()[1])


@pytest.mark.parametrize("name, files, code, expected", CASES, ids=[case[0] for case in CASES])
def test_hostile_input_is_refused_or_read_within_its_budget(tmp_path, name, files, code, expected):
    printed, peak = run_case(tmp_path, files, code)
    assert printed == expected.format(folder=tmp_path)
    assert peak < PEAK


@pytest.mark.parametrize("name, build", SCALED_CASES + RECORD_AND_LABEL_CASES,
                         ids=[case[0] for case in SCALED_CASES + RECORD_AND_LABEL_CASES])
def test_hostile_input_at_its_first_scale_is_refused_or_read_within_its_budget(tmp_path, name, build):
    files, code, expected = build(1)
    printed, peak = run_case(tmp_path, files, code)
    assert printed == expected.format(folder=tmp_path)
    assert peak < PEAK
