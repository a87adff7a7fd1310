"""Totals, splitting, digests, the approval package, validation and code texts: the module
answers as the command does."""

import decimal
import json
import zipfile

import pytest

import sorvalen
from conftest import SOURCE_DIR, run_cli, sample

PAIN001 = "pain001/sepaking-pain.001.001.03.xml"
SCHEMAS = SOURCE_DIR.parent / "shared" / "schemas"


@pytest.mark.parametrize("case,options", [
    ("ocr/netsgiro-ocr_giro_transactions.txt", {}),
    ("ocr/netsgiro-ocr_giro_transactions.txt", {"giro": "99991042764"}),
    ("ocr/netsgiro-ocr_giro_transactions.txt", {"giro": "12345678903"}),
    ("camt054/genkgo-camt054.v2.xml", {"in_currency": True}),
    ("camt054/tryton-camt.054.001.02.xml", {}),
])
def test_sum(case, options):
    path = sample(case)
    args = ["sum", path]
    if "giro" in options:
        args += ["--giro", options["giro"]]
    if options.get("in_currency"):
        args.append("--in-currency")
    total = sorvalen.sum(path, **options)
    assert isinstance(total, decimal.Decimal)
    assert total == decimal.Decimal(run_cli(*args).stdout.strip())


def test_sum_of_no_known_kind_raises():
    with pytest.raises(sorvalen.Error, match="^no known kind of file$"):
        sorvalen.sum(b"\x00\x01")


def test_split(tmp_path):
    source = tmp_path / "ocr.txt"
    source.write_bytes(sample("ocr/netsgiro-ocr_giro_transactions.txt").read_bytes())
    by_module = sorvalen.split(source, str(tmp_path / "parts") + "/")
    assert by_module
    contents = [open(p, "rb").read() for p in by_module]
    by_cli = json.loads(run_cli("split", source).stdout)
    assert [open(p, "rb").read() for p in by_cli] == contents


def test_hash_and_asic(tmp_path):
    path = sample(PAIN001)
    assert sorvalen.hash(path) == run_cli("hash", path).stdout.strip()
    assert sorvalen.hash(path.read_bytes()) == sorvalen.hash(path)

    out = tmp_path / "module.asice"
    archive = sorvalen.asic(path, name="pain.xml", ssn="01017012345", auth_ref="REF-1",
                            auth_time="2024-03-15T09:00:00", out=out)
    assert out.read_bytes() == archive
    run_cli("asic", "--name", "pain.xml", "--ssn", "01017012345", "--auth-ref", "REF-1",
            "--auth-time", "2024-03-15T09:00:00", "--out", tmp_path / "cli.asice", path)
    with zipfile.ZipFile(out) as ours, zipfile.ZipFile(tmp_path / "cli.asice") as theirs:
        assert ours.namelist() == theirs.namelist()
        for name in ours.namelist():
            assert ours.read(name) == theirs.read(name), name


def test_asic_of_no_xml_raises_the_librarys_message(tmp_path):
    bad = tmp_path / "bad.xml"
    bad.write_bytes(b"<Document><unclosed></Document>")
    done = run_cli("asic", "--name", "x.xml", "--ssn", "1", "--auth-ref", "r", "--out",
                   tmp_path / "x.asice", bad, check=False)
    if done.returncode == 0:
        pytest.skip("the package of a malformed document is written")
    with pytest.raises(sorvalen.Error) as raised:
        sorvalen.asic(bad, name="x.xml", ssn="1", auth_ref="r")
    assert "sorvalen: " + str(raised.value) == done.stderr.strip()


def test_validate(tmp_path):
    xsd = SCHEMAS / "pain.001.001.03.xsd"
    if not xsd.exists():
        pytest.skip("the pain.001 schema is absent")
    path = sample(PAIN001)
    assert sorvalen.validate(path, xsd) is None
    broken = tmp_path / "broken.xml"
    broken.write_bytes(path.read_bytes().replace(b"<NbOfTxs>", b"<NbOfTx>", 1)
                       .replace(b"</NbOfTxs>", b"</NbOfTx>", 1))
    done = run_cli("validate", "--schema", xsd, broken, check=False)
    assert done.returncode == 1
    with pytest.raises(sorvalen.Error) as raised:
        sorvalen.validate(broken, xsd)
    assert "sorvalen: " + " ".join(str(raised.value).split()) == " ".join(done.stderr.split())


@pytest.mark.parametrize("table,code", [
    ("status", "ACCP"), ("status", "RJCT"), ("cancellation", "CNCL"), ("reason", "AC01"),
    ("reason", "ZZZZ"),
])
def test_codes(table, code):
    expected = run_cli("codes", table, code, text=False).stdout.decode("utf-8")
    assert sorvalen.codes(table, code) == expected[:-1]


def test_unknown_code_table():
    with pytest.raises(ValueError, match="table: expected status"):
        sorvalen.codes("state", "ACCP")
