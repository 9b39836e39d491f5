"""Pictures, files and the drawing style of a Document."""
import base64
import json
import math
import os
import re
import resource
import signal
import stat
import struct
import subprocess
import sys
import warnings
import xml.etree.ElementTree as ET
import zlib

import pytest

import _vorlane
import hostile_cases

SVG_NS = "{http://www.w3.org/2000/svg}"


@pytest.fixture
def doc():
    """Ethanol with a double-bonded oxygen neighbour: enough chemistry for a MOL file."""
    d = _vorlane.Document()
    c1 = d.add_atom("C", 0.0, 0.0)
    c2 = d.add_atom("C", 12.47, -7.2)
    o = d.add_atom("O", 24.94, 0.0)
    n = d.add_atom("N", 12.47, -21.6)
    d.add_bond(c1, c2)
    d.add_bond(c2, o, 2)
    d.add_bond(c2, n)
    return d


def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        chunks.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    return chunks


def png_texts(data):
    texts = {}
    for kind, body in png_chunks(data):
        if kind == b"tEXt":
            key, value = body.split(b"\0", 1)
            texts[key.decode("latin-1")] = value.decode("latin-1")
        elif kind == b"zTXt":
            key, rest = body.split(b"\0", 1)
            texts[key.decode("latin-1")] = zlib.decompress(rest[1:]).decode("latin-1")
        elif kind == b"iTXt":
            key, rest = body.split(b"\0", 1)
            compressed, rest = rest[0], rest[2:]
            _lang, _translated, value = rest.split(b"\0", 2)
            texts[key.decode("latin-1")] = (zlib.decompress(value) if compressed else value).decode("utf-8")
    return texts


def png_size_and_density(data):
    chunks = dict(png_chunks(data))
    width, height = struct.unpack(">II", chunks[b"IHDR"][:8])
    x, y, unit = struct.unpack(">IIB", chunks[b"pHYs"])
    assert unit == 1
    return width, height, x, y


def svg_metadata(svg):
    root = ET.fromstring(svg.encode())
    assert root.tag == SVG_NS + "svg"
    first = root[0]
    assert first.tag == SVG_NS + "metadata" and first.attrib == {"id": "vorlane"}
    return base64.b64decode(first.text, validate=True).decode()


def pdf_attachments(path):
    listing = subprocess.run(["pdfdetach", "-list", str(path)], capture_output=True, text=True, check=True)
    return re.findall(r"^\d+: (.+)$", listing.stdout, re.M)


class FileSizeLimit:
    """Lets files grow to at most `limit` bytes, as on a disk that fills up."""

    def __init__(self, limit):
        self.limit = limit

    def __enter__(self):
        self.saved_limit = resource.getrlimit(resource.RLIMIT_FSIZE)
        self.saved_signal = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (self.limit, self.saved_limit[1]))

    def __exit__(self, *exc):
        resource.setrlimit(resource.RLIMIT_FSIZE, self.saved_limit)
        signal.signal(signal.SIGXFSZ, self.saved_signal)


# --- style -------------------------------------------------------------------------------------------

def test_style_defaults_to_the_first_style():
    d = _vorlane.Document()
    assert d.style == "ACS 1996"
    assert '"style"' not in d.to_json()


@pytest.mark.parametrize("name, stored", [("RSC", "RSC"), ("KLV", "KLV"), ("ACS 1996", None)])
def test_style_setter_stores_the_name_and_the_first_style_as_empty(name, stored):
    d = _vorlane.Document()
    d.style = "KLV" if name != "KLV" else "RSC"
    d.style = name
    assert d.style == name
    if stored is None:
        assert '"style"' not in d.to_json()
    else:
        assert f'"style": "{stored}"' in d.to_json()


@pytest.mark.parametrize("name", ["rsc", "RSC ", "", "acs 1996", "Times"])
def test_style_setter_refuses_other_names(name):
    d = _vorlane.Document()
    d.style = "RSC"
    with pytest.raises(ValueError, match=r"^unknown drawing style: " + re.escape(name) + "$"):
        d.style = name
    assert d.style == "RSC"


def test_drawing_styles_lists_a_fresh_copy():
    names = _vorlane.drawing_styles()
    assert names == ["ACS 1996", "KLV", "RSC"]
    names.append("Mine")
    assert _vorlane.drawing_styles() == ["ACS 1996", "KLV", "RSC"]


# --- pictures ------------------------------------------------------------------------------------------

def test_svg_carries_the_drawing(doc):
    svg = doc.to_svg()
    assert svg == doc._repr_svg_()
    assert svg_metadata(svg) == doc.to_json()
    root = ET.fromstring(svg.encode())
    assert root.find(SVG_NS + "title").text == "Vorlane"
    # One user unit is one point: the view box matches the size given in millimetres.
    box = [float(v) for v in root.attrib["viewBox"].split()]
    assert box[:2] == [0, 0]
    assert float(root.attrib["width"][:-2]) * 72 / 25.4 == pytest.approx(round(box[2]), abs=0.01)


def test_png_at_the_default_and_chosen_resolutions(doc):
    default = doc.to_png()
    assert default == doc.to_png(300) == doc.to_png(dpi=300.0)
    width, height, x_density, y_density = png_size_and_density(default)
    assert x_density == y_density == 11811
    assert png_texts(default)["vorlane"] == doc.to_json()

    fine = doc.to_png(72.5)
    w72, h72, density, _ = png_size_and_density(fine)
    assert density == 2854
    assert abs(w72 - width * 72.5 / 300) <= 1 and abs(h72 - height * 72.5 / 300) <= 1


def test_png_of_an_empty_drawing_is_one_pixel():
    data = _vorlane.Document().to_png()
    assert png_size_and_density(data)[:2] == (1, 1)
    assert png_texts(data)["vorlane"] == _vorlane.Document().to_json()


def drawing(**records):
    """A drawing from native records: atoms, bonds, arrows, texts."""
    return _vorlane.from_json(json.dumps({"format": "vorlane", "version": 1, "atoms": [], "bonds": [], **records}))


# One straight line whose frame is 100 x 50 points (the line grown by 4 on every side).
FRAME = {"arrows": [{"x1": 0, "y1": 0, "x2": 92, "y2": 42, "kind": "line"}]}
BUDGET = r"is larger than the limit of 100000000 pixels$"


@pytest.mark.parametrize("dpi", [10183, 1e5, 1e12])
def test_png_over_the_pixel_budget_names_its_size(dpi):
    width, height = round(100 * dpi / 72), round(50 * dpi / 72)
    with pytest.raises(ValueError, match=rf"^picture of {width} x {height} pixels " + BUDGET):
        drawing(**FRAME).to_png(dpi)


@pytest.mark.parametrize("records, dpi", [
    # Two atoms a million points apart, and one text at a hundred times the label size: the paintable limits.
    ({"atoms": [{"x": 0, "y": 0, "z": 6}, {"x": 1e6, "y": 0, "z": 6}]}, 300),
    ({"texts": [{"x": 0, "y": 0, "text": "CH3CH2CH2CH2CO2H", "scale": 100}]}, 720),
])
def test_huge_drawings_meet_the_same_budget(records, dpi, tmp_path):
    doc = drawing(**records)
    with pytest.raises(ValueError, match=r"^picture of \d+ x \d+ pixels " + BUDGET):
        doc.to_png(dpi)
    path = str(tmp_path / "huge.png")
    with pytest.raises(ValueError, match="^cannot export " + re.escape(path) + r": picture of \d+ x \d+ pixels "):
        doc.export(path)
    assert os.listdir(tmp_path) == []
    assert svg_metadata(doc.to_svg()) == doc.to_json()


def test_every_atom_a_fill_lists_is_a_picture_item(tmp_path):
    # Three bare carbons (9 items each), one fill (1) and the 149,973 atoms it lists: one item past the budget.
    corners = [{"x": 0, "y": 0, "z": 6}, {"x": 100, "y": 0, "z": 6}, {"x": 0, "y": 100, "z": 6}]
    doc = drawing(atoms=corners, fills=[{"atoms": [0, 1, 2] * 49991, "color": "#808080"}])
    path = str(tmp_path / "fill.pdf")
    for call, words in ((doc.to_svg, ""), (doc.to_png, ""), (lambda: doc.export(path), f"cannot export {path}: ")):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == words + "past the budget of one call: 150001 items, at most 150000"
    assert os.listdir(tmp_path) == []


def bonds_apart(count, start, end, gap, stereo="none"):
    """count bonds from start to end, each the next moved gap points along y."""
    atoms = [{"x": x, "y": y + gap * (i // 2), "z": 6} for i, (x, y) in enumerate([start, end] * count)]
    return drawing(atoms=atoms, bonds=[{"a": 2 * i, "b": 2 * i + 1, "order": 1, "stereo": stereo}
                                       for i in range(count)])


def crossing_grid(count, length=10000.0):
    """count rows and count columns of bonds, each row crossing every column."""
    ends = [((0.0, length * (i + 0.5) / count), (length, length * (i + 0.5) / count)) for i in range(count)]
    ends += [((y, x), (y2, x2)) for (x, y), (x2, y2) in ends]
    return drawing(atoms=[{"x": x, "y": y, "z": 6} for end in ends for x, y in end],
                   bonds=[{"a": 2 * i, "b": 2 * i + 1, "order": 1} for i in range(len(ends))])


# Pictures whose painting is refused before it starts, with the cause: hashed and wavy bonds weigh items by their
# length (2048 for one long enough to be sampled the most), long bonds lying close together are met in pairs past
# the search for crossings' budget, and a grid of 710 x 710 bonds crosses more than the crossings' budget.
@pytest.mark.parametrize("build, cause", [
    (lambda: bonds_apart(73, (0, 0), (20000, 0), 20, "hash"), None),
    (lambda: bonds_apart(74, (0, 0), (20000, 0), 20, "hash"), "151774 items, at most 150000"),
    (lambda: bonds_apart(74, (0, 0), (20000, 0), 20, "wavy"), "151774 items, at most 150000"),
    (lambda: bonds_apart(3000, (0, 0), (100000, 100000), 0.5), "more than 20000000 pairs of bonds near each other"),
    (lambda: bonds_apart(3000, (0, 0), (100000, 0), 0), "more than 20000000 pairs of bonds near each other"),
    (lambda: crossing_grid(700), None),
    (lambda: crossing_grid(710), "more than 500000 bond crossings"),
], ids=["hashed_within", "hashed_past_items", "wavy_past_items", "diagonal_close_past_pairs", "stacked_past_pairs",
        "crossings_within", "crossings_past"])
def test_long_and_crossing_bonds_are_refused_before_painting(tmp_path, build, cause):
    doc = build()
    path = tmp_path / "bonds.pdf"
    if cause is None:
        assert svg_metadata(doc.to_svg()) == doc.to_json()
        doc.export(str(path))
        assert path.read_bytes().startswith(b"%PDF")
        return
    for call, words in ((doc.to_svg, ""), (lambda: doc.to_png(5), ""), (lambda: doc.export(str(path)), f"cannot export {path}: ")):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == words + "past the budget of one call: " + cause
    assert os.listdir(tmp_path) == []


def test_labels_stacked_on_one_point_are_painted_at_300_dpi_and_refused_at_the_largest_size():
    # 60 labels of 256 letters on one point: at the largest resolution within the pixel budget each covers the
    # whole picture, which would be painted thousands of times over.
    doc = drawing(atoms=[{"x": 0, "y": 0, "z": 0, "label": "W" * 256}] * 60)
    small = doc.to_png(72)
    width, height = struct.unpack(">II", small[16:24])
    dpi = 72 * (0.9e8 / (width * height)) ** 0.5
    with pytest.raises(ValueError, match=r"^picture of \d+ x \d+ pixels paints \d+ pixels, counted again where its "
                                         r"items overlap, more than the limit of 300000000$"):
        doc.to_png(dpi)
    assert doc.to_png(300).startswith(b"\x89PNG")
    assert svg_metadata(doc.to_svg()) == doc.to_json()


@pytest.mark.parametrize("dpi, shown", [(0, "0"), (-1, "-1"), (-0.0, "0"), (math.nan, "nan"), (math.inf, "inf")])
def test_png_resolution_is_positive_and_finite(dpi, shown):
    with pytest.raises(ValueError) as error:
        drawing(**FRAME).to_png(dpi)
    assert str(error.value) == f"dpi {shown} is not a positive finite number"


def test_png_wider_than_the_png_library_takes_is_refused_before_it_is_drawn():
    # 1,000,040 x 40 pixels are within the budget, but a PNG side holds at most 1,000,000.
    doc = drawing(arrows=[{"x1": 0, "y1": 0, "x2": 200000, "y2": 0, "kind": "line"}])
    with pytest.raises(ValueError) as error:
        doc.to_png(360)
    assert str(error.value) == "picture of 1000040 x 40 pixels has a side longer than the 1000000 pixels a PNG holds"


def test_png_that_cannot_be_allocated_raises_memory_error(tmp_path):
    # 90 million pixels are within the budget, but not within an address space that leaves 150 MB free: the
    # frame at 9660 dpi, and a frame 32.2 times as large exported at 300 dpi.
    large = {"arrows": [{"x1": 0, "y1": 0, "x2": 3212, "y2": 1602, "kind": "line"}]}
    path = tmp_path / "large.png"
    code = f"""
import json, resource, sys
import _vorlane
doc = _vorlane.from_json(json.dumps({json.dumps({"format": "vorlane", "version": 1, **FRAME})}))
large = _vorlane.from_json(json.dumps({json.dumps({"format": "vorlane", "version": 1, **large})}))
doc.to_png(100)
with open("/proc/self/statm") as statm:
    used = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (used + 150 * 2 ** 20, resource.RLIM_INFINITY))
for call in (lambda: doc.to_png(9660), lambda: large.export({str(path)!r})):
    try:
        call()
    except MemoryError as error:
        print(error)
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout == (f"cannot allocate a picture of 13417 x 6708 pixels\n"
                           f"cannot export {path}: cannot allocate a picture of 13417 x 6708 pixels\n")
    assert not path.exists()


@pytest.mark.parametrize("arrow", [
    {"x1": 0, "y1": 0, "x2": 1e6, "y2": 0, "bend": 5},
    {"x1": 0, "y1": 0, "x2": 10, "y2": 0, "bend": 1e6},
])
def test_curved_arrows_are_sampled_a_bounded_number_of_times(arrow):
    root = ET.fromstring(drawing(arrows=[arrow]).to_svg().encode())
    points = [len(line.attrib["points"].split()) for line in root.iter(SVG_NS + "polyline")]
    assert points and max(points) <= 8193


def test_unknown_elements_paint_as_question_marks():
    doc = drawing(atoms=[{"x": 0, "y": 0, "z": 6}, {"x": 14.4, "y": 0, "z": 999}], bonds=[{"a": 0, "b": 1}])
    assert svg_metadata(doc.to_svg()) == doc.to_json()
    assert png_texts(doc.to_png(72))["vorlane"] == doc.to_json()


# --- export --------------------------------------------------------------------------------------------

def test_export_writes_pictures_that_carry_the_drawing(doc, tmp_path):
    for suffix in ("svg", "png", "pdf", "SVG"):
        doc.export(str(tmp_path / f"m.{suffix}"))
    svg = (tmp_path / "m.svg").read_text()
    assert svg_metadata(svg) == doc.to_json()
    assert png_texts((tmp_path / "m.png").read_bytes())["vorlane"] == doc.to_json()
    assert (tmp_path / "m.SVG").read_text() == svg
    assert pdf_attachments(tmp_path / "m.pdf") == ["drawing.vorl", "structure.mol"]
    subprocess.run(["qpdf", "--check", str(tmp_path / "m.pdf")], check=True, capture_output=True)
    out = tmp_path / "drawing.vorl"
    subprocess.run(["pdfdetach", "-save", "1", "-o", str(out), str(tmp_path / "m.pdf")], check=True)
    assert out.read_text() == doc.to_json()


# The MOL attachment comes from the expansion the paint's chemistry used: it is to_molblock's block, labels and
# stereo included, also where the paint looks for aromatic rings and stereo labels.
@pytest.mark.parametrize("labels, style", [
    ({1: "OMe", 3: "CO2Et"}, {}),
    ({2: "C[C@H](F)c1ccccc1", 4: "Xyz"}, {"aromaticCircles": True, "showStereo": True}),
], ids=["abbreviations", "fragment_and_alias_with_rings_and_stereo"])
def test_pdf_attaches_the_molblock_of_the_drawing(tmp_path, labels, style):
    atoms = [{"x": 14.4 * math.cos(k * math.pi / 3), "y": 14.4 * math.sin(k * math.pi / 3),
              "z": 0 if k in labels else 6, **({"label": labels[k]} if k in labels else {})} for k in range(6)]
    doc = drawing(atoms=atoms, bonds=[{"a": k, "b": (k + 1) % 6, "order": 1 + k % 2} for k in range(6)], **style)
    doc.export(str(tmp_path / "m.pdf"))
    out = tmp_path / "structure.mol"
    subprocess.run(["pdfdetach", "-save", "2", "-o", str(out), str(tmp_path / "m.pdf")], check=True)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert out.read_text() == doc.to_molblock()


@pytest.mark.parametrize("name, suffix", [("m.vorl", "vorl"), ("m.svgz", "svgz"), ("m", ""), ("m.png.bak", "bak")])
def test_export_refuses_other_suffixes(doc, tmp_path, name, suffix):
    path = str(tmp_path / name)
    with pytest.raises(ValueError) as error:
        doc.export(path)
    assert str(error.value) == f'cannot export {path}: the suffix "{suffix}" names no picture format (png, svg, pdf)'
    assert os.listdir(tmp_path) == []


def test_export_of_an_empty_drawing_fails(tmp_path):
    path = tmp_path / "empty.svg"
    with pytest.raises(ValueError) as error:
        _vorlane.Document().export(path=str(path))
    assert str(error.value) == f"cannot export {path}: nothing to draw: the drawing has no atoms, arrows or texts"
    assert not path.exists()


def test_failed_export_leaves_the_old_file(doc, tmp_path):
    missing = tmp_path / "no" / "such" / "m.png"
    with pytest.raises(ValueError) as error:
        doc.export(str(missing))
    assert str(error.value) == f"cannot export {missing}: No such file or directory"
    assert not (tmp_path / "no").exists()

    for suffix in ("svg", "png", "pdf"):
        target = tmp_path / f"old.{suffix}"
        target.write_bytes(b"previous")
        with FileSizeLimit(100), pytest.raises(ValueError) as error:
            doc.export(str(target))
        assert str(error.value) == f"cannot export {target}: File too large"
        assert target.read_bytes() == b"previous"
    assert sorted(os.listdir(tmp_path)) == ["old.pdf", "old.png", "old.svg"]


# --- save ----------------------------------------------------------------------------------------------

def test_save_vorl_in_any_letter_case(doc, tmp_path):
    for name in ("m.vorl", "m2.VORL", "m3.Vorl"):
        doc.save(str(tmp_path / name))
        text = (tmp_path / name).read_text()
        assert text == doc.to_json()
        assert _vorlane.from_json(text).to_json() == doc.to_json()


@pytest.mark.parametrize("name", ["m.mol", "m.sdf", "m.txt", "m", "m.svg"])
def test_save_writes_mol_for_other_suffixes(doc, tmp_path, name):
    doc.save(path=str(tmp_path / name))
    text = (tmp_path / name).read_text()
    assert "V2000" in text and text.rstrip().endswith("M  END")
    counts = text.splitlines()[3]
    assert (int(counts[0:3]), int(counts[3:6])) == (4, 3)


def test_failed_save_leaves_the_old_file(doc, tmp_path):
    missing = tmp_path / "missing" / "m.vorl"
    with pytest.raises(ValueError) as error:
        doc.save(str(missing))
    assert str(error.value) == f"cannot write {missing}: No such file or directory"
    assert not (tmp_path / "missing").exists()

    target = tmp_path / "m.vorl"
    target.write_text("previous")
    with FileSizeLimit(64), pytest.raises(ValueError) as error:
        doc.save(str(target))
    assert str(error.value) == f"cannot write {target}: File too large"
    assert target.read_text() == "previous"
    assert os.listdir(tmp_path) == ["m.vorl"]


# --- what save and export never replace ----------------------------------------------------------------
# Devices are private copies of /dev/full (a device that refuses every write), so that a fault here replaces
# nothing outside the test's folder.

def device(path):
    try:
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 7))
    except PermissionError:
        pytest.skip("making a device node needs root")


def fifo(path):
    os.mkfifo(path)


def hard_link(path):
    (path.parent / "other").write_text("previous")
    os.link(path.parent / "other", path)


def looping_link(path):
    os.symlink(path.name, path)


def link_to_device(path):
    device(path.parent / "device")
    os.symlink("device", path)


def directory(path):
    path.mkdir()


def folder_entries(folder):
    """Each name in the folder with the inode, type and link count it names."""
    return {name: (s.st_ino, s.st_mode, s.st_nlink) for name in os.listdir(folder) for s in [os.lstat(folder / name)]}


@pytest.mark.parametrize("make, cause", [
    (device, "it is not a regular file"),
    (fifo, "it is not a regular file"),
    (hard_link, "the file has another hard link, which would keep the old content"),
    (looping_link, "Too many levels of symbolic links"),
    (link_to_device, "it is not a regular file"),
    (directory, "it is a directory"),
], ids=lambda value: getattr(value, "__name__", None))
@pytest.mark.parametrize("method, message", [("save", "cannot write "), ("export", "cannot export ")])
def test_save_and_export_replace_only_a_regular_file_of_its_own(doc, tmp_path, make, cause, method, message):
    path = tmp_path / f"target.{'vorl' if method == 'save' else 'svg'}"
    make(path)
    before = folder_entries(tmp_path)
    with pytest.raises(ValueError) as error:
        getattr(doc, method)(str(path))
    assert str(error.value) == f"{message}{path}: {cause}"
    assert folder_entries(tmp_path) == before


def test_save_and_export_write_through_a_symbolic_link(doc, tmp_path):
    for method, name in (("save", "m.vorl"), ("export", "m.svg")):
        target = tmp_path / ("file-" + name)
        target.write_text("previous")
        link = tmp_path / name
        os.symlink(target.name, link)
        getattr(doc, method)(str(link))
        assert link.is_symlink() and os.readlink(link) == target.name
        assert _vorlane.read(str(link)).to_json() == doc.to_json()


def test_edits_keep_the_drawing_within_the_paintable_range():
    doc = _vorlane.Document()
    doc.add_atom("C", 1e6, 0)
    before = doc.to_json()
    with pytest.raises(ValueError) as error:
        doc.hotkeys(0, "1")
    assert str(error.value) == ("not a hotkey here: 1: point (1.00001e+06, -7.2) lies outside the paintable range "
                                "of +-1e+06")
    assert doc.to_json() == before
    doc.hotkeys(0, "+")
    assert doc.atoms[0].charge == 1
    doc.to_svg()


# --- pictures that reopen whole ------------------------------------------------------------------------

# Runs of every kind of white space a text holds: spaces, no-break spaces, line and ideographic separators,
# tabs and line feeds, leading and trailing.
WHITESPACE = "  a  b\u00a0\u00a0c\u2028\u2028d\u3000\u3000e\t\tf\n\n g  "


def whitespace_drawing(**extra):
    """An A4 page whose label, text and style are full of white space."""
    return drawing(atoms=[{"x": 40, "y": 40, "z": 0, "label": "R" + WHITESPACE}, {"x": 54.4, "y": 40, "z": 6}],
                   bonds=[{"a": 0, "b": 1}], texts=[{"x": 40, "y": 80, "text": WHITESPACE}],
                   page={"name": "A4", "x": 0, "y": 0}, **extra)


@pytest.mark.parametrize("dpi, megapixels", [(300, 8.7), (600, 34.8)])
def test_png_reopens_as_the_same_drawing_at_any_size(tmp_path, dpi, megapixels):
    # Past 33.5 million pixels Qt's image reader no longer decodes the picture, and its text entries come back
    # with their white space collapsed; the engine reads the entries from the chunks.
    doc = whitespace_drawing()
    data = doc.to_png(dpi)
    width, height = png_size_and_density(data)[:2]
    assert round(width * height / 1e6, 1) == megapixels
    path = tmp_path / "page.png"
    path.write_bytes(data)
    assert _vorlane.read(str(path)).to_json() == doc.to_json()


def test_png_of_a_drawing_text_past_8_mb_reopens(tmp_path):
    # The PNG library refuses a compressed text entry that inflates past 8,000,000 bytes.
    doc = whitespace_drawing(style=WHITESPACE * 300000)
    assert len(doc.to_json().encode()) > 9_000_000
    path = tmp_path / "long.png"
    path.write_bytes(doc.to_png(10))
    assert _vorlane.read(str(path)).to_json() == doc.to_json()


# --- arcs ----------------------------------------------------------------------------------------------

def view_box(svg):
    return [float(v) for v in ET.fromstring(svg.encode()).attrib["viewBox"].split()]


def pdf_page_size(path):
    done = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    box = re.search(rb"/MediaBox \[([^\]]*)\]", path.read_bytes()).group(1).split()
    return [float(v) for v in box]


@pytest.mark.parametrize("kind", ["reaction", "fishhook", "resonance", "line"])
@pytest.mark.parametrize("start, end, bend", [
    ((0, 0), (123456.7, 0), 4.7e-89),
    ((0, 0), (123456.7, 0), -4.7e-89),
    ((0, 0), (100, 0), 1e-20),
    ((0, 0), (100, 0), -1e-20),
    ((0, 0), (100, 0), 5e-324),
    ((0, 0), (70000, 70000), -1e-30),
    ((-1e6, -1e6), (1e6, 1e6), 1e-6),
    ((-1e6, 3), (1e6, 3), 0.02),
    ((-1e6, 3), (1e6, 3), -0.02),
], ids=["huge chord", "huge chord, other side", "tiny", "tiny, other side", "least double", "diagonal",
        "longest chord", "flat arc on the longest chord", "flat arc, other side"])
def test_a_bend_too_small_to_show_gives_the_straight_arrow_picture(tmp_path, kind, start, end, bend):
    # A bend adds at most itself to the frame: the arc lies within the bend of its chord, its points are all
    # finite and inside the frame, and the PDF's content parses.
    arrow = {"x1": start[0], "y1": start[1], "x2": end[0], "y2": end[1], "kind": kind}
    straight, bent = drawing(arrows=[arrow]), drawing(arrows=[dict(arrow, bend=bend)])
    box = view_box(bent.to_svg())
    assert box == pytest.approx(view_box(straight.to_svg()), abs=abs(bend) + 1e-9 * max(box))
    root = ET.fromstring(bent.to_svg().encode())
    for line in root.iter(SVG_NS + "polyline"):
        for point in line.attrib["points"].split():
            x, y = (float(v) for v in point.split(","))
            assert math.isfinite(x) and math.isfinite(y)
    dpi = 72 * 2000 / max(box)
    assert png_size_and_density(bent.to_png(dpi))[:2] == png_size_and_density(straight.to_png(dpi))[:2]
    bent.export(str(tmp_path / "bent.pdf"))
    straight.export(str(tmp_path / "straight.pdf"))
    assert pdf_page_size(tmp_path / "bent.pdf") == pytest.approx(pdf_page_size(tmp_path / "straight.pdf"),
                                                               abs=abs(bend) + 1e-9 * max(box))


def test_nothing_is_saved_or_exported_that_would_not_reopen(tmp_path):
    # Three atoms and a fill of 3,999,980 indices: 4,000,000 records, the most a drawing holds, which a .vorl file
    # holds and reopens; one atom more is refused by the save, and by every picture first as too many items.
    doc = drawing(atoms=[{"x": 10.0 * i, "y": 5.0 * (i % 2), "z": 6} for i in range(3)],
                  fills=[{"atoms": [0] * 3999980, "color": "#ff0000"}])
    at_budget = tmp_path / "at.vorl"
    doc.save(str(at_budget))
    assert len(_vorlane.read(str(at_budget)).atoms) == 3
    doc.add_atom()
    records = "past the budget of one call: 4000004 records, at most 4000000"
    items = "past the budget of one call: 4000017 items, at most 150000"
    # A drawing of a few items whose style name makes its native text more than the 64 MiB a PNG's or PDF's
    # reader inflates: the SVG, which reads it whole, reopens.
    styled = drawing(atoms=[{"x": 0.0, "y": 0.0, "z": 6}], style="x" * (64 << 20))
    inflated = f"past the budget of one call: {len(styled.to_json())} inflated bytes, at most 67108864"
    for name, call, cause in (("past.vorl", doc.save, "cannot write {path}: " + records),
                              ("past.svg", doc.export, "cannot export {path}: " + items),
                              ("past.png", doc.export, "cannot export {path}: " + items),
                              ("styled.png", styled.export, "cannot export {path}: " + inflated),
                              ("styled.pdf", styled.export, "cannot export {path}: " + inflated)):
        path = tmp_path / name
        with pytest.raises(ValueError) as raised:
            call(str(path))
        assert str(raised.value) == cause.format(path=path)
        assert not path.exists()
    with pytest.raises(ValueError) as raised:
        styled.to_png()
    assert str(raised.value) == inflated
    styled.export(str(tmp_path / "styled.svg"))
    assert _vorlane.read(str(tmp_path / "styled.svg")).style == styled.style


# A picture whose drawing is past a budget is refused with that budget, whichever picture holds it: the PNG's and
# PDF's readers count while they inflate.
NESTED = ('{"format": "vorlane", "version": 1, "atoms": [{"p": [%s]}]}' % ",".join(["[1]"] * 2000001)).encode()
BOMB = b" " * ((64 << 20) + 1)


@pytest.mark.parametrize("name, content, cause", [
    ("nested.png", lambda: hostile_cases.png(NESTED), "past the budget of one call: more than 4000000 records"),
    ("nested.pdf", lambda: hostile_cases.pdf([(NESTED, True)]),
     "past the budget of one call: more than 4000000 records"),
    ("nested.svg", lambda: b'<svg xmlns="http://www.w3.org/2000/svg"><metadata id="vorlane">%s</metadata></svg>'
     % base64.b64encode(NESTED), "the drawing in the SVG metadata is not a .vorl document: past the budget of one "
     "call: 4000007 records, at most 4000000"),
    ("inflating.png", lambda: hostile_cases.png(BOMB),
     "past the budget of one call: more than 67108864 inflated bytes"),
    ("inflating.pdf", lambda: hostile_cases.pdf([(BOMB, True)]),
     "past the budget of one call: more than 67108864 inflated bytes"),
], ids=["nested_png", "nested_pdf", "nested_svg", "inflating_png", "inflating_pdf"])
def test_a_picture_past_a_budget_names_it(tmp_path, name, content, cause):
    path = tmp_path / name
    path.write_bytes(content())
    with pytest.raises(ValueError) as raised:
        _vorlane.read(str(path))
    assert str(raised.value) == f"cannot read {path}: {cause}"
