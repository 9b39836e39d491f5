"""The native .vorl text from Python: Document.to_json and from_json."""
import json

import pytest

import _vorlane

# A drawing holding every kind of record and setting, as a chemist's script might write it by hand.
EVERY_KIND = {
    "format": "vorlane",
    "version": 1,
    "atoms": [
        {"x": 0, "y": 0, "z": 6},
        {"x": 14.4, "y": 0.25, "z": 8, "charge": -1, "color": "#ff0000", "map": 2},
        {"x": 21.6, "y": 12.47, "z": 0, "label": "OMe\u2192\u03b1", "lonePairs": 2, "radicals": 1, "partial": 1},
        {"x": -7.2, "y": 12.47, "z": 7},
    ],
    "bonds": [
        {"a": 0, "b": 1, "order": 2, "position": "right", "color": "#0000ff"},
        {"a": 1, "b": 2, "order": 1, "stereo": "wedge"},
        {"a": 0, "b": 3, "order": 3},
    ],
    "arrows": [
        {"x1": 40, "y1": 0, "x2": 80, "y2": 0, "kind": "equilibrium", "bend": -3.5, "dashed": True},
        {"x1": -5, "y1": -5, "x2": 30, "y2": 20, "kind": "roundedbox", "color": "#00aa00"},
    ],
    "texts": [{"x": 0, "y": 40, "text": "step 1\nheat", "scale": 0.8, "color": "#333333"}],
    "fills": [{"atoms": [0, 1, 2], "color": "#ffee00"}],
    "brackets": [{"atoms": [1, 2], "round": True, "label": "n"}, {"atoms": [3]}],
    "style": "RSC",
    "carbonLabels": "terminal",
    "hideImplicitH": True,
    "showStereo": True,
    "showAtomNumbers": True,
    "aromaticCircles": True,
    "page": {"name": "A4", "x": -100, "y": -50.5},
    "aromaticCircleOverrides": [[2, 0, 1]],
}


def test_every_kind_of_record_round_trips_to_the_same_text():
    d = _vorlane.from_json(json.dumps(EVERY_KIND))
    text = d.to_json()
    assert _vorlane.from_json(text).to_json() == text
    back = json.loads(text)
    assert back["aromaticCircleOverrides"] == [[0, 1, 2]]
    assert back["atoms"][2]["label"] == "OMe\u2192\u03b1"
    assert {k: v for k, v in back.items() if k != "aromaticCircleOverrides"} == {
        k: v for k, v in EVERY_KIND.items() if k != "aromaticCircleOverrides"
    }
    assert [(b.a, b.b, b.order) for b in d.bonds] == [(0, 1, 2), (1, 2, 1), (0, 3, 3)]
    assert [a.charge for a in d.atoms] == [0, -1, 0, 0]


def test_empty_document_text_is_the_indented_envelope():
    assert _vorlane.Document().to_json() == (
        '{\n    "atoms": [\n    ],\n    "bonds": [\n    ],\n    "format": "vorlane",\n    "version": 1\n}\n'
    )


def test_from_json_takes_its_argument_by_name():
    d = _vorlane.from_json(json='{"format": "vorlane", "version": 1, "atoms": [{}]}')
    assert len(d.atoms) == 1
    assert d.atoms[0].x == 0.0


@pytest.mark.parametrize(
    "text, cause",
    [
        ("", "not JSON: illegal value at offset 0"),
        ("{}", '"format" is not "vorlane"'),
        ("not json", "not JSON: illegal value at offset 1"),
        ('[{"format": "vorlane", "version": 1}]', "not a JSON object"),
        ('{"format": "vorlane"}', '"version" is not 1'),
        ('{"format": "vorlane", "version": "1"}', '"version" is not 1'),
        ('{"format": "vorlane", "version": 1, "atoms": [{}], "bonds": [{"a": 0, "b": 0}]}',
         "bond 0 joins atom 0 to itself"),
        ('{"format": "vorlane", "version": 1, "atoms": [{}, {"label": "%s"}]}' % ("\u00e9" * 257),
         "atom 1 has a label of 257 characters, more than the 256 a label holds"),
    ],
)
def test_from_json_rejects_what_is_not_a_native_document(text, cause):
    with pytest.raises(ValueError) as raised:
        _vorlane.from_json(text)
    assert str(raised.value) == "not a .vorl document: " + cause


def in_one_atom(member):
    """A native document whose one atom holds the member "p"."""
    return '{"format": "vorlane", "version": 1, "atoms": [{"x": 0, "p": %s}]}' % member


# Every value at any depth is a record, whatever its type and whether the reader knows it: 4,000,006 of them, six
# of the envelope, the atom and its members.
@pytest.mark.parametrize("text", [
    '{"format": "vorlane", "version": 1, "texts": [{"text": "{"}], "atoms": [%s]}' % ",".join("0" * 4000000),
    in_one_atom("[%s]" % ",".join(["[1]"] * 2000000)),
    in_one_atom("[%s]" % ",".join(['{"a": 1}'] * 2000000)),
    in_one_atom("{%s}" % ",".join('"a%d": [1]' % i for i in range(2000000))),
    in_one_atom("[" * 4000000 + "1" + "]" * 4000000),
], ids=["zeros", "arrays_of_arrays", "objects_in_an_unknown_member", "unknown_members", "deep_arrays"])
def test_the_record_budget_counts_every_value_at_any_depth(text):
    with pytest.raises(ValueError) as raised:
        _vorlane.from_json(text)
    assert str(raised.value) == "not a .vorl document: past the budget of one call: 4000006 records, at most 4000000"


def test_nothing_inside_a_string_is_a_record():
    braces = '{"format": "vorlane", "version": 1, "texts": [{"text": "%s"}]}' % ("{[,:" * 1000001)
    assert json.loads(_vorlane.from_json(braces).to_json())["texts"][0]["text"] == "{[,:" * 1000001

