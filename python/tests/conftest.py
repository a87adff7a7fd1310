"""Shared pieces: where the command, the sources and the real samples are, and the JSON form of
the module's values (so that the module can be compared with `sorvalen read` and `write`)."""

import datetime
import decimal
import json
import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("SORVALEN_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
SAMPLES = SOURCE_DIR.parent / "shared" / "samples"
DATA = SOURCE_DIR / "tests" / "data"
EXAMPLES = SOURCE_DIR / "examples"
NOW = datetime.datetime(2024, 3, 15, 9, 0, 0)


def cli_path():
    path = os.environ.get("SORVALEN_CLI")
    if not path:
        pytest.skip("SORVALEN_CLI names no command")
    return path


def run_cli(*args, check=True, text=True):
    """Runs the command with the fixed clock; returns the completed process."""
    done = subprocess.run([cli_path(), "--now", NOW.isoformat(), *map(str, args)],
                          capture_output=True, text=text)
    if check and done.returncode != 0:
        raise AssertionError(f"sorvalen {args} failed: {done.stderr}")
    return done


def generate(folder, n, kind):
    """Benchmark inputs of n transactions from tools/gen_inputs."""
    gen = os.environ.get("SORVALEN_GEN_INPUTS")
    if not gen:
        pytest.skip("SORVALEN_GEN_INPUTS names no generator")
    subprocess.run([gen, str(n), str(folder), kind], check=True, capture_output=True)


def sample(relative):
    path = SAMPLES / relative
    if not path.exists():
        pytest.skip(f"{path} is absent")
    return path


def json_form(value):
    """A module value as the command's JSON has it: amounts as plain decimal text, dates as
    YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, tuples as lists."""
    if isinstance(value, decimal.Decimal):
        text = format(value, "f")
        if "." in text:
            text = text.rstrip("0").rstrip(".")
        return "0" if text in ("", "-0") else text
    if isinstance(value, datetime.datetime):
        return value.isoformat()
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, dict):
        return {k: json_form(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [json_form(v) for v in value]
    return value


def python_form(value, key=None):
    """The command's JSON as a Python user writes it: amounts Decimal, dates datetime."""
    if isinstance(value, dict):
        return {k: python_form(v, k) for k, v in value.items()}
    if isinstance(value, list):
        return [python_form(v) for v in value]
    if key in ("Amount", "AmountDetails", "OrgAmount", "CurrencyAmount"):
        return decimal.Decimal(str(value))
    if key == "paymentdate" and isinstance(value, str) and value:
        return (datetime.datetime.fromisoformat(value) if "T" in value
                else datetime.date.fromisoformat(value))
    return value


@pytest.fixture(autouse=True)
def fixed_clock():
    import sorvalen
    sorvalen.set_now(NOW)
    yield
    sorvalen.set_now(None)


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)
