"""Norwegian bank payment files: BBS, Telepay and ISO 20022, read and written.

A thin layer over the sorvalen C++ library: every operation is the library's own. Amounts are
``decimal.Decimal``, dates ``datetime.date`` (or ``datetime.datetime`` when they carry a time of
day); a failure the library reports raises :class:`Error` with the library's message.

    import sorvalen
    f = sorvalen.read("ocr.txt")
    print(f.kind["IsOcr"], f.totals["ListOfPaymentGiros"])
    for p in f:                    # one payment at a time, the file is never held as payments
        print(p.KID, p.Amount, p.paymentdate)
"""

from __future__ import annotations

import os
from typing import Any, Iterable, Mapping, NamedTuple, Optional, Union

from ._sorvalen import (
    Error,
    File,
    Payment,
    PaymentIterator,
    codes,
    hash,
    read,
    set_now,
    split,
    sum,
    validate,
)
from . import _sorvalen

__all__ = [
    "Error",
    "File",
    "Payment",
    "PaymentIterator",
    "WriteResult",
    "asic",
    "codes",
    "hash",
    "read",
    "set_now",
    "split",
    "sum",
    "validate",
    "write",
]


class WriteResult(NamedTuple):
    """The file written and the sequence counters to keep for the next write."""

    file: str
    HeadSequencenr: int
    TelepayTransSequence: int


def write(
    format: Union[str, int],
    type: Union[str, int],
    payments: Iterable[Union[Payment, Mapping[str, Any]]],
    settings: Optional[Mapping[str, Any]] = None,
    dest: Union[str, "os.PathLike[str]"] = ".",
) -> WriteResult:
    """Writes a payment file into the folder ``dest``.

    ``format`` is ``"bbs"``, ``"telepay"`` or ``"iso20022"``; ``type`` is ``"wages"``,
    ``"foreign"``, ``"domestic"``, ``"cancel-message"`` or ``"cancel-payments"`` (or their
    numbers). ``payments`` holds :class:`Payment` objects or dicts with the same property names;
    ``settings`` the writing settings by their property names (``Companyname``, ``OrgNumber``,
    ``TelepayTransSequence``, ...), as the command's JSON input has them.
    """
    file, head, trans = _sorvalen._write(format, type, payments, settings, os.fspath(dest))
    return WriteResult(file, head, trans)


def asic(
    source: Union[str, "os.PathLike[str]", bytes],
    *,
    name: str,
    ssn: str,
    auth_ref: str,
    auth_time: str = "",
    out: Union[str, "os.PathLike[str]", None] = None,
) -> bytes:
    """The ASiC-E approval package of a pain.001 file (a path or its bytes), as bytes.

    ``name`` is the payment file's name inside the package. With ``out`` the package is also
    written to that file.
    """
    archive = _sorvalen._asic(source, name, ssn, auth_ref, auth_time)
    if out is not None:
        with open(out, "wb") as f:
            f.write(archive)
    return archive
