"""Reading received files: the module gives what `sorvalen read` prints, as Python values."""

import datetime
import decimal
import json

import pytest

import sorvalen
from conftest import DATA, generate, json_form, run_cli, sample

# Every kind of file read among the real samples, and the Telepay return fixture.
READABLE = [
    "ocr/netsgiro-ocr_giro_transactions.txt",
    "ocr/javanetsgiro-ocr3.txt",
    "avtalegiro/netsgiro-avtalegiro_payment_request.txt",
    "camt054/genkgo-camt054.v2.xml",
    "camt054/tryton-camt.054.001.02.xml",
    "newer/camt054/genkgo-camt054.v4.xml",
    "newer/camt054/genkgo-camt054.v8.xml",
    "newer/camt054/rousseau-business_sample_camt.054.001.04.xml",
    "newer/camt054/moov-200519_camt054-ESR-ASR_P_CH2909000000250094239_1110092704_0_2019042500372179.xml",
    "pain002/iso20022js-nordea-pain_002_v3_group_reject.xml",
    "pain002/iso20022js-nordea-pain_002_v3_payment_reject.xml",
    "pain002/iso20022js-nordea-pain_002_v3_txn_reject.xml",
    "pain002/corporatejs-pain002-4-accepted-and-rejected-payments.xml",
    "newer/pain002/hupesepa-pain.002.001.10_PSR_SCT-Sammler_positiv_und-rejects.xml",
    "newer/camt029/hupesepa-integration-camt029_fixtures-accepted.xml",
    "newer/camt029/wire20022-Paymentreturn_Scenario1_Step3_camt.029.xml",
    # Credit transfers such as this system sends, read back.
    "pain001/sepaking-pain.001.001.03.xml",
    "newer/pain001/dvbern-pain001TestReference.xml",
    "newer/pain001/sepaxml-test_00100109-SAMPLE_RESULT.xml",
    "telepay-return",
]


def path_of(case):
    return DATA / "telepay" / "return_mixed.txt" if case == "telepay-return" else sample(case)


def module_json(f):
    """The module's reading in the command's JSON layout."""
    out = {"kind": f.kind, "header": f.header}
    out.update(f.totals)
    out["payments"] = [p.to_dict() for p in f]
    return json_form(out)


@pytest.mark.parametrize("case", READABLE)
def test_read_gives_what_the_command_prints(case):
    path = path_of(case)
    done = run_cli("read", path, check=False)
    if done.returncode != 0:
        # A file the command refuses raises the command's message.
        with pytest.raises(sorvalen.Error) as raised:
            sorvalen.read(path)
        assert "sorvalen: " + str(raised.value) == done.stderr.strip()
        return
    expected = json.loads(done.stdout)
    if expected["payments"] is None:
        expected["payments"] = []
    assert module_json(sorvalen.read(path)) == expected
    # The same bytes in memory read the same.
    assert module_json(sorvalen.read(path.read_bytes())) == expected


def test_payments_are_python_values():
    f = sorvalen.read(sample("ocr/netsgiro-ocr_giro_transactions.txt"))
    assert f.kind["IsOcr"] and f.kind["IsBBS"]
    assert f.header["BBSshipmentid"] == "0170031"
    payments = list(f)
    assert len(payments) == 20
    first = payments[0]
    assert isinstance(first, sorvalen.Payment)
    assert first.Amount == decimal.Decimal("1020") and isinstance(first.Amount, decimal.Decimal)
    assert first.paymentdate == datetime.date(1992, 1, 20)
    assert type(first.paymentdate) is datetime.date
    assert (first.KID, first.Giro, first.IsPaymentIn) == ("0000531", "99991042764", True)
    assert first.Name == "" and first.SubPayments == []
    assert f.totals["ListOfPaymentGiros"] == ["99991042764"]


def test_sub_payments_are_payments_of_their_own():
    f = sorvalen.read(sample("camt054/genkgo-camt054.v2.xml"))
    parents = [p for p in f if p.SubPayments]
    assert parents
    for parent in parents:
        for sub in parent.SubPayments:
            assert isinstance(sub, sorvalen.Payment)
            assert isinstance(sub.Amount, decimal.Decimal)


def test_iterations_are_independent_and_stop_cleanly():
    f = sorvalen.read(sample("ocr/netsgiro-ocr_giro_transactions.txt"))
    everything = [p.to_dict() for p in f]
    # Two readings at once, one left half-way, one closed early: neither disturbs the other.
    a, b = iter(f), f.payments()
    firsts = [next(a).to_dict() for _ in range(3)]
    assert [p.to_dict() for p in b] == everything
    assert firsts == everything[:3]
    assert [p.to_dict() for p in a] == everything[3:]
    with f.payments() as c:
        next(c)
    assert list(c) == []
    # An iterator dropped in the middle of a reading (the rest is never read).
    d = iter(f)
    next(d)
    del d
    assert [p.to_dict() for p in f] == everything


@pytest.mark.parametrize("kind", ["ocr.txt", "telepay-return.txt", "camt054-credit.xml"])
def test_generated_files_of_many_batches_read_as_the_command(tmp_path, kind):
    # 1 000 transactions: the reading is suspended and resumed across several batches.
    generate(tmp_path, 1000, kind.split(".")[0])
    path = tmp_path / kind
    f = sorvalen.read(path)
    assert module_json(f) == json.loads(run_cli("read", path).stdout)


def test_dropped_record_is_a_finding(tmp_path):
    src = sample("ocr/netsgiro-ocr_giro_transactions.txt").read_bytes()
    lines = src.split(b"\n")
    # The amount of the first transaction (record 30, positions 33-49) is no number.
    i = next(i for i, line in enumerate(lines) if line[6:8] == b"30")
    lines[i] = lines[i][:32] + b"ABCDEFGHIJKLMNOPQ" + lines[i][49:]
    broken = tmp_path / "broken.txt"
    broken.write_bytes(b"\n".join(lines))
    done = run_cli("read", broken)
    f = sorvalen.read(broken)
    assert len(list(f)) == len(json.loads(done.stdout)["payments"]) == 19
    # The same findings as the command's JSON (positions a tuple rather than a list).
    checked = json.loads(run_cli("check", broken, check=False).stdout)["findings"]
    assert [dict(x, **({"positions": list(x["positions"])} if "positions" in x else {}))
            for x in f.findings] == checked
    assert checked[0]["code"] == "record-dropped" and checked[0]["record"] == "30"
    assert done.stderr.startswith("sorvalen: warning: line ")
    assert sorvalen.read(sample("ocr/javanetsgiro-ocr3.txt")).findings == []


def test_unreadable_inputs_raise():
    with pytest.raises(sorvalen.Error, match="^no known kind of file$"):
        sorvalen.read(b"nothing a bank sends\r\n")
    with pytest.raises(FileNotFoundError):
        sorvalen.read("/nonexistent/ocr.txt")
    with pytest.raises(OSError, match="not a regular file"):
        sorvalen.read("/dev/null")
    with pytest.raises(TypeError, match="a path or bytes"):
        sorvalen.read(42)


def test_a_reading_stays_on_its_thread():
    import threading
    f = sorvalen.read(sample("ocr/netsgiro-ocr_giro_transactions.txt"))
    it = iter(f)
    next(it)
    raised = []

    def other():
        try:
            next(it)
        except ValueError as e:
            raised.append(str(e))

    t = threading.Thread(target=other)
    t.start()
    t.join()
    assert raised == ["a reading of payments continues only on the thread that started it"]
    assert len(list(it)) == 19
    # A reading started on another thread is that thread's.
    counted = []
    t = threading.Thread(target=lambda: counted.append(len(list(f))))
    t.start()
    t.join()
    assert counted == [20]
