import datetime
import os
from decimal import Decimal
from typing import Any, Iterable, Iterator, Literal, Mapping, NamedTuple, Optional, Union

_Source = Union[str, os.PathLike[str], bytes, bytearray, memoryview]
_Amount = Union[Decimal, int, str]
_Date = Union[datetime.date, datetime.datetime, str, None]
_PaymentInput = Union["Payment", Mapping[str, Any]]

class Error(Exception):
    """A failure the library reported; str(error) is the library's message."""

class Payment:
    """A payment or sub-payment; the properties are the library's, by their names."""

    def __init__(self, properties: Mapping[str, Any] = ..., /, **kwargs: Any) -> None: ...
    # Parties and addresses
    Name: str
    Address: str
    Address2: str
    PostalCode: str
    City: str
    Country: str
    countrycode: str
    CustomerNo: str
    ReskontroNo: str
    OrgNumber: str
    # Accounts and banks
    Giro: str
    GiroPaidFrom: str
    GiroPaidFromBIC: str
    GiroPaidFromCurrency: str
    IBAN: str
    SWIFTcode: str
    SWIFTcoderembbank: str
    Bankname: str
    Bankaddress: str
    Bankaddress2: str
    Bankaddress3: str
    BankLandkode: str
    Bankkode: str
    # Amounts (set from Decimal, int or a decimal text), currency and charges
    @property
    def Amount(self) -> Decimal: ...
    @Amount.setter
    def Amount(self, value: _Amount) -> None: ...
    @property
    def AmountDetails(self) -> Decimal: ...
    @AmountDetails.setter
    def AmountDetails(self, value: _Amount) -> None: ...
    @property
    def OrgAmount(self) -> Decimal: ...
    @OrgAmount.setter
    def OrgAmount(self, value: _Amount) -> None: ...
    @property
    def CurrencyAmount(self) -> Decimal: ...
    @CurrencyAmount.setter
    def CurrencyAmount(self, value: _Amount) -> None: ...
    CurrencyCode: str
    CurrencyCodePay: str
    currencyRate: float
    Provision: float
    ProvisionCode: int
    @property
    def RateFactor(self) -> float: ...
    # References and texts
    KID: str
    KIDabroad: str
    InvoiceNumber: str
    InvoiceDate: str
    DueDate: str
    Reference: str
    ClientReference: str
    message: str
    TextTilGiro: str
    TextGiroAbroad: str
    DeleteMessage: str
    Artcode: str
    BankRef: str
    # Dates (a text date value is its text; unset is None), kind and flags
    @property
    def paymentdate(self) -> Union[datetime.date, datetime.datetime, str, None]: ...
    @paymentdate.setter
    def paymentdate(self, value: _Date) -> None: ...
    paymenttype: int
    Wageperiod: str
    Remitsubtype: str
    IsPaymentIn: bool
    IsMerged: bool
    IsKidMismatch: bool
    # BBS and ISO 20022 identifiers and status
    BBSlopenr: str
    BBSOppdragsnr: str
    BBStransnr: str
    ISOstatus: str
    ISOstatusdescription: str
    ISOErrorCode: str
    ISOErrorReason: str
    OrgMsgId: str
    OrgBatchID: str
    OrgItemID: str
    # Sub-payments: the list refers to the payment's own; assigning replaces them and makes
    # AmountDetails their sum.
    @property
    def SubPayments(self) -> list[Payment]: ...
    @SubPayments.setter
    def SubPayments(self, value: Iterable[_PaymentInput]) -> None: ...
    def add_sub_payment(self, amount: _Amount, **properties: Any) -> Payment: ...
    def to_dict(self) -> dict[str, Any]:
        """The properties that differ from a new payment's, SubPayments as a list of dicts."""

class PaymentIterator(Iterator[Payment]):
    def __iter__(self) -> PaymentIterator: ...
    def __next__(self) -> Payment: ...
    def close(self) -> None: ...
    def __enter__(self) -> PaymentIterator: ...
    def __exit__(self, *args: object) -> None: ...
    @property
    def findings(self) -> list[dict[str, Any]]: ...

class File:
    """A received file. kind and header come from the detection; totals and findings from a
    reading to the end (which keeps no payment)."""

    @property
    def kind(self) -> dict[str, bool]: ...
    @property
    def header(self) -> dict[str, str]: ...
    @property
    def totals(self) -> dict[str, Any]: ...
    @property
    def findings(self) -> list[dict[str, Any]]: ...
    def payments(self) -> PaymentIterator: ...
    def __iter__(self) -> PaymentIterator: ...

class WriteResult(NamedTuple):
    file: str
    HeadSequencenr: int
    TelepayTransSequence: int

def read(source: _Source) -> File: ...
def write(
    format: Union[Literal["bbs", "telepay", "iso20022"], int],
    type: Union[Literal["wages", "foreign", "domestic", "cancel-message", "cancel-payments"], int],
    payments: Iterable[_PaymentInput],
    settings: Optional[Mapping[str, Any]] = None,
    dest: Union[str, os.PathLike[str]] = ".",
) -> WriteResult: ...
def sum(source: _Source, giro: str = "", in_currency: bool = False) -> Decimal: ...
def split(source: _Source, dest: str = "") -> list[str]: ...
def hash(source: _Source) -> str: ...
def asic(
    source: _Source,
    *,
    name: str,
    ssn: str,
    auth_ref: str,
    auth_time: str = "",
    out: Union[str, os.PathLike[str], None] = None,
) -> bytes: ...
def validate(source: _Source, schema: Union[str, os.PathLike[str], None] = None) -> None: ...
def codes(table: Literal["status", "cancellation", "reason"], code: str) -> str: ...
def set_now(now: Union[datetime.date, datetime.datetime, None]) -> None: ...
