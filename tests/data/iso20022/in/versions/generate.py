#!/usr/bin/env python3
"""Writes one document per version of each received ISO 20022 message into this folder.

Every document of a message carries the same data, each field where its version keeps it (party
wrappers from camt.054 version 07, charge records from version 03, typed remittance amounts from
version 12), so that every version reads to the same payments. The test checks each document
against its published schema before reading it.

Run from this folder: python3 generate.py
"""

NS = "urn:iso:std:iso:20022:tech:xsd:"


def party(version, name, wrapped_since):
    """A party's name, in the party wrapper from version wrapped_since on."""
    if version >= wrapped_since:
        return f"<Pty><Nm>{name}</Nm></Pty>"
    return f"<Nm>{name}</Nm>"


def charges(version, amount, currency, charge_type):
    """Charges of one record (version 03 on) or the one charges element (version 02)."""
    body = f'<Amt Ccy="{currency}">{amount}</Amt>'
    if charge_type:
        body += f"<Tp><Prtry><Id>{charge_type}</Id></Prtry></Tp>"
    return f"<Chrgs><Rcrd>{body}</Rcrd></Chrgs>" if version >= 3 else f"<Chrgs>{body}</Chrgs>"


def document_amount(version, kind, amount, currency="NOK"):
    """One amount of a referred document: an element of its own, or typed from version 12 on."""
    if version >= 12:
        code = {"CdtNoteAmt": "CREA", "DuePyblAmt": "DUAM", "RmtdAmt": "RAMA"}[kind]
        return (f"<RmtAmtAndTp><Tp><Cd>{code}</Cd></Tp>"
                f'<Amt Ccy="{currency}">{amount}</Amt></RmtAmtAndTp>')
    return f'<{kind} Ccy="{currency}">{amount}</{kind}>'


def strd(version, kind, amount, kid, currency="NOK"):
    return (f"<Strd><RfrdDocAmt>{document_amount(version, kind, amount, currency)}</RfrdDocAmt>"
            f"<CdtrRefInf><Ref>{kid}</Ref></CdtrRefInf></Strd>")


def own_amount(amount, indicator):
    return f'<Amt Ccy="NOK">{amount}</Amt><CdtDbtInd>{indicator}</CdtDbtInd>'


def entry_status(version):
    return "<Sts><Cd>BOOK</Cd></Sts>" if version >= 7 else "<Sts>BOOK</Sts>"


def camt054(version, credit):
    v = f"{version:02d}"
    indicator = "CRDT" if credit else "DBIT"
    counterparty, counter_account = ("Dbtr", "DbtrAcct") if credit else ("Cdtr", "CdtrAcct")
    # Transaction 1: NOK with charges, two unstructured lines, three structured documents.
    tx1 = (
        "<TxDtls>"
        "<Refs><PmtInfId>PMTINF-1</PmtInfId><EndToEndId>E2E-1</EndToEndId></Refs>"
        # From version 03 the booked amount is the transaction's own; the amount details are left
        # out here so that the reading has to take it from there.
        + (own_amount("1000.00", indicator) if version >= 3 else
           '<AmtDtls><TxAmt><Amt Ccy="NOK">1000.00</Amt></TxAmt></AmtDtls>')
        + charges(version, "15.00", "NOK", "1")
        + "<RltdPties>"
        + (f"<{counterparty}>{party(version, 'Ola Nordmann', 7)}</{counterparty}>"
           f"<{counter_account}><Id><Othr><Id>12345678903</Id></Othr></Id></{counter_account}>"
           if credit else
           f"<DbtrAcct><Id><Othr><Id>98765432109</Id></Othr></Id></DbtrAcct>"
           f"<{counterparty}>{party(version, 'Ola Nordmann', 7)}</{counterparty}>"
           f"<{counter_account}><Id><Othr><Id>12345678903</Id></Othr></Id></{counter_account}>")
        + "</RltdPties>"
        "<RmtInf><Ustrd>Invoice 1001</Ustrd><Ustrd>Invoice 1002</Ustrd>"
        + strd(version, "DuePyblAmt", "500.00", "1234567890128")
        + strd(version, "CdtNoteAmt", "100.00", "1234567890129")
        + strd(version, "RmtdAmt", "600.00", "1234567890130")
        + "</RmtInf></TxDtls>")
    # Transaction 2: EUR, exchange rate, no name (the transaction's own code), a reference only
    # in the payment information id.
    rate_at = "TxAmt" if credit else "InstdAmt"
    instructed_rate = (
        "<CcyXchg><SrcCcy>EUR</SrcCcy><XchgRate>11.23456</XchgRate></CcyXchg>"
        if rate_at == "InstdAmt" else "")
    tx_rate = ("<CcyXchg><SrcCcy>EUR</SrcCcy><XchgRate>11.23456</XchgRate></CcyXchg>"
               if rate_at == "TxAmt" else "")
    tx2 = (
        "<TxDtls>"
        "<Refs><PmtInfId>PMTINF-2</PmtInfId></Refs>"
        + (own_amount("1123.46", indicator) if version >= 3 else "")
        + f'<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt>{instructed_rate}</InstdAmt>'
        f'<TxAmt><Amt Ccy="NOK">1123.46</Amt>{tx_rate}</TxAmt></AmtDtls>'
        "<BkTxCd><Prtry><Cd>TXCODE</Cd></Prtry></BkTxCd>"
        + "<RltdPties>"
        + f"<{counter_account}><Id><Othr><Id>11112222333</Id></Othr></Id></{counter_account}>"
        + "</RltdPties>"
        + "<RmtInf>" + strd(version, "CdtNoteAmt", "10.00", "9999", "EUR") + "</RmtInf>"
        "</TxDtls>")
    entry = (
        f'<Ntry><Amt Ccy="NOK">2123.46</Amt><CdtDbtInd>{indicator}</CdtDbtInd>'
        + entry_status(version)
        + "<BookgDt><Dt>2026-03-15</Dt></BookgDt><AcctSvcrRef>BANKREF-1</AcctSvcrRef>"
        "<BkTxCd><Prtry><Cd>ENTRYCODE</Cd></Prtry></BkTxCd>"
        f"<NtryDtls>{tx1}{tx2}</NtryDtls></Ntry>")
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<Document xmlns="{NS}camt.054.001.{v}">'
        "<BkToCstmrDbtCdtNtfctn>"
        "<GrpHdr><MsgId>CAMT054-MSG-1</MsgId><CreDtTm>2026-03-15T10:20:30</CreDtTm></GrpHdr>"
        "<Ntfctn><Id>NTFCTN-1</Id><CreDtTm>2026-03-15T10:20:30</CreDtTm>"
        "<Acct><Id><IBAN>NO9386011117947</IBAN></Id>"
        "<Ownr><Id><OrgId><Othr><Id>987654321</Id></Othr></OrgId></Id></Ownr></Acct>"
        + entry + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>\n")


def pain002(version):
    v = f"{version:02d}"

    def tx(e2e, status, reasons):
        body = f"<OrgnlEndToEndId>{e2e}</OrgnlEndToEndId>"
        if status:
            body += f"<TxSts>{status}</TxSts>"
        for code, info in reasons:
            body += "<StsRsnInf>"
            if code:
                body += f"<Rsn><Cd>{code}</Cd></Rsn>"
            if info:
                body += f"<AddtlInf>{info}</AddtlInf>"
            body += "</StsRsnInf>"
        return f"<TxInfAndSts>{body}</TxInfAndSts>"

    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<Document xmlns="{NS}pain.002.001.{v}"><CstmrPmtStsRpt>'
        "<GrpHdr><MsgId>PAIN002-MSG-1</MsgId><CreDtTm>2026-03-15T10:20:30</CreDtTm>"
        "<InitgPty><Id><OrgId><Othr><Id>987654321</Id></Othr></OrgId></Id></InitgPty></GrpHdr>"
        "<OrgnlGrpInfAndSts><OrgnlMsgId>PAIN001-MSG-1</OrgnlMsgId>"
        "<OrgnlMsgNmId>pain.001.001.03</OrgnlMsgNmId><GrpSts>PART</GrpSts></OrgnlGrpInfAndSts>"
        "<OrgnlPmtInfAndSts><OrgnlPmtInfId>PMTINF-1</OrgnlPmtInfId><PmtInfSts>RJCT</PmtInfSts>"
        + tx("E2E-1", "ACCP", [])
        + tx("E2E-2", "RJCT", [("AC01", ""), ("AM04", "Not enough money. Try later.")])
        + tx("E2E-3", "", [("", "Only a text")])
        + "</OrgnlPmtInfAndSts>"
        "<OrgnlPmtInfAndSts><OrgnlPmtInfId>PMTINF-2</OrgnlPmtInfId>"
        + tx("E2E-4", "ACTC", [("MS03", "")])
        + "</OrgnlPmtInfAndSts></CstmrPmtStsRpt></Document>\n")


def camt029(version):
    v = f"{version:02d}"

    def tx(e2e, status, reason, info):
        body = f"<OrgnlEndToEndId>{e2e}</OrgnlEndToEndId>"
        if status:
            body += f"<TxCxlSts>{status}</TxCxlSts>"
        if reason:
            body += f"<CxlStsRsnInf><Rsn>{reason}</Rsn>"
            if info:
                body += f"<AddtlInf>{info}</AddtlInf>"
            body += "</CxlStsRsnInf>"
        return f"<TxInfAndSts>{body}</TxInfAndSts>"

    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<Document xmlns="{NS}camt.029.001.{v}"><RsltnOfInvstgtn>'
        "<Assgnmt><Id>CAMT029-MSG-1</Id><Assgnr><Pty><Nm>Bank</Nm></Pty></Assgnr>"
        "<Assgne><Pty><Nm>Company</Nm><Id><OrgId><Othr><Id>987654321</Id></Othr></OrgId></Id>"
        "</Pty></Assgne><CreDtTm>2026-03-15T10:20:30</CreDtTm></Assgnmt>"
        "<RslvdCase><Id>CASE-1</Id><Cretr><Pty><Nm>Company</Nm></Pty></Cretr></RslvdCase>"
        "<Sts><Conf>CNCL</Conf></Sts>"
        "<CxlDtls>"
        + tx("E2E-1", "ACCR", "", "")
        + tx("E2E-2", "RJCR", "<Prtry>NOFUNDS</Prtry>", "Funds already paid out.")
        + tx("E2E-3", "RJCR", "<Cd>LEGL</Cd>", "Legal decision text")
        + tx("E2E-4", "", "", "")
        + "</CxlDtls></RsltnOfInvstgtn></Document>\n")


MESSAGES = [
    ("camt054_credit", "camt.054", range(2, 13), lambda v: camt054(v, True)),
    ("camt054_debit", "camt.054", range(2, 13), lambda v: camt054(v, False)),
    ("pain002", "pain.002", range(3, 15), pain002),
    ("camt029", "camt.029", range(3, 14), camt029),
]

if __name__ == "__main__":
    for kind, _, versions, make in MESSAGES:
        for version in versions:
            with open(f"{kind}.{version:02d}.xml", "w", encoding="utf-8") as out:
                out.write(make(version))
