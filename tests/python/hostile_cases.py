"""Hostile inputs, each small to write and each once unbounded work or memory, with what the module gives for
them. Shared by the test that runs each under an address-space limit (test_bounded_work.py) and the benchmark
that times them (bench/bench_hostile.py)."""
import base64
import json
import struct
import zlib

# A 170-byte MOL block whose V3000 counts line, in mixed case, declares 100 million atoms: 3.1 GB once.
MIXED_CASE_COUNTS = "\n  test\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n" \
                    "M  V30 COuNTS 100000000 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\n" \
                    "M  V30 END CTAB\nM  END\n"
# The RXN file a fuzzer found it with, declaring two billion atoms (64 GB).
FUZZ_RXN = base64.b64decode(
    "JFJYTgoKICB4CgogIDEgIDAKJE1PTAoKICB0ZXN0CgogIDAgIDAgIDAgICAgIDAgIDAgICAgICAgICAgICA5OTkgVjMwMDAKTSAgVjMwIEJF"
    "R0lOIENUQUIKTSAgVjMwIENPdU5UUyAyMDAwMDAwMDAwIDAgMCAwIDAKTSAgVjMwIEJFR0lOIEFUT00KTSAgVjU5IDEgQyAwIDAgMCAwCk0g"
    "ViAwMyBFTkQgQVRPTQpNICBWKjMwIEVORCBDVEFCCk0gIEVORAo=").decode()
# Two bonded carbons and a stereo collection that declares two billion atoms.
COLLECTION = "\n  test\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\n" \
             "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1 0 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n" \
             "M  V30 1 1 1 2\nM  V30 END BOND\nM  V30 BEGIN COLLECTION\nM  V30 MDLV30/STEABS ATOMS=(2000000000 1)\n" \
             "M  V30 END COLLECTION\nM  V30 END CTAB\nM  END\n"
ETHANOL_MOL = "\n  ethanol\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n" \
              "    0.0000    0.0000    0.0000 C   0  0\n    1.5000    0.0000    0.0000 C   0  0\n" \
              "    2.2500    1.2990    0.0000 O   0  0\n  1  2  1  0\n  2  3  1  0\nM  END\n"


def chain_block(atoms):
    """A V2000 MOL block of a straight carbon chain."""
    lines = ["", "  chain", "", "%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (atoms, atoms - 1)]
    lines += ["%10.4f%10.4f%10.4f C   0  0" % (1.5 * i, 0, 0) for i in range(atoms)]
    lines += ["%3d%3d  1  0" % (i, i + 1) for i in range(1, atoms)]
    return "\n".join(lines + ["M  END"]) + "\n"


def native(atoms, bonds=()):
    """The .vorl text of carbons at the given points, bonded as given."""
    return json.dumps({"format": "vorlane", "version": 1,
                       "atoms": [{"x": x, "y": y, "z": 6} for x, y in atoms],
                       "bonds": [{"a": a, "b": b} for a, b in bonds]})


def separate_atoms(count):
    return native([(30.0 * (i % 500), 30.0 * (i // 500)) for i in range(count)])


def pdf(attachments, extra=b""):
    """A minimal PDF holding each (data, compressed) attachment as a file specification and its stream."""
    out = b"%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n" + extra
    number = 2
    for data, compressed in attachments:
        body = zlib.compress(data) if compressed else data
        out += b"%d 0 obj\n<< /Type /Filespec /F (f) /EF << /F %d 0 R >> >>\nendobj\n" % (number, number + 1)
        out += b"%d 0 obj\n<< /Length %d%s >>\nstream\n" % (number + 1, len(body),
                                                            b" /Filter /FlateDecode" if compressed else b"")
        out += body + b"\nendstream\nendobj\n"
        number += 2
    return out + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"


def refusal(call):
    """Code that prints the ValueError a call raises, or "no error"."""
    return f"""
try:
    {call}
    print("no error")
except ValueError as error:
    print(error)
"""


# Each case: a name, the files it writes (name -> text or bytes), the code run in a fresh interpreter with the
# module imported as _vorlane and `folder` the path of the files, and what that code prints.
CASES = [
    ("mol_counts_in_mixed_case", {"bomb.mol": MIXED_CASE_COUNTS},
     refusal("_vorlane.read(folder + '/bomb.mol')"),
     "cannot read {folder}/bomb.mol: a COUNTS line declares 100000000 atoms and 5 lines follow it"),
    ("rxn_found_by_the_fuzzer", {"bomb.rxn": FUZZ_RXN},
     refusal("_vorlane.read(folder + '/bomb.rxn')"),
     "cannot read {folder}/bomb.rxn: molecule 1: a COUNTS line declares 2000000000 atoms and 5 lines follow it"),
    ("sd_record_with_the_bomb", {"bombs.sdf": ETHANOL_MOL + "$$$$\n" + MIXED_CASE_COUNTS + "$$$$\n"},
     "import warnings\nwarnings.simplefilter('ignore')\nprint(len(_vorlane.read(folder + '/bombs.sdf').atoms))",
     "3"),
    ("mol_stereo_collection", {"collection.mol": COLLECTION},
     refusal("_vorlane.read(folder + '/collection.mol')"),
     "cannot read {folder}/collection.mol: an array declares 2000000000 entries and holds 1"),
    ("smiles_of_3000_molecules", {}, "print(len(_vorlane.from_smiles('.'.join(['CCO'] * 3000)).atoms))", "9000"),
    ("smiles_of_20000_molecules", {}, "print(len(_vorlane.from_smiles('.'.join(['C'] * 20000)).atoms))", "20000"),
    ("smi_line_of_20000_molecules", {"line.smi": ".".join(["C"] * 20000) + " many\n"},
     "print(len(_vorlane.read(folder + '/line.smi').atoms))", "20000"),
    ("clean_of_10000_atoms", {"atoms.vorl": separate_atoms(10000)},
     "d = _vorlane.read(folder + '/atoms.vorl')\nd.clean()\nprint(len(d.atoms))", "10000"),
    ("smi_of_100000_records", {"many.smi": "C\n" * 100000},
     "print(len(_vorlane.read(folder + '/many.smi').atoms))", "100000"),
    ("sd_records_past_the_budget",
     {"declared.sdf": "\n  empty\n\n999  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n" * 501},
     refusal("_vorlane.read(folder + '/declared.sdf')"),
     "cannot read {folder}/declared.sdf: past the budget of one call: more than 500000 weighted atoms"),
    ("rxn_of_60_molecules_of_999_atoms", {"big.rxn": "$RXN\n\n  x\n\n 30 30\n" + ("$MOL\n" + chain_block(999)) * 60},
     refusal("_vorlane.read(folder + '/big.rxn')"),
     "cannot read {folder}/big.rxn: molecule 5: past the budget of one call: more than 500000 weighted atoms"),
    ("pdf_of_50000_entries",
     {"entries.pdf": pdf([(native([(0, 0), (14.4, 0)], [(0, 1)]).encode(), True)],
                         b"".join(b"/EF << /F %d 0 R >>\n" % (100000 + i) for i in range(50000)))},
     "print(len(_vorlane.read(folder + '/entries.pdf').atoms))", "2"),
    ("pdf_inflating_to_4_million_atoms",
     {"bomb.pdf": pdf([(b'{"format": "vorlane", "version": 1, "atoms": [' + b"{}," * 4400000 + b"{}]}", True)])},
     refusal("_vorlane.read(folder + '/bomb.pdf')"),
     "cannot read {folder}/bomb.pdf: past the budget of one call: more than 4000000 records"),
    ("native_records_past_the_budget", {}, refusal("_vorlane.from_json('{\"atoms\": [' + '{},' * 4000000 + '{}]}')"),
     "not a .vorl document: past the budget of one call: 4000002 records, at most 4000000"),
    ("picture_of_200000_atoms", {"big.vorl": separate_atoms(200000)},
     "d = _vorlane.read(folder + '/big.vorl')\n" + refusal("d.to_svg()"),
     "past the budget of one call: 1800000 items, at most 150000"),
    ("smiles_of_a_40_ring_with_its_E_given", {},
     "print(_vorlane.from_smiles('C/1=C\\\\' + 'C' * 38 + '1').to_smiles())",
     "C1=C/CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC/1"),
    # The largest picture, an A4 page at 1000 dpi: its PNG is encoded beside the image, within the test's peak.
    ("png_of_an_a4_page_at_1000_dpi",
     {"page.vorl": json.dumps({"format": "vorlane", "version": 1, "page": {"name": "A4", "x": 0, "y": 0},
                               "texts": [{"x": 40, "y": 40, "text": "A4"}]})},
     "import struct\npng = _vorlane.read(folder + '/page.vorl').to_png(1000)\n"
     "print(*struct.unpack('>II', png[16:24]))",
     "8268 11693"),
    ("analyses_of_a_1001_atom_molecule",
     {"chain.vorl": native([(14.4 * i, 0) for i in range(1001)], [(i - 1, i) for i in range(1, 1001)])},
     "d = _vorlane.read(folder + '/chain.vorl')\nprint(repr(d))\n" + refusal("d.formula"),
     "<vorlane.Document 1001 atoms>\nmolecule too large: 1001 atoms, the limit is 1000"),
]


# Inputs whose work once grew with the square of their size, each made at a scale: the benchmark times scales
# 1 and 8, where the work must grow about eightfold, and the test runs scale 8. A V3000 atom line of arrays
# "=(1 " (8 KB at scale 1), SMILES of open brackets, and SMILES of many molecules with rings, which the
# toolkit would perceive together.
def v3000_arrays(scale):
    line = "M  V30 1 C 0 0 0 0 " + "=(1 " * (2048 * scale)
    block = "\n  test\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\n" \
            "M  V30 BEGIN ATOM\n" + line + "\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n"
    return ({"arrays.mol": block}, refusal("_vorlane.read(folder + '/arrays.mol')"),
            "cannot read {folder}/arrays.mol: an array declares 1 entries and holds 0")


def smiles_refusal(expression):
    """A case of the SMILES that expression makes: its refusal printed with the SMILES as <smiles>."""
    return ({}, f"smiles = {expression}\n" + refusal("_vorlane.from_smiles(smiles)").replace(
        "print(error)", "print(str(error).replace(smiles, '<smiles>'))"),
        "not a valid SMILES: <smiles>: the text does not parse: syntax error while parsing: <smiles>")


def smiles_of_molecules(smiles, atoms, count):
    """A case of count copies of a molecule of that many atoms and bonds, joined by dots."""
    return ({}, f"d = _vorlane.from_smiles('.'.join(['{smiles}'] * {count}))\nprint(len(d.atoms), len(d.bonds))",
            f"{atoms * count} {atoms * count}")


GROWING = [
    ("v3000_atom_line_of_arrays", v3000_arrays),
    ("smiles_of_open_brackets", lambda scale: smiles_refusal(f"'[' * {12500 * scale}")),
    ("smiles_of_charges_without_a_bracket", lambda scale: smiles_refusal(f"'[C+1' * {3125 * scale}")),
    ("smiles_of_aspirins", lambda scale: smiles_of_molecules("CC(=O)Oc1ccccc1C(=O)O", 13, 1000 * scale)),
    ("smiles_of_benzenes", lambda scale: smiles_of_molecules("c1ccccc1", 6, 1000 * scale)),
]
CASES += [(name, *make(8)) for name, make in GROWING]


# ---- Painting, labels, records and pictures, each built at a scale: 1 in the test, 1 and 8 in the benchmark,
# which prints how the time grows. Each case: a name and a function of the scale that gives the files (name ->
# text or bytes), the code, and the first line it prints, as in CASES.

def labelled_atoms(count, length):
    """The .vorl text of separate pseudo atoms, each labelled with `length` letters."""
    return json.dumps({"format": "vorlane", "version": 1, "bonds": [],
                       "atoms": [{"x": 30.0 * (i % 500), "y": 30.0 * (i // 500), "z": 0, "label": "X" * length}
                                 for i in range(count)]})


def long_bonds(count):
    """`count` vertical bonds 5000 points long between nitrogens, 30 points apart, crossed by two horizontal
    bonds of lower index: each horizontal is cut at every vertical, so `3 * count + 2` lines are drawn."""
    atoms = [{"x": x, "y": y, "z": 6} for x in (-10.0, 30.0 * count + 10) for y in (1000.0, 3000.0)]
    bonds = [{"a": 0, "b": 2}, {"a": 1, "b": 3}]
    for i in range(count):
        atoms += [{"x": 30.0 * i, "y": 0, "z": 7}, {"x": 30.0 * i, "y": 5000.0, "z": 7}]
        bonds.append({"a": len(atoms) - 2, "b": len(atoms) - 1})
    return json.dumps({"format": "vorlane", "version": 1, "atoms": atoms, "bonds": bonds})


def zeros(key, count):
    """A .vorl text whose `key` array holds `count` zeros, each read as a record."""
    return '{"format": "vorlane", "version": 1, "%s": [%s]}' % (key, ",".join("0" * count))


def png(text):
    """A one-pixel PNG whose "vorlane" text entry is the compressed text."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) +
            chunk(b"zTXt", b"vorlane\0\0" + zlib.compress(text)) + chunk(b"IDAT", zlib.compress(b"\0\0")) +
            chunk(b"IEND", b""))


def items(count):
    return f"past the budget of one call: {count} items, at most 150000"


SCALED_CASES = [
    ("svg_of_atoms_with_256_character_labels",
     lambda s: ({"labels.vorl": labelled_atoms(2000 * s, 256)},
                "d = _vorlane.read(folder + '/labels.vorl')\n" + refusal("d.to_svg()"), items(257 * 2000 * s))),
    ("labels_of_100000_characters",
     lambda s: ({"labels.vorl": labelled_atoms(5 * s, 100000)}, refusal("_vorlane.read(folder + '/labels.vorl')"),
                "cannot read {folder}/labels.vorl: atom 0 has a label of 100000 characters, more than the 256 a "
                "label holds")),
    ("svg_of_bonds_5000_points_long",
     lambda s: ({"bonds.vorl": long_bonds(900 * s)},
                "print(_vorlane.read(folder + '/bonds.vorl').to_svg().count('<polyline'))", str(3 * 900 * s + 2))),
] + [
    (f"native_{key}_of_zeros",
     lambda s, key=key: ({f"{key}.vorl": zeros(key, 5000000 * s)}, refusal(f"_vorlane.read(folder + '/{key}.vorl')"),
                         f"cannot read {{folder}}/{key}.vorl: past the budget of one call: {5000000 * s + 3} records, "
                         "at most 4000000"))
    for key in ("atoms", "arrows", "texts")
] + [
    ("native_braces_in_a_text",
     lambda s: ({"braces.vorl": '{"format": "vorlane", "version": 1, "texts": [{"text": "%s"}]}' % ("{" * 2000000 * s)},
                "import json\nprint(len(json.loads(_vorlane.read(folder + '/braces.vorl').to_json())['texts'][0]['text']))",
                str(2000000 * s))),
    # 4 million zeros at 1, 32 million (64 MB) at 8: within the 64 MiB that attachments may inflate to.
    ("pdf_attachment_inflating_to_zeros",
     lambda s: ({"zeros.pdf": pdf([(zeros("atoms", 4000000 * s).encode(), True)])},
                refusal("_vorlane.read(folder + '/zeros.pdf')"),
                "cannot read {folder}/zeros.pdf: past the budget of one call: more than 4000000 records")),
    ("png_text_inflating_to_zeros",
     lambda s: ({"zeros.png": png(zeros("atoms", 4000000 * s).encode())}, refusal("_vorlane.read(folder + '/zeros.png')"),
                "cannot read {folder}/zeros.png: past the budget of one call: more than 4000000 records")),
]


# ---- Records at any depth and labels that are SMILES fragments, each built at a scale as SCALED_CASES are: values
# nested in an unknown member of one atom (counted before any JSON is built, in a .vorl file and while a PNG's text
# inflates), fills of millions of indices, and atoms labelled with fragments of 256 carbons, whose atoms the
# chemistry budget counts from the text before any label is expanded.

def in_one_atom(values, count):
    """The .vorl text of one carbon whose unknown member "p" is an array of `count` copies of a JSON value."""
    return '{"format": "vorlane", "version": 1, "atoms": [{"x": 0, "y": 0, "z": 6, "p": [%s]}]}' % ",".join(
        [values] * count)


def png_of_repeats(head, piece, count, tail):
    """A one-pixel PNG whose "vorlane" text entry is head, count pieces and tail, deflated at level 9 a million
    pieces at a time."""
    deflater = zlib.compressobj(9)
    stream = deflater.compress(head)
    for done in range(0, count, 1000000):
        stream += deflater.compress(piece * min(1000000, count - done))
    stream += deflater.compress(tail) + deflater.flush()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) +
            chunk(b"zTXt", b"vorlane\0\0" + stream) + chunk(b"IDAT", zlib.compress(b"\0\0")) + chunk(b"IEND", b""))


def filled(indices):
    """The .vorl text of three carbons and one fill that lists `indices` atom indices."""
    return json.dumps({"format": "vorlane", "version": 1,
                       "atoms": [{"x": 14.4 * i, "y": 8.0 * (i % 2), "z": 6} for i in range(3)],
                       "fills": [{"atoms": [i % 3 for i in range(indices)], "color": "#ff0000"}]})


def styled(characters):
    """The .vorl text of three carbons in a drawing style named with `characters` letters x."""
    return json.dumps({"format": "vorlane", "version": 1,
                       "atoms": [{"x": 14.4 * i, "y": 8.0 * (i % 2), "z": 6} for i in range(3)],
                       "style": "x" * characters})


def fragment_labels(count):
    """The .vorl text of separate atoms, 25 to a row and 30 points apart, each labelled with 256 carbons."""
    return json.dumps({"format": "vorlane", "version": 1, "bonds": [],
                       "atoms": [{"x": 30.0 * (i % 25), "y": 30.0 * (i // 25), "z": 0, "label": "C" * 256}
                                 for i in range(count)]})


def records(count):
    return f"past the budget of one call: {count} records, at most 4000000"


def each_call(*calls):
    """Code that prints what each call gives, or the ValueError it raises, with the folder as <folder> and the
    size of the drawing's native text, `size`, as <size> where the code sets it."""
    return "".join(f"""
try:
    print({call})
except ValueError as error:
    print(str(error).replace(folder, '<folder>').replace(globals().get('size', '<size>'), '<size>'))
""" for call in calls)


def labelled_outputs(count):
    """What the formula and the SVG of `count` atoms labelled with 256 carbons give: each labelled atom weighs
    1932 (a molecule of 256 atoms), the label, laid out once, 1932 more, and each atom is 257 picture items."""
    weight = 1932 * (count + 1)
    weighed = f"past the budget of one call: {weight} weighted atoms, at most 500000"
    formula = f"C{256 * count}H{514 * count}" if weight <= 500000 else weighed
    svg = (f"past the budget of one call: {257 * count} items, at most 150000" if 257 * count > 150000 else
           "<?xml" if weight <= 500000 else weighed)
    return formula + "\n" + svg


RECORD_AND_LABEL_CASES = [
    ("native_arrays_nested_in_an_atom",
     lambda s: ({"nested.vorl": in_one_atom("[1]", 5000000 * s)}, refusal("_vorlane.read(folder + '/nested.vorl')"),
                "cannot read {folder}/nested.vorl: " + records(10000000 * s + 8))),
    ("native_objects_nested_in_an_atom",
     lambda s: ({"objects.vorl": in_one_atom('{"a": 1}', 5000000 * s)},
                refusal("_vorlane.read(folder + '/objects.vorl')"),
                "cannot read {folder}/objects.vorl: " + records(10000000 * s + 8))),
    # 16 million arrays, 64 MB deflated to 62 KB, at 1; the records are counted while the text inflates.
    ("png_text_of_arrays_nested_in_an_atom",
     lambda s: ({"nested.png": png_of_repeats(b'{"format": "vorlane", "version": 1, "atoms": [{"p": [[1]', b",[1]",
                                              16000000 * s, b"]}]}")},
                refusal("_vorlane.read(folder + '/nested.png')"),
                "cannot read {folder}/nested.png: past the budget of one call: more than 4000000 records")),
    ("native_fill_of_4000000_indices",
     lambda s: ({"fill.vorl": filled(4000000 * s)}, refusal("_vorlane.read(folder + '/fill.vorl')"),
                "cannot read {folder}/fill.vorl: " + records(4000000 * s + 19))),
    # Three atoms in a style named with 70 million letters read (a picture of a few items), but no PNG or PDF
    # could reopen their native text: both are refused.
    ("pictures_of_a_style_name_of_70000000_characters",
     lambda s: ({"styled.vorl": styled(70000000)},
                "d = _vorlane.read(folder + '/styled.vorl')\nsize = str(len(d.to_json()))\n" +
                each_call("len(d.to_png())", "d.export(folder + '/styled.pdf')"),
                "past the budget of one call: <size> inflated bytes, at most 67108864\ncannot export "
                "<folder>/styled.pdf: past the budget of one call: <size> inflated bytes, at most 67108864")),
] + [
    (f"formula_and_svg_of_{count}_fragment_labels",
     lambda s, count=count: ({"labels.vorl": fragment_labels(count * s)},
                             "d = _vorlane.read(folder + '/labels.vorl')\n" + each_call("d.formula", "d.to_svg()[:5]"),
                             labelled_outputs(count * s)))
    for count in (190, 583, 3600)
]
