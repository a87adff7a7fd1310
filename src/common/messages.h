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


}  // namespace sorvalen::msg
