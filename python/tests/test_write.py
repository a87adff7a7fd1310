"""Writing payment files: the module writes what `sorvalen write` writes from the same input."""

import datetime
import decimal
import os

import pytest

import sorvalen
from conftest import EXAMPLES, SOURCE_DIR, json_form, load_json, python_form, run_cli

SCHEMAS = SOURCE_DIR.parent / "shared" / "schemas"

# Each format and type, from the write inputs in examples/.
EXAMPLE_CASES = [
    ("domestic.json", "bbs", "domestic"),
    ("wages.json", "bbs", "wages"),
    ("telepay-domestic.json", "telepay", "domestic"),
    ("telepay-foreign.json", "telepay", "foreign"),
    ("telepay-wages.json", "telepay", "wages"),
    ("iso-domestic.json", "iso20022", "domestic"),
    ("iso-foreign.json", "iso20022", "foreign"),
    ("iso-wages.json", "iso20022", "wages"),
    ("cancel.json", "iso20022", "cancel-payments"),
]


@pytest.fixture
def schema_dir(monkeypatch):
    if not (SCHEMAS / "pain.001.001.03.xsd").exists():
        pytest.skip("the pain.001 schema is absent")
    monkeypatch.setenv("SORVALEN_SCHEMA_DIR", str(SCHEMAS))


@pytest.mark.parametrize("example,fmt,kind", EXAMPLE_CASES)
def test_write_gives_the_commands_file(tmp_path, schema_dir, example, fmt, kind):
    by_cli, by_module = tmp_path / "cli", tmp_path / "module"
    by_cli.mkdir()
    by_module.mkdir()
    done = run_cli("write", "--format", fmt, "--type", kind, "--out", by_cli, EXAMPLES / example)
    expected = load_json_text(done.stdout)

    given = python_form(load_json(EXAMPLES / example))
    result = sorvalen.write(fmt, kind, given["payments"], given.get("settings"), by_module)
    assert isinstance(result, sorvalen.WriteResult)
    assert (result.HeadSequencenr, result.TelepayTransSequence) == (
        expected["HeadSequencenr"], expected["TelepayTransSequence"])
    name = os.path.basename(result.file)
    assert name == os.path.basename(expected["file"])
    assert (by_module / name).read_bytes() == (by_cli / name).read_bytes()

    # Payment objects write the same file as dicts.
    again = tmp_path / "objects"
    again.mkdir()
    objects = [sorvalen.Payment(p) for p in given["payments"]]
    sorvalen.write(fmt, kind, objects, given.get("settings"), again)
    assert (again / name).read_bytes() == (by_cli / name).read_bytes()


@pytest.mark.parametrize("example,fmt,kind", EXAMPLE_CASES)
def test_written_file_reads_back_as_the_command_reads_it(tmp_path, schema_dir, example, fmt, kind):
    given = python_form(load_json(EXAMPLES / example))
    result = sorvalen.write(fmt, kind, given["payments"], given.get("settings"), tmp_path)
    f = sorvalen.read(result.file)
    assert f.kind["IsOutgoing"] is True
    expected = load_json_text(run_cli("read", result.file).stdout)
    read = {"kind": f.kind, "header": f.header}
    read.update(f.totals)
    read["payments"] = [p.to_dict() for p in f]
    assert json_form(read) == expected
    assert len(read["payments"]) > 0


def load_json_text(text):
    import json
    return json.loads(text)


def test_counters_carry_to_the_next_write(tmp_path):
    given = python_form(load_json(EXAMPLES / "telepay-domestic.json"))
    settings = dict(given["settings"])
    first = sorvalen.write("telepay", "domestic", given["payments"], settings, tmp_path)
    settings["TelepayTransSequence"] = first.TelepayTransSequence
    settings["HeadSequencenr"] = first.HeadSequencenr
    second = sorvalen.write("telepay", "domestic", given["payments"], settings, tmp_path)
    assert second.TelepayTransSequence > first.TelepayTransSequence


def test_library_failure_raises_its_message(tmp_path):
    # A Telepay payment without a payment date: the command and the module give the same text.
    payment = {"Name": "Kari Nordmann", "Giro": "98765432109", "GiroPaidFrom": "12345678903",
               "Amount": "100"}
    source = tmp_path / "in.json"
    source.write_text('{"settings": {"OrgNumber": "999888777"}, "payments": [%s]}'
                      % str(payment).replace("'", '"'))
    done = run_cli("write", "--format", "telepay", "--type", "domestic", "--out", tmp_path, source,
                   check=False)
    assert done.returncode == 1
    with pytest.raises(sorvalen.Error) as raised:
        sorvalen.write("telepay", "domestic", [payment], {"OrgNumber": "999888777"}, tmp_path)
    assert "sorvalen: " + str(raised.value) == done.stderr.strip()


@pytest.mark.parametrize("payments,settings,error,text", [
    ([{"Nme": "x"}], None, TypeError, "unknown property: payments[0].Nme"),
    ([{"SubPayments": [{"KIDD": "1"}]}], None, TypeError,
     "unknown property: payments[0].SubPayments[0].KIDD"),
    ([{"Amount": 1.5}], None, TypeError, "payments[0].Amount: expected a decimal.Decimal"),
    ([{"Amount": "1,5x"}], None, ValueError, "payments[0].Amount: expected a decimal.Decimal"),
    ([{"Amount": decimal.Decimal("NaN")}], None, ValueError, "payments[0].Amount: expected"),
    ([{"paymenttype": 70000}], None, ValueError, "payments[0].paymenttype: value out of range"),
    ([{"IsPaymentIn": 1}], None, TypeError, "payments[0].IsPaymentIn: expected true or false"),
    ([{"paymentdate": 20240315}], None, TypeError, "payments[0].paymentdate: expected"),
    (["x"], None, TypeError, "payments[0]: expected a dict or a sorvalen.Payment"),
    ([], {"Companynam": "x"}, TypeError, "unknown property: settings.Companynam"),
    ([], {"TelepayTransSequence": "1"}, TypeError, "settings.TelepayTransSequence: expected"),
    ([], {"CompanyAddress": {"gate": "x"}}, TypeError,
     "unknown property: settings.CompanyAddress.gate"),
])
def test_bad_input_names_the_property(tmp_path, payments, settings, error, text):
    with pytest.raises(error) as raised:
        sorvalen.write("bbs", "domestic", payments, settings, tmp_path)
    assert text in str(raised.value)
    assert list(tmp_path.iterdir()) == []


def test_unknown_format_and_type():
    with pytest.raises(ValueError, match="format: expected bbs"):
        sorvalen.write("csv", "domestic", [], None, ".")
    with pytest.raises(ValueError, match="type: expected wages"):
        sorvalen.write("bbs", "salary", [], None, ".")


def test_payment_round_trip():
    sub = {"Amount": decimal.Decimal("0.0001"), "KID": "1234567890128"}
    properties = {
        "Name": "Kari Nordmann", "Giro": "98765432109",
        "Amount": decimal.Decimal("-92233720368.5477"), "currencyRate": 9.5,
        "paymentdate": datetime.datetime(2024, 2, 29, 13, 45, 7), "paymenttype": 3,
        "IsPaymentIn": True, "Provision": 1.25,
        "SubPayments": [sub, {"Amount": 12, "InvoiceNumber": "F-1"}],
    }
    p = sorvalen.Payment(properties)
    assert p.AmountDetails == decimal.Decimal("12.0001")
    assert p.SubPayments[0].KID == "1234567890128"
    d = p.to_dict()
    assert d["Amount"] == properties["Amount"] and d["paymentdate"] == properties["paymentdate"]
    assert sorvalen.Payment(**d) == p
    # Amounts: int and text are read exactly; more than 4 decimals round halves to even.
    p.Amount = "0.00005"
    assert p.Amount == 0
    p.Amount = 7
    assert p.Amount == 7
    # Sub-payments are the payment's own: a change through the list stays.
    p.SubPayments[1].KID = "555"
    assert p.to_dict()["SubPayments"][1]["KID"] == "555"
    added = p.add_sub_payment(decimal.Decimal("3"), KID="9")
    assert added.KID == "9" and p.AmountDetails == decimal.Decimal("15.0001")
    # A date without a time of day is a date; a text is kept as the library's text value.
    p.paymentdate = datetime.date(2024, 3, 1)
    assert type(p.paymentdate) is datetime.date
    p.paymentdate = "1.3.2024"
    assert p.paymentdate == "1.3.2024"
    p.paymentdate = None
    assert p.paymentdate is None
    # Payments read from a file keep every property through to_dict.
