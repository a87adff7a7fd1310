// Every text the library shows a user, defined once. Texts are kept exactly as the hosts and
// banks know them, spelling included.
#pragma once

#include <string_view>

#include "common/finding_kind.h"

namespace sorvalen::msg {

// Facade, writing
inline constexpr std::string_view kWritePrefix = "WritePaymentfile: ";
inline constexpr std::string_view kWriteSavePrefix = "WritePaymentfile:";
inline constexpr std::string_view kNotSupportedOnFormat = "Not supported on this format";
inline constexpr std::string_view kNoRecordsToExport = "No records to export";
inline constexpr std::string_view kOnlyIsoFiles =
    "This method is onlys supported for ISO-files(xml)";
inline constexpr std::string_view kAmountTooLarge = "amount too large for the field";
// A count or sequence number of a flat record (transactions, records, payments).
inline constexpr std::string_view kCountTooLarge = "count too large for the field";
// A KID that does not fit its field: kKidTooLong + width + kKidTooLongOf + the KID as given.
inline constexpr std::string_view kKidTooLong = "KID longer than ";
inline constexpr std::string_view kKidTooLongOf = " characters: ";
// An account of a flat record, followed by the account as given (trimmed).
inline constexpr std::string_view kAccountTooLong = "account number longer than 11 characters: ";
// After kWritePrefix, followed by the code.
inline constexpr std::string_view kUnknownPaymentformat = "Unknown paymentformat ";
inline constexpr std::string_view kUnsupportedPaymenttype = "Unsupported paymenttype ";
inline constexpr std::string_view kUnsupportedIsoVersion =
    "ISOVersion must be 3 (pain.001.001.03, camt.055.001.01) or 9 (pain.001.001.09, "
    "camt.055.001.08), not ";

// Facade, reading
inline constexpr std::string_view kNotReceptionReturn = "This is not a receptionreturn file";
inline constexpr std::string_view kNoKnownKind = "no known kind of file";
// A known ISO 20022 message in a version not read: kUnsupportedVersion + version + kVersionOf +
// message ("unsupported version 13 of camt.054").
inline constexpr std::string_view kUnsupportedVersion = "unsupported version ";
inline constexpr std::string_view kVersionOf = " of ";

// Digest and approval package
inline constexpr std::string_view kCantLoadPaymentfileSB = "Cant load paymentfileSB";
inline constexpr std::string_view kCantLoadXmlForApproval = "Cant Load xml for approval";
inline constexpr std::string_view kHashPrefix = "GetHashOfFile: ";
inline constexpr std::string_view kAsicPrefix = "GetAsic: ";
inline constexpr std::string_view kAsicCannotRender = "Cannot render the document for ";
inline constexpr std::string_view kAsicEmptyEntryName =
    "Cannot add to the archive: empty entry name";
inline constexpr std::string_view kAsicBadEntryName =
    "Cannot add to the archive: entry name not allowed (absolute, \\, NUL or ..): ";
inline constexpr std::string_view kAsicDuplicateEntryName =
    "Cannot add to the archive: entry name used twice: ";
inline constexpr std::string_view kAsicUnsafeEntryName =
    "Cannot add to the archive: entry name not unpacked as one file everywhere (not UTF-8, an "
    "empty or \".\" step, a control character or one of : * ? \" < > |, a step ending in a dot "
    "or blank, or a device name): ";
inline constexpr std::string_view kAsicLongEntryName =
    "Cannot add to the archive: entry name longer than 65535 bytes or with a step longer than "
    "255: ";
// The package's own entries are "mimetype" and those under META-INF (any case).
inline constexpr std::string_view kAsicReservedEntryName =
    "Cannot add to the archive: entry name reserved for the package: ";
// Followed by the argument's name ("ssn", "authReference").
inline constexpr std::string_view kAsicNotUtf8 = "not UTF-8 text: ";
inline constexpr std::string_view kAsicZipFailed = "Cannot write the archive: ";
inline constexpr std::string_view kAsicZipUnknown = "unknown zip error";
inline constexpr std::string_view kAsicDigestFailed = "Cannot compute the SHA-256 digest";

// XML documents whose shape no bank file has, refused before the parser works through them
// (each followed by the limit; a line number goes in front where the parse has one).
inline constexpr std::string_view kXmlTooManyAttributes =
    "too many attributes on one element; the most allowed is ";
inline constexpr std::string_view kXmlNameTooLong =
    "an element or attribute name is too long; the most allowed is ";
inline constexpr std::string_view kXmlNameTooLongUnit = " characters";
inline constexpr std::string_view kXmlTooManyNamespaces =
    "too many namespace declarations in scope; the most allowed is ";

// Each family keeps its texts in its own section below.

// ---- Formatting helpers, file access, text table ----
// cFile: "Cannot open " + name + ": " + the system's description, and so on.
inline constexpr std::string_view kCannotOpen = "Cannot open ";
inline constexpr std::string_view kCannotRead = "Cannot read ";
inline constexpr std::string_view kCannotWrite = "Cannot write ";
inline constexpr std::string_view kCannotClose = "Cannot close ";
inline constexpr std::string_view kReadPastEnd = "Input past end of file";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
// OutputFile: every file written. The name texts are followed by the name as given (control
// characters as \xNN), the others by the path.
inline constexpr std::string_view kOutNoFolder = "No destination folder given";
inline constexpr std::string_view kOutNoName = "No file name given";
inline constexpr std::string_view kOutBadName =
    "Not a plain file name inside the destination folder (\"/\", NUL, \".\" or \"..\"): ";
inline constexpr std::string_view kOutIsLink = "Refusing to write through a symbolic link: ";
inline constexpr std::string_view kOutChanged =
    "Another writer created or replaced the file meanwhile; it is kept and nothing was written: ";
inline constexpr std::string_view kOutFolderBusy =
    "The destination folder stays locked by another writer: ";

// ---- BBS writer ----
inline constexpr std::string_view kBbsForeignNotSupported =
    "Utenlandsremittering er ikke støttet i BBS-formatet";
inline constexpr std::string_view kBbsFormatdataPrefix = "Formatdata: ";
inline constexpr std::string_view kBbsPaymentdateMissing = "paymentdate missing";
// Followed by the value as given (trimmed).
inline constexpr std::string_view kBbsCustomeridTooLong =
    "BBSCustomerid longer than 8 characters: ";
inline constexpr std::string_view kBbsContractidTooLong =
    "BBSContractid longer than 9 characters: ";
inline constexpr std::string_view kBbsWagePayerText = "LØNN FRA:";
inline constexpr std::string_view kBbsDomesticPayerText = "INNBET.FRA:";
inline constexpr std::string_view kBbsRec10Prefix = "Rec10: ";
inline constexpr std::string_view kBbsRec20Prefix = "Rec20: ";
inline constexpr std::string_view kBbsRec30Prefix = "Rec30: ";
inline constexpr std::string_view kBbsRec31Prefix = "Rec31: ";
inline constexpr std::string_view kBbsRec40Prefix = "Rec40: ";
inline constexpr std::string_view kBbsRec41Prefix = "Rec41: ";
inline constexpr std::string_view kBbsRec49Prefix = "Rec49: ";
inline constexpr std::string_view kBbsRec50Prefix = "Rec50: ";
inline constexpr std::string_view kBbsRec88Prefix = "Rec88: ";
inline constexpr std::string_view kBbsRec89Prefix = "Rec89: ";
// "Unexpected amount of data in record : " + name + ". Terminating export"; record 89 names
// itself "NY040089" as the hosts know it.
inline constexpr std::string_view kBbsRec10Length =
    "Unexpected amount of data in record : NY000010. Terminating export";
inline constexpr std::string_view kBbsRec20Length =
    "Unexpected amount of data in record : NY040020. Terminating export";
inline constexpr std::string_view kBbsRec30Length =
    "Unexpected amount of data in record : NY04XX30. Terminating export";
inline constexpr std::string_view kBbsRec31Length =
    "Unexpected amount of data in record : NY04XX31. Terminating export";
inline constexpr std::string_view kBbsRec40Length =
    "Unexpected amount of data in record : NY04XX40. Terminating export";
inline constexpr std::string_view kBbsRec41Length =
    "Unexpected amount of data in record : NY04XX41. Terminating export";
inline constexpr std::string_view kBbsRec49Length =
    "Unexpected amount of data in record : NY04XX49. Terminating export";
inline constexpr std::string_view kBbsRec50Length =
    "Unexpected amount of data in record : NY04XX50. Terminating export";
inline constexpr std::string_view kBbsRec88Length =
    "Unexpected amount of data in record : NY040088. Terminating export";
inline constexpr std::string_view kBbsRec89Length =
    "Unexpected amount of data in record : NY040089. Terminating export";

// ---- BBS reader ----
// A dropped record: prefix "Rec30: " (record type), "line N: ", then the reason.
inline constexpr std::string_view kBbsRecPrefix = "Rec";
inline constexpr std::string_view kReadLine = "line ";
// Shown before the text of records a reader dropped while the others were read.
inline constexpr std::string_view kReadWarning = "warning: ";
inline constexpr std::string_view kBbsAmountNotNumber = "amount is not a number: ";
inline constexpr std::string_view kBbsAmountOutOfRange = "amount beyond the amount range: ";
inline constexpr std::string_view kBbsNoAmountItem1 =
    "no amount item 1 (record 30) before this record";

// ---- Telepay writer ----
inline constexpr std::string_view kTelepayUnknownPaymenttype = "Unknown paymenttype ";
inline constexpr std::string_view kTelepayUnexpectedAmountOfData =
    "Unexpected amount of data in record : ";
inline constexpr std::string_view kTelepayTerminatingExport = ". Terminating export";
inline constexpr std::string_view kTelepayUndefinedSubtype = "Undefined payment subtype: ";
inline constexpr std::string_view kTelepayPaymentdateMissing = "paymentdate missing";
inline constexpr std::string_view kTelepayAccountTooLong = kAccountTooLong;
inline constexpr std::string_view kTelepayFormatDataPrefix = "FormatData: ";
inline constexpr std::string_view kTelepayWagePrefix = "FormatWagedata: ";
inline constexpr std::string_view kTelepayDomesticPrefix = "FormatDomesticBatch: ";
inline constexpr std::string_view kTelepayWageText = "LØNNSKJØRING ";
inline constexpr std::string_view kTelepayInvoice = "Faktura ";
inline constexpr std::string_view kTelepayCreditNote = "Kreditnota ";
inline constexpr std::string_view kTelepayCustomerNoAfterInvoice = " Kundenr. ";
inline constexpr std::string_view kTelepayCustomerNo = "Kundenr ";
inline constexpr std::string_view kTelepayUnspecifiedInvoice = ". Uspesifisert faktura";
inline constexpr std::string_view kTelepayKid = "KID:";
inline constexpr std::string_view kTelepayForeignInvoice = "Invoice: ";

// ---- Telepay reader ----
// A dropped record: prefix "BETFOR21: ", "line N: " (the record's first line), then the reason.
inline constexpr std::string_view kBetforPrefix = "BETFOR";
inline constexpr std::string_view kTelepayNotNumber = "amount is not a number: ";
inline constexpr std::string_view kTelepayNoTransfer =
    "no transfer record (BETFOR01 or BETFOR21) before this record";
inline constexpr std::string_view kCancelB =
    "Melding fra bank: Cancellation cause(B);Cancelled by the bank.";
inline constexpr std::string_view kCancelD =
    "Melding fra bank: Cancellation cause(D);Cancelled due to lack of funds.";
inline constexpr std::string_view kCancelF =
    "Melding fra bank: Cancellation cause(F);Expired unclaimed money order.";
inline constexpr std::string_view kCancelK =
    "Melding fra bank: Cancellation cause(K);Payee\xE2\x80\x99s account closed or non-existent.";
inline constexpr std::string_view kCancelO =
    "Melding fra bank: Cancellation cause(O);Cancelled online by customer.";
inline constexpr std::string_view kCancelS =
    "Melding fra bank: Cancellation cause(S);Electronic cancellation sent in file by customer.";

// ---- Schema validation ----
inline constexpr std::string_view kLoadXsdFailed = "Load XSD failed: ";
inline constexpr std::string_view kLoadXmlFailed = "Load XML failed: ";
inline constexpr std::string_view kNoXmlProvided = "No xml provided";
// Each hint follows the validator's reason after two CR LF.
inline constexpr std::string_view kHintBreak = "\r\n\r\n";
inline constexpr std::string_view kHintTwnNm =
    "En eller flere av remitteringspostene mangler postnr/poststed. Du kan redigere disse og "
    "sende på nytt";
inline constexpr std::string_view kHintBIC =
    "Swift-kode mangler. Kontroller at dette er fylt ut i Klient/System-innstillingene";
inline constexpr std::string_view kHintUstrd =
    "Betalingsinformasjon mangler på en eller flere poster. Kontroller at enten KID, "
    "Fakturanr eller Betalingsinformasjon(Tekst til giro) er fyllt ut på alle postene.";
inline constexpr std::string_view kSchemaFileName = "pain.001.001.03.xsd";
inline constexpr std::string_view kSchemaNotParsed = "the schema could not be compiled";
// An included, imported or redefined schema is read from the first schema's folder tree only,
// as a local file: "<location>: <why>".
inline constexpr std::string_view kSchemaPartNoNetwork =
    ": schemas are never fetched from the network";
inline constexpr std::string_view kSchemaPartOutside =
    ": not inside the folder of the schema being loaded";
inline constexpr std::string_view kSchemaPartUnreadable = ": cannot be read: ";

// ---- pain.001 writer ----
inline constexpr std::string_view kFormatdataPrefix = "Formatdata: ";
inline constexpr std::string_view kPaymentdateMissing = "paymentdate missing";
inline constexpr std::string_view kPaymentdateNotDate = "paymentdate is not a date: ";
inline constexpr std::string_view kRemitsubtypeNotNumeric = "Remitsubtype is not numeric: ";
inline constexpr std::string_view kWageWithoutSubPayments = "wage payment without sub-payments: ";
inline constexpr std::string_view kWageUstrdPrefix = "Lønnskjøring ";

// ---- camt.055 writer ----
inline constexpr std::string_view kCancelMessageWithoutPayment =
    "no payment to cancel the message of";

// ---- ISO 20022 readers ----
// Prefixes of a run-time error that ended a reading (followed by its description).
inline constexpr std::string_view kReadStatusReportPrefix = "ReadStatusReport: ";
inline constexpr std::string_view kReadResolutionPrefix = "ReadResolution: ";
inline constexpr std::string_view kReadCreditNotificationPrefix = "ReadCreditNotification: ";
inline constexpr std::string_view kReadDebitNotificationPrefix = "ReadDebitNotification: ";
inline constexpr std::string_view kReadCreditTransferPrefix = "ReadCreditTransfer: ";
inline constexpr std::string_view kReadCancellationRequestPrefix = "ReadCancellationRequest: ";

// ---- Totals and splitting ----
inline constexpr std::string_view kFileSumPrefix = "GetFileSum: ";
inline constexpr std::string_view kSplitFilePrefix = "SplitFile: ";
inline constexpr std::string_view kSplitFileObjectPrefix = "SplitFileObject: ";
inline constexpr std::string_view kSplitNoInputFile =
    "the input has no file name, so there is no folder for the parts";
inline constexpr std::string_view kSplitNoFreeName =
    "no free name for a part after 1000 taken names; no part for account ";
inline constexpr std::string_view kSplitCannotCreate = "Cannot create ";
inline constexpr std::string_view kSplitCannotWrite = "Cannot write ";
inline constexpr std::string_view kSplitCannotRender = "Cannot build the part for account ";

// ---- Command ----
inline constexpr std::string_view kCliPrefix = "sorvalen: ";
inline constexpr std::string_view kCliUnknownCommand = "unknown command: ";
inline constexpr std::string_view kCliUnknownOption = "unknown option: ";
inline constexpr std::string_view kCliCannotOpen = "cannot open ";
inline constexpr std::string_view kCliCannotWrite = "cannot write ";
inline constexpr std::string_view kCliNotRegularFile = ": not a regular file";
inline constexpr std::string_view kCliBadNow = "--now: expected YYYY-MM-DDTHH:MM:SS, got ";
inline constexpr std::string_view kCliUnknownFormat =
    "--format: expected bbs, telepay, iso20022 or a number, got ";
inline constexpr std::string_view kCliUnknownType =
    "--type: expected wages, foreign, domestic, cancel-message, cancel-payments or a number, got ";
// check of a write input: --format and --type go together.
inline constexpr std::string_view kCliCheckNeedsType = "--type: required with --format";
inline constexpr std::string_view kCliCheckNeedsFormat = "--format: required with --type";
// write --check: each finding follows on its own line.
inline constexpr std::string_view kCliFindingError = "error: ";
inline constexpr std::string_view kCliIsoVersionFormat =
    "--iso-version: only for --format iso20022";
inline constexpr std::string_view kCliPainVersion =
    "--iso-version: pain.001 is written as 03 or 09, got ";
inline constexpr std::string_view kCliCamtVersion =
    "--iso-version: camt.055 is written as 01 or 08, got ";
// JSON input: the property's name comes first ("payments[0].Amount: expected ...").
inline constexpr std::string_view kJsonMalformed = "malformed JSON: ";
inline constexpr std::string_view kJsonTooDeep = "malformed JSON: nested deeper than 64 levels";
inline constexpr std::string_view kJsonUnknownProperty = "unknown property: ";
inline constexpr std::string_view kJsonDuplicateProperty = ": duplicate property";
inline constexpr std::string_view kJsonReadOnly = ": read-only property";
inline constexpr std::string_view kJsonExpected = ": expected ";
inline constexpr std::string_view kJsonOutOfRange = ": value out of range, expected ";
inline constexpr std::string_view kJsonNumberOutOfRange = ": number out of range: ";
inline constexpr std::string_view kJsonText = "a string";
inline constexpr std::string_view kJsonAmount = "an amount (a decimal string or a number)";
inline constexpr std::string_view kJsonReal = "a number";
inline constexpr std::string_view kJsonInt16 = "a 16-bit integer";
inline constexpr std::string_view kJsonInt32 = "a 32-bit integer";
inline constexpr std::string_view kJsonFlag = "true or false";
inline constexpr std::string_view kJsonDate = "a date string or null";
inline constexpr std::string_view kJsonObject = "an object";
inline constexpr std::string_view kJsonArray = "an array";
inline constexpr std::string_view kJsonAddress =
    "a text or an object with adresse, postnr, poststed, landkode";

// ---- Python module (the names of its arguments, then the expected kind of value) ----
inline constexpr std::string_view kPyAmount = "a decimal.Decimal, an int or a decimal string";
inline constexpr std::string_view kPyDate =
    "a datetime.date, a datetime.datetime, a string or None";
inline constexpr std::string_view kPyPayment = "a dict or a sorvalen.Payment";
inline constexpr std::string_view kPySource = "a path or bytes";
inline constexpr std::string_view kPyUnknownFormat =
    "format: expected bbs, telepay, iso20022 or a number, got ";
inline constexpr std::string_view kPyUnknownType =
    "type: expected wages, foreign, domestic, cancel-message, cancel-payments or a number, got ";
inline constexpr std::string_view kPyUnknownCodeTable =
    "table: expected status, cancellation or reason, got ";
inline constexpr std::string_view kPyNotRegularFile = "not a regular file";
inline constexpr std::string_view kPyOtherThread =
    "a reading of payments continues only on the thread that started it";

// ---- Findings of a reading (FindingKind: code, severity, text) ----
inline constexpr FindingKind kFindingTooMany{"too-many-findings", Severity::kError,
                                             "more findings were left out"};
// A record the reader could not read and left out: the reason follows.
inline constexpr FindingKind kFindingRecordDropped{"record-dropped", Severity::kError,
                                                   "record not read: "};

// A known kind of file whose reader gave no payments at all: its reason follows.
inline constexpr FindingKind kFindingUnreadable{"unreadable", Severity::kError,
                                                "the payments could not be read: "};

// The place and severity of a finding as the command prints them.
inline constexpr std::string_view kPlaceRecord = "record ";
inline constexpr std::string_view kPlaceField = "field ";
inline constexpr std::string_view kPlacePositions = "positions ";
inline constexpr std::string_view kPlacePayment = "payment ";
inline constexpr std::string_view kPlaceProperty = "property ";
inline constexpr std::string_view kSeverityError = "error";
inline constexpr std::string_view kSeverityWarning = "warning";

// -- BBS (OCR giro, AvtaleGiro, direct remittance) control data --
// Start and end records: transmission 10 ... 89, assignment 20 ... 88.
inline constexpr FindingKind kBbsNoTransmissionStart{
    "start-record-missing", Severity::kError,
    "no transmission start (record 10) before this record"};
inline constexpr FindingKind kBbsNoAssignmentStart{
    "start-record-missing", Severity::kError, "no assignment start (record 20) before this record"};
// Details: kBbsBeforeThisRecord or kBbsAfterThisRecord, kBbsBeganAtLine and the line.
inline constexpr FindingKind kBbsAssignmentEndMissing{"end-record-missing", Severity::kError,
                                                      "assignment end (record 88) missing "};
// An assignment of its start record alone (as the writer leaves one whose payments had no
// sub-payments): nothing of it can be lost.
inline constexpr FindingKind kBbsEmptyAssignmentEndMissing{
    "end-record-missing", Severity::kWarning,
    "assignment end (record 88) of an assignment without records missing "};
inline constexpr FindingKind kBbsTransmissionEndMissing{"end-record-missing", Severity::kError,
                                                        "transmission end (record 89) missing "};
inline constexpr std::string_view kBbsBeforeThisRecord = "before this record";
inline constexpr std::string_view kBbsAfterThisRecord = "after this record";
inline constexpr std::string_view kBbsBeganAtLine = "; it began at line ";
// Records 88 and 89 against what was read. Details: kBbsSays, the field's value, kBbsRead, the
// value read.
inline constexpr FindingKind kBbsCountMismatch{"count-mismatch", Severity::kError,
                                               "count disagrees with the records read: "};
inline constexpr FindingKind kBbsSumMismatch{"sum-mismatch", Severity::kError,
                                             "sum (øre) disagrees with the transactions read: "};
inline constexpr std::string_view kBbsSays = "says ";
inline constexpr std::string_view kBbsRead = ", read ";
// Details: the field, kBbsDatesRead, the earliest and latest due date of the transactions.
inline constexpr FindingKind kBbsDateMismatch{
    "date-mismatch", Severity::kWarning,
    "date does not cover the due dates of the transactions read: "};
inline constexpr std::string_view kBbsDatesRead = ", transactions from ";
inline constexpr std::string_view kBbsDatesTo = " to ";
// Transaction numbers. Details: kBbsExpected, the number, kBbsFound, the number.
inline constexpr FindingKind kBbsSequenceGap{"sequence-gap", Severity::kError,
                                             "transaction number out of sequence: "};
inline constexpr FindingKind kBbsRecordUnpaired{
    "record-unpaired", Severity::kError,
    "transaction number differs from its amount item 1 (record 30): "};
inline constexpr FindingKind kBbsAmountItem2Missing{
    "record-unpaired", Severity::kError, "amount item 2 (record 31) missing after this record"};
inline constexpr std::string_view kBbsExpected = "expected ";
inline constexpr std::string_view kBbsFound = ", found ";
// Lines. Details: the number of characters.
inline constexpr FindingKind kBbsRecordLength{"record-length", Severity::kWarning,
                                              "record is not 80 characters long: "};
inline constexpr FindingKind kBbsRecordUnknown{"record-unknown", Severity::kError,
                                               "not a BBS record (\"NY\"): not read"};
// Details: the number of lines that hold data.
inline constexpr FindingKind kBbsDataAfterBlankLine{
    "data-after-blank-line", Severity::kError,
    "reading stopped at the blank line before; lines with data not read: "};
// Fields. Details: the field's text, or kBbsEndsAt and the record's length.
inline constexpr FindingKind kBbsFieldUnreadable{"field-unreadable", Severity::kError,
                                                 "field unreadable: "};
inline constexpr std::string_view kBbsEndsAt = "the record ends at position ";
inline constexpr std::string_view kBbsNoDate = "no date";
inline constexpr std::string_view kBbsNotADate = "not a date: ";
inline constexpr std::string_view kBbsNotDigits = "not digits: ";

// -- Telepay returns and receipts --
// Batch framing: a batch runs from BETFOR00 to BETFOR99.
// A record other than BETFOR00 or BETFOR99 outside a batch: it and those after it up to the next
// BETFOR00 are not read (one finding for the run, at its first record).
inline constexpr FindingKind kTelepayOutsideBatch{
    "record-outside-batch", Severity::kError,
    "record outside a batch (no BETFOR00 before it): it and the records after it up to the next "
    "BETFOR00 were not read"};
// A BETFOR99 that closes no batch.
inline constexpr FindingKind kTelepayStartMissing{"start-record-missing", Severity::kWarning,
                                                  "BETFOR99 without a BETFOR00 before it"};
// A batch that no BETFOR99 closes (a new BETFOR00 or the end of the text comes first): its
// count and sum cannot be checked, and transfers may be missing. The batch's BETFOR00 line
// follows.
inline constexpr FindingKind kTelepayEndMissing{
    "end-record-missing", Severity::kError,
    "batch without its BETFOR99 (transfers may be missing), begun by the BETFOR00 on line "};
inline constexpr std::string_view kTelepayEndMissingNewBatch = "; a new BETFOR00 follows";
inline constexpr std::string_view kTelepayEndMissingEndOfText = "; the text ends";
// BETFOR99 against the batch as read; "found N, the batch has M" follows.
inline constexpr FindingKind kTelepayCountMismatch{"count-mismatch", Severity::kError,
                                                   "BETFOR99 count disagrees with the batch: "};
inline constexpr FindingKind kTelepaySumMismatch{
    "sum-mismatch", Severity::kError,
    "BETFOR99 sum disagrees with the transfer amounts (BETFOR01, BETFOR21) of the batch: "};
inline constexpr std::string_view kTelepayFound = "found ";
inline constexpr std::string_view kTelepayBatchHas = ", the batch has ";
inline constexpr std::string_view kTelepaySumBeyondRange = "more than the amount range";
// Sequence numbers (71-74) rise by one from record to record of a batch, 9999 followed by 0000;
// the first break of a batch is reported: "expected N, found M" follows.
inline constexpr FindingKind kTelepaySequenceGap{
    "sequence-gap", Severity::kWarning,
    "sequence number out of order (records missing or moved): "};
inline constexpr std::string_view kTelepayExpected = "expected ";
inline constexpr std::string_view kTelepayFoundAfter = ", found ";
// A record is four lines of 80 characters.
inline constexpr FindingKind kTelepayLineLength{
    "record-length", Severity::kWarning,
    "line of the record is not 80 characters long (a short line is read as padded with blanks, "
    "characters past 80 are not read): "};
// "line 3 of 4 has 57 characters" (kReadLine begins it).
inline constexpr std::string_view kTelepayOfFourHas = " of 4 has ";
inline constexpr std::string_view kTelepayCharacters = " characters";
// Lines of a record missing: the record is read with blanks in their place.
inline constexpr FindingKind kTelepayRecordIncomplete{"record-incomplete", Severity::kError,
                                                      "record incomplete: "};
inline constexpr std::string_view kTelepayTextEndsAfter = "the text ends after its line ";
inline constexpr std::string_view kTelepayNextRecordAfter =
    "the next record begins after its line ";
inline constexpr std::string_view kTelepayOfFour = " of 4";
inline constexpr std::string_view kTelepayOnlyFirstLine =
    "its lines 2 to 4 are empty; the record was not read";
// Records after an empty line, which ends the reading.
inline constexpr FindingKind kTelepayAfterBlankLine{
    "data-after-blank-line", Severity::kError,
    "records follow an empty line, which ends the reading: they were not read"};
// A field of a transfer that does not read as what it holds: its text follows.
inline constexpr FindingKind kTelepayFieldUnreadable{"field-unreadable", Severity::kError,
                                                     "field could not be read: "};
// A control field (dates of BETFOR00 and BETFOR99, counts, sum, sequence number) that does not
// read: its check is left out. Its text follows.
inline constexpr FindingKind kTelepayControlUnreadable{
    "control-field-unreadable", Severity::kWarning, "control field could not be read: "};
inline constexpr std::string_view kTelepayQuote = "\"";

// -- ISO 20022 (camt.054, pain.002, camt.029) --

// -- Payments before sending --
// Payments checked before a file is written (Paymentfile::CheckPayments); each finding names the
// payment (from 0) and the property ("KID", "SubPayments[1].Amount", "GiroFromSetting").
// The writer refuses the payment (its own text follows).
inline constexpr FindingKind kPresendWriterRefuses{"writer-refuses", Severity::kError,
                                                   "the writer refuses it: "};
inline constexpr FindingKind kPresendMissing{"missing", Severity::kError,
                                             "required for this format and type but empty"};
inline constexpr FindingKind kPresendKidForm{
    "kid-form", Severity::kError,
    "a KID is 2 to 25 digits, the last one may be \"-\": "};
inline constexpr FindingKind kPresendKidCheckDigit{
    "kid-check-digit", Severity::kError,
    "the KID's check digit is right by neither MOD10 nor MOD11: "};
inline constexpr FindingKind kPresendAccount{
    "account-invalid", Severity::kError,
    "not a Norwegian account number (11 digits with a MOD11 check digit): "};
inline constexpr FindingKind kPresendIban{"iban-invalid", Severity::kError, "not a valid IBAN: "};
inline constexpr FindingKind kPresendBic{
    "bic-invalid", Severity::kError,
    "not a BIC (8 or 11 letters and digits with a country code in positions 5-6): "};
inline constexpr FindingKind kPresendCountry{"country-invalid", Severity::kError,
                                             "not an ISO 3166 country code: "};
inline constexpr FindingKind kPresendCurrency{"currency-invalid", Severity::kError,
                                              "not a three-letter currency code: "};
inline constexpr FindingKind kPresendAmountZero{"amount-zero", Severity::kError,
                                                "the amount is zero"};
inline constexpr FindingKind kPresendAmountDecimals{
    "amount-decimals", Severity::kError,
    "more than two decimals in kroner; the file would carry it rounded: "};
inline constexpr FindingKind kPresendAmountTooLarge{
    "amount-too-large", Severity::kError, "the amount does not fit its field of this format: "};
inline constexpr FindingKind kPresendAmountNegative{
    "amount-negative", Severity::kWarning, "negative; the file carries its magnitude: "};
inline constexpr FindingKind kPresendDateMissing{"date-missing", Severity::kError,
                                                 "no payment date"};
inline constexpr FindingKind kPresendDatePast{"date-past", Severity::kError,
                                              "the payment date is before today: "};
// Followed by the limit, kPresendDaysAhead and the date.
inline constexpr FindingKind kPresendDateTooFar{"date-too-far", Severity::kError,
                                                "the payment date is more than "};
inline constexpr std::string_view kPresendDaysAhead = " days ahead: ";
inline constexpr FindingKind kPresendTextCut{"text-cut", Severity::kWarning,
                                             "longer than its field; the file keeps the first "};
inline constexpr FindingKind kPresendTextTooLong{"text-too-long", Severity::kError,
                                                 "longer than the message allows: at most "};
inline constexpr std::string_view kPresendCharacters = " characters";
inline constexpr FindingKind kPresendTextChanged{
    "text-changed", Severity::kWarning,
    "holds characters the bank's character set lacks or line breaks; the file changes them: "};
inline constexpr FindingKind kPresendDuplicate{
    "duplicate-reference", Severity::kError,
    "the same reference as an earlier payment of the file (payment "};
inline constexpr std::string_view kPresendDuplicateEnd = ")";

// Each text is followed by what the message says and what was read ("NbOfTxs 5, transaction
// details 4"). A control figure smaller than what was read is a warning (every payment was read);
// a larger one an error (payments the bank reported are not in the file).
inline constexpr FindingKind kIsoBatchCountShort{
    "count-short", Severity::kError,
    "the batch entry counts more transactions than its details give: "};
inline constexpr FindingKind kIsoBatchCountOver{
    "count-mismatch", Severity::kWarning,
    "the batch entry counts fewer transactions than its details give: "};
inline constexpr FindingKind kIsoBatchSum{
    "sum-mismatch", Severity::kError,
    "the batch entry's total amount is not the sum of its transactions: "};
inline constexpr FindingKind kIsoSummaryCountShort{
    "count-short", Severity::kError,
    "the transactions summary counts more entries than the notification gives: "};
inline constexpr FindingKind kIsoSummaryCountOver{
    "count-mismatch", Severity::kWarning,
    "the transactions summary counts fewer entries than the notification gives: "};
inline constexpr FindingKind kIsoSummarySum{
    "sum-mismatch", Severity::kError,
    "the transactions summary's sum is not the sum of the entries: "};
// A control sum over amounts of more than one currency means nothing and is not compared.
inline constexpr FindingKind kIsoCurrencyMixed{
    "currency-mixed", Severity::kWarning,
    "a total over amounts of different currencies, not compared: "};
inline constexpr FindingKind kIsoAmountUnreadable{"amount-unreadable", Severity::kError,
                                                  "amount not a plain decimal number: "};
inline constexpr FindingKind kIsoCurrencyMissing{"currency-missing", Severity::kWarning,
                                                 "amount without its currency (Ccy)"};
inline constexpr FindingKind kIsoDateUnreadable{"date-unreadable", Severity::kError,
                                                "date not readable: "};
// A message this system sends (pain.001), read back: its group header's and each payment block's
// NbOfTxs and CtrlSum against the transactions below them. Followed by what the message says and
// what was read ("NbOfTxs 5, transactions 4").
inline constexpr FindingKind kIsoInitiationCount{
    "count-mismatch", Severity::kError,
    "the number of transactions is not the count of the transactions given: "};
inline constexpr FindingKind kIsoInitiationSum{
    "sum-mismatch", Severity::kError,
    "the control sum is not the sum of the transactions' amounts: "};
// The message against the published schema of its version (the validator's reason follows); a
// version whose schema is not at hand is not checked.
inline constexpr FindingKind kIsoSchemaInvalid{"schema-invalid", Severity::kError,
                                               "the message does not conform to its schema: "};
// A count or control sum that is not a number: nothing is compared with it.
inline constexpr FindingKind kIsoControlUnreadable{"control-unreadable", Severity::kWarning,
                                                   "control figure not readable: "};
// pain.002: the counts per status of a group or payment block against its original count and
// sum, and against the transaction statuses it lists (a report may list only some of them).
inline constexpr FindingKind kIsoStatusCountSum{
    "status-count-mismatch", Severity::kWarning,
    "the counts per status do not add up to the original number of transactions: "};
inline constexpr FindingKind kIsoStatusSumSum{
    "status-sum-mismatch", Severity::kWarning,
    "the sums per status do not add up to the original control sum: "};
inline constexpr FindingKind kIsoStatusListed{
    "status-count-mismatch", Severity::kWarning,
    "more transactions listed with a status than its count says: "};
inline constexpr FindingKind kIsoStatusTotalListed{
    "status-count-mismatch", Severity::kWarning,
    "more transactions listed than the original number of transactions: "};

}  // namespace sorvalen::msg
