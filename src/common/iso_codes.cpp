/*
 * Turns payment status, cancellation status and status reason codes into their English texts, held
 * in three constant tables. Each lookup walks its table from the front, stops at the first equal
 * code and returns a copy of the text, or an empty string when no entry matches. StatusCodeText
 * and ReasonCodeText first pass the code through Normalised, while CancellationStatusText compares
 * it as given. Entries with a name are put together by NameAndDefinition; reason texts come back
 * just as stored. ReasonCodeCount and ReasonCodeAt let a caller walk the codes of the reason
 * table. The tables do not change, so the calls need no order.
 */
#include "common/iso_codes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sorvalen {
namespace {

// One entry of the status table or the cancellation table. The two overlap: PDCR and RJCR stand in
// both, with the same name but another definition, so the table a caller asks decides the text.
// The declared size of each array must be kept equal to the number of entries: one too small does
// not compile, and one too large adds entries with an empty code, which an empty key would match.
// The views point at string literals, which last as long as the program, so an entry owns nothing.
struct NamedCode {
  // Compared whole and with case, so it must be stored in upper case without blanks:
  // StatusCodeText looks for an upper-cased key, and an entry such as "accp" could not be found by
  // it. The entries have four characters, but the lookup does not depend on that length.
  std::string_view code;
  std::string_view name;  // empty: the definition is returned alone
  // Goes out as stored: no full stop is added where the entry ends without one, as ACTC and the
  // cancellation entry RJCR do. It holds no line break, so the only CR LF in a result is the one
  // NameAndDefinition puts in.
  std::string_view definition;
};

// One entry of the reason table. There is no name, so ReasonCodeText returns the text directly and
// its result has no CR LF in it. The entries stand in ascending byte order of their codes (DS09,
// DS0A, then DS10), yet the lookup scans and does not rely on it. A new entry in the middle does
// move the index that ReasonCodeAt uses for the entries after it.
struct ReasonCode {
  // Has to be unique: ReasonCodeText would not reach a second entry with the same code, though
  // ReasonCodeCount would count it and ReasonCodeAt would return it.
  std::string_view code;
  // Not pure ASCII: some texts hold a typographic apostrophe or dash, three bytes each in UTF-8.
  // The text of DS17 has 38 characters with its closing blank but 40 bytes, so code that cuts or
  // pads these texts has to count characters and not bytes.
  std::string_view text;
};

// Payment status codes, in lookup order.
constexpr std::array<NamedCode, 32> kStatusCodes{{
    {"ACCP", "AcceptedCustomerProfile",
     "Preciding check of technical validation was successful. Customer profile check was also "
     "successful."},
    {"ACTC", "AcceptedTechnicalValidation",
     "Authentication and syntactical and semantical validation are successful. Syntax control "
     "accepted"},
    {"ACWC", "AcceptedWithChange",
     "Instruction is accepted but a change will be made, such as date or remittance not sent."},
    {"PART", "", "Partially accepted and rejected (detailed information on transaction level)"},
    {"RJCT", "", "The whole message has been rejected."},
    // Added by the external status code set that replaced the fixed lists in pain.002.001.08.
    {"ACCC", "AcceptedSettlementCompletedCreditorAccount",
     "Settlement on the creditor's account has been completed."},
    {"ACFC", "AcceptedFundsChecked",
     "Preceding check of technical validation and customer profile was successful and an "
     "automatic funds check was positive."},
    {"ACIS", "AcceptedandChequeIssued",
     "Payment instruction to issue a cheque has been accepted, and the cheque has been issued but "
     "not yet been deposited or cleared."},
    {"ACPD", "AcceptedClearingProcessed",
     "Status of transaction released from the Debtor Agent and accepted by the clearing."},
    {"ACWP", "AcceptedWithoutPosting",
     "Payment instruction included in the credit transfer is accepted without being posted to the "
     "creditor customer's account."},
    {"BLCK", "Blocked",
     "Payment transaction previously reported with status 'ACWP' is blocked, for example, funds "
     "will neither be posted to the Creditor's account, nor be returned to the Debtor."},
    {"CANC", "Cancelled",
     "Payment initiation has been successfully cancelled after having received a request for "
     "cancellation."},
    {"PATC", "PartiallyAcceptedTechnicalCorrect",
     "Payment initiation needs multiple authentications, where some but not yet all have been "
     "performed. Syntactical and semantical validations are successful."},
    {"RCVD", "Received", "Payment initiation has been received by the receiving agent."},
    {"CHRG", "ChargesDetailsProvided", "Further charges details are provided to resolve the case."},
    {"CNCL", "CancelledAsPerRequest", "Used when a requested cancellation is successful."},
    {"CONF", "ConfirmationOfPayment",
     "Used when a payment has been checked and was correctly executed without any intervention."},
    {"CWFW", "CancellationWillFollow",
     "Used when a payment will be cancelled to solve an investigation case."},
    {"ICOV", "CoverInitiated",
     "Used when a transfer of funds has been initiated (a cover payment) to resolve a case."},
    {"IDUP", "InstructionIsDuplicate",
     "Used when the requested check for a possible duplicate instruction is confirmed."},
    {"INFO", "AdditionalInformationSent",
     "Used when additional information has been sent to the beneficiary of a payment."},
    {"IPAY", "PaymentInitiated",
     "Used when the result of an investigation is, or will be, the initiation of a payment "
     "instruction."},
    {"MCOV", "CoverModified",
     "Used when a transfer of funds has been modified (a cover payment) to resolve a case."},
    {"MODI", "ModifiedAsPerRequest", "Used when a requested modification is successful."},
    {"MWFW", "ModificationWillFollow",
     "Used when the payment will be modified to solve an investigation case."},
    {"PDCR", "PendingCancellationRequest", "Used when a requested cancellation is pending."},
    {"PECR", "PartiallyExecutedCancellationRequest",
     "Used when a requested cancellation has been partially executed."},
    {"PURP", "PurposeDetailsProvided", "Further purpose details are provided to resolve the case."},
    {"RJCR", "RejectedCancellationRequest",
     "Used when a requested cancellation has been rejected."},
    {"SMTC", "StatementEntryCorrect", "Used when the entry in the statement is correct."},
    {"SMTI", "StatementEntryIncorrect",
     "Used when the entry in the statement is incorrect and further information is provided with "
     "the resolution."},
    {"UWFW", "UnableToApplyWillFollow",
     "Used when sender wants to respond to an assignment with an Unable To Apply workflow."},
}};

// Cancellation status codes (camt.029), in lookup order.
constexpr std::array<NamedCode, 6> kCancellationCodes{{
    {"AGNT", "AgentDecision",
     "Reported when the cancellation cannot be accepted because of an agent refuses to cancel."},
    {"CUST", "CustomerDecision",
     "Reported when the cancellation cannot be accepted because of a customer decision "
     "(Creditor)."},
    {"LEGL", "LegalDecision",
     "Reported when the cancellation cannot be accepted because of regulatory rules."},
    {"ACCR", "AcceptedCancellationRequest", "Cancellation is accepted."},
    {"PDCR", "PendingCancellationRequest", "Cancellation request is pending."},
    {"RJCR", "RejectedCancellationRequest", "Cancellation request is rejected"},
}};

// Status reasons: the ExternalStatusReason1Code definitions, each followed by one blank
// (TS04 has none). Where two sentences were joined without a blank, or a blank is doubled, the
// text is kept that way: hosts compare these texts.
constexpr std::array<ReasonCode, 188> kReasonCodes{{

    {"AC01", "Account number is invalid or missing. "},
    {"AC02", "Debtor account number invalid or missing "},
    {"AC03", "Creditor account number invalid or missing "},
    {"AC04", "Account number specified has been closed on the bank of account's books. "},
    {"AC05", "Debtor account number closed "},
    {"AC06", "Account specified is blocked, prohibiting posting of transactions against it. "},
    {"AC07", "Creditor account number closed "},
    {"AC08", "Branch code is invalid or missing "},
    {"AC09", "Account currency is invalid or missing "},
    {"AC10", "Debtor account currency is invalid or missing "},
    {"AC11", "Creditor account currency is invalid or missing "},
    {"AC12",
     "Account type missing or invalid.Generic usage if cannot specify between group and "
     "payment information levels "},
    {"AC13", "Debtor account type missing or invalid "},
    {"AC14", "Creditor account type missing or invalid "},
    {"AG01", "Transaction forbidden on this type of account (formerly NoAgreement) "},
    {"AG02", "Bank Operation code specified in the message is not valid for receiver "},
    {"AG03", "Transaction type not supported/authorized on this account "},
    {"AG04",
     "Agent country code is missing or invalid.Generic usage if cannot specify between "
     "group and payment information levels. "},
    {"AG05", "Debtor agent country code is missing or invalid "},
    {"AG06", "Creditor agent country code is missing or invalid "},
    {"AG07",
     "Debtor account cannot be debited for a generic reason.Code value may be used in "
     "general purposes and as a replacement for AM04 if debtor bank does not reveal its "
     "customer's insufficient funds for privacy reasons "},
    {"AG08", "Transaction failed due to invalid or missing user or access right "},
    {"AGNT", "Agent in the payment workflow is incorrect "},
    {"AM01", "Specified message amount is equal to zero "},
    {"AM02", "Specific transaction/message amount is greater than allowed maximum "},
    {"AM03",
     "Specified message amount is an non processable currency outside of existing agreement "},
    {"AM04", "Amount of funds available to cover specified message amount is insufficient. "},
    {"AM05", "Duplication "},
    {"AM06", "Specified transaction amount is less than agreed minimum. "},
    {"AM07", "Amount specified in message has been blocked by regulatory authorities. "},
    {"AM09", "Amount received is not the amount agreed or expected "},
    {"AM10", "Sum of instructed amounts does not equal the control sum. "},
    {"AM11", "Transaction currency is invalid or missing "},
    {"AM12", "Amount is invalid or missing "},
    {"AM13", "Transaction amount exceeds limits set by clearing system "},
    {"AM14", "Transaction amount exceeds limits agreed between bank and client "},
    {"AM15", "Transaction amount below minimum set by clearing system "},
    {"AM16", "Control Sum at the Group level is invalid "},
    {"AM17", "Control Sum at the Payment Information level is invalid "},
    {"AM18",
     "Number of transactions is invalid or missing.Generic usage if cannot specify between "
     "group and payment information levels. "},
    {"AM19", "Number of transactions at the Group level is invalid or missing "},
    {"AM20", "Number of transactions at the Payment Information level is invalid "},
    {"AM21", "Transaction amount exceeds limits agreed between bank and client. "},
    {"BE01",
     "Identification of end customer is not consistent with associated account number. "
     "(formerly CreditorConsistency). "},
    {"BE04",
     "Creditor's address, which is required for payment, is missing/not "
     "correct (formerly IncorrectCreditorAddress). "},
    {"BE05", "Party who initiated the message is not recognised by the end customer "},
    {"BE06",
     "End customer specified is not known at associated Sort/National Bank Code or does no "
     "longer exist in the books "},
    {"BE07",
     "Debtor's address, which is required for payment, is missing/not "
     "correct. "},
    {"BE08", "Debtor name is missing "},
    {"BE09",
     "Country code is missing or Invalid.Generic usage if cannot specifically identify "
     "debtor or creditor "},
    {"BE10", "Debtor country code is missing or invalid "},
    {"BE11", "Creditor country code is missing or invalid "},
    {"BE12",
     "Country code of residence is missing or Invalid.Generic usage if cannot specifically "
     "identify debtor or creditor "},
    {"BE13", "Country code of debtor's residence is missing or Invalid "},
    {"BE14", "Country code of creditor's residence is missing or Invalid "},
    {"BE15",
     "Identification code missing or invalid.Generic usage if cannot specifically identify "
     "debtor or creditor. "},
    {"BE16", "Debtor or Ultimate Debtor identification code missing or invalid "},
    {"BE17", "Creditor or Ultimate Creditor identification code missing or invalid "},
    {"BE18", "Contact details missing or invalid "},
    {"BE19", "Charge bearer code for transaction type is invalid "},
    {"BE20", "Name length exceeds local rules for payment type. "},
    {"BE21",
     "Name missing or invalid.  Generic usage if cannot specifically identify debtor or "
     "creditor. "},
    {"BE22", "Creditor name is missing "},
    {"CH03",
     "Value in Requested Execution Date or Requested Collection Date is too far in the "
     "future "},
    {"CH04",
     "Value in Requested Execution Date or Requested Collection Date is too far in the past "},
    {"CH07", "Element is not to be used at B- and C-Level "},
    {"CH09", "Mandate changes are not allowed "},
    {"CH10", "Information on mandate changes are missing "},
    {"CH11", "Value in Creditor Identifier is incorrect "},
    {"CH12", "Creditor Identifier is ambiguous at Transaction Level "},
    {"CH13", "Original Debtor Account is not to be used "},
    {"CH14", "Original Debtor Agent is not to be used "},
    {"CH15", "Content Remittance Information/Structured includes more than 140 characters "},
    {"CH16", "Content is incorrect "},
    {"CH17", "Element is not allowed "},
    {"CH19",
     "Values in Interbank Settlement Date or Requested Collection Date will be set to the "
     "next TARGET day "},
    {"CH20", "Number of decimal points not compatible with the currency "},
    {"CH21", "Mandatory element is missing "},
    {"CH22", "SDD CORE and B2B not permitted within one message "},
    {"CNOR", "Creditor bank is not registered under this BIC in the CSM "},
    {"CURR", "Currency of the payment is incorrect "},
    {"CUST", "Cancellation requested by the Debtor "},
    {"DNOR", "Debtor bank is not registered under this BIC in the CSM "},
    {"DS01", "The electronic signature(s) is/are correct "},
    {"DS02", "An authorized user has cancelled the order "},
    {"DS03", "The user’s attempt to cancel the order was not successful "},
    {"DS04", "The order was rejected by the bank side (for reasons concerning content) "},
    {"DS05", "The order was correct and could be forwarded for postprocessing "},
    {"DS06", "The order was transferred to VEU "},
    {"DS07", "All actions concerning the order could be done by the EBICS bank server "},
    {"DS08", "The decompression of the file was not successful "},
    {"DS09", "The decryption of the file was not successful "},
    {"DS0A", "Data signature is required. "},
    {"DS0B", "Data signature for the format is not available or invalid. "},
    {"DS0C", "The signer certificate is revoked. "},
    {"DS0D", "The signer certificate is not valid (revoked or not active). "},
    {"DS0E", "The signer certificate is not present. "},
    {"DS0F", "The authority of the signer certification sending the certificate is unknown. "},
    {"DS0G", "Signer is not allowed to sign this operation type. "},
    {"DS0H", "Signer is not allowed to sign for this account. "},
    {"DS0K", "The number of transaction is over the number allowed for this signer. "},
    {"DS10", "The certificate is revoked for the first signer. "},
    {"DS11", "The certificate is not valid (revoked or not active) for the first signer. "},
    {"DS12", "The certificate is not present for the first signer. "},
    {"DS13",
     "The authority of signer certification sending the certificate is unknown for the "
     "first signer. "},
    {"DS14", "The user is unknown on the server "},
    {"DS15", "The same signature has already been sent to the bank "},
    {"DS16",
     "The public key version is not correct. This code is returned when a customer sends "
     "signature files to the financial institution after conversion from an older program "
     "version (old ES format) to a new program version (new ES format) without having "
     "carried out re-initialisation with regard to a public key change. "},
    {"DS17", "Order data and signatures don’t match "},
    {"DS18",
     "File cannot be tested, the complete order has to be repeated. This code is returned "
     "in the event of a malfunction during the signature check, e.g. not enough storage "
     "space. "},
    {"DS19", "The user’s rights (concerning his signature) are insufficient to execute the order "},
    {"DS20", "The certificate is revoked for the second signer. "},
    {"DS21", "The certificate is not valid (revoked or not active) for the second signer. "},
    {"DS22", "The certificate is not present for the second signer. "},
    {"DS23",
     "The authority of signer certification sending the certificate is unknown for the "
     "second signer. "},
    {"DS24", "Waiting time expired due to incomplete order "},
    {"DS25", "The order file was deleted by the bank server(for multiple reasons) "},
    {"DS26", "The same user has signed multiple times "},
    {"DS27", "The user is not yet activated (technically) "},
    {"DT01", "Invalid date (eg, wrong or missing settlement date) "},
    {"DT02", "Invalid creation date and time in Group Header (eg, historic date) "},
    {"DT03", "Invalid non bank processing date (eg, weekend or local public holiday) "},
    {"DT04", "Future date not supported "},
    {"DT05",
     "Associated message, payment information block or transaction was received after "
     "agreed processing cut-off date, i.e., date in the past. "},
    {"DT06", "Execution Date has been modified in order for transaction to be processed "},
    {"DU01", "Message Identification is not unique. "},
    {"DU02", "Payment Information Block is not unique. "},
    {"DU03", "Transaction is not unique. "},
    {"DU04", "End To End ID is not unique. "},
    {"DU05", "Instruction ID is not unique. "},
    {"DUPL", "Payment is a duplicate of another payment "},
    {"ED01", "Correspondent bank not possible. "},
    {"ED03", "Balance of payments complementary info is requested "},
    {"ED05", "Settlement of the transaction has failed. "},
    {"FF01", "File Format incomplete or invalid "},
    {"FF02",
     "Syntax error reason is provided as narrative information in the additional reason "
     "information. "},
    {"FF03",
     "Payment Type Information is missing or invalid.Generic usage if cannot specify "
     "Service Level or Local Instrument code "},
    {"FF04", "Service Level code is missing or invalid "},
    {"FF05", "Local Instrument code is missing or invalid "},
    {"FF06", "Category Purpose code is missing or invalid "},
    {"FF07", "Purpose is missing or invalid "},
    {"FF08", "End to End Id missing or invalid "},
    {"FF09", "Cheque number missing or invalid "},
    {"FF10", "File or transaction cannot be processed due to technical issues at the bank side "},
    {"ID01",
     "Signature file was sent to the bank but the corresponding original file has not been "
     "sent yet. "},
    {"MD01", "No Mandate "},
    {"MD02", "Mandate related information data required by the scheme is missing. "},
    {"MD05", "Creditor or creditor's agent should not have collected the direct debit "},
    {"MD06", "Return of funds requested by end customer "},
    {"MD07", "End customer is deceased. "},
    {"MS02", "Reason has not been specified by end customer "},
    {"MS03", "Reason has not been specified by agent. "},
    {"NARR", "Reason is provided as narrative information in the additional reason information. "},
    {"RC01",
     "Bank identifier code specified in the message has an incorrect format (formerly "
     "IncorrectFormatForRoutingCode). "},
    {"RC02",
     "Bank identifier is invalid or missing.Generic usage if cannot specify between debit "
     "or credit account "},
    {"RC03", "Debtor bank identifier is invalid or missing "},
    {"RC04", "Creditor bank identifier is invalid or missing "},
    {"RC05",
     "BIC identifier is invalid or missing.Generic usage if cannot specify between debit or "
     "credit account. "},
    {"RC06", "Debtor BIC identifier is invalid or missing "},
    {"RC07", "Creditor BIC identifier is invalid or missing "},
    {"RC08",
     "ClearingSystemMemberidentifier is invalid or missing.Generic usage if cannot specify "
     "between debit or credit account "},
    {"RC09", "Debtor ClearingSystemMember identifier is invalid or missing "},
    {"RC10", "Creditor ClearingSystemMember identifier is invalid or missing "},
    {"RC11", "Intermediary Agent is invalid or missing "},
    {"RC12", "Creditor Scheme Id is invalid or  missing "},
    {"RCON", "Conflict with R-Message "},
    {"RF01", "Transaction reference is not unique within the message. "},
    {"RR01",
     "The debtor’s account or unique identification needed for reasons of "
     "regulatory requirements is insufficient or missing "},
    {"RR02",
     "The debtor’s name and/or address needed for regulatory requirements "
     "is insufficient or missing. "},
    {"RR03",
     "The creditor’s name and/or address needed for regulatory "
     "requirements is insufficient or missing. "},
    {"RR04", "Regulatory Reason "},
    {"RR05", "Regulatory or Central Bank Reporting information missing, incomplete or invalid. "},
    {"RR06", "Tax information missing, incomplete or invalid. "},
    {"RR07", "Remittance information structure does not comply with rules for payment type. "},
    {"RR08", "Remittance information truncated to comply with rules for payment type. "},
    {"RR09", "Structured creditor reference invalid or missing. "},
    {"RR10", "Character set supplied not valid for the country and payment type. "},
    {"RR11", "Invalid or missing identification of a bank proprietary service. "},
    {"RR12",
     "Invalid or missing identification required within a particular country or payment "
     "type. "},
    {"SL01", "Due to specific service offered by the Debtor Agent. "},
    {"SL02", "Due to specific service offered by the Creditor Agent. "},
    {"TA01",
     "The transmission of the file was not successful – it had to be aborted (for technical "
     "reasons) "},
    {"TD01", "There is no data available (for download) "},
    {"TD02", "The file cannot be read (e.g. unknown format) "},
    {"TD03", "The file format is incomplete or invalid "},
    {"TM01",
     "Formerly:  CutOffTime Associated message, payment information block, or transaction "
     "was received after agreed processing cut-off time. "},
    {"TS01", "The (technical) transmission of the file was successful. "},
    {"TS04", "The order was transferred to pass by accompanying note signed by hand"},
}};

// Makes the key that the status and reason lookups compare with: blanks at both ends cut, letters
// in upper case. " accp " becomes "ACCP", while a blank inside stays, so "AC CP" matches nothing.
// A code of blanks alone ends up empty, and as no entry has an empty code it finds nothing either.
// The view is passed by value, so shrinking it here leaves the caller's own view as it was.
std::string Normalised(std::string_view code) {
  // Only the space character counts as blank. A tab or a line break at either end stays in the
  // key, and "RJCT\r\n" is then not found; a caller that reads codes from lines has to cut the
  // line end first.
  auto blank = [](char c) { return c == ' '; };
  while (!code.empty() && blank(code.front())) code.remove_prefix(1);
  while (!code.empty() && blank(code.back())) code.remove_suffix(1);
  std::string out(code);
  // The lambda takes unsigned char because std::toupper is defined only for values of that range
  // and EOF: where char is signed, the byte 0xC3 would arrive as -61. Output and input are the
  // same range, which std::transform allows, and one byte gives one byte, so the length stays. The
  // result follows the C locale; in the "C" locale only a to z change, and the bytes of a longer
  // UTF-8 character pass unchanged.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Builds the text for both tables of named codes, so the two share one layout. The cancellation
// entry ACCR gives "AcceptedCancellationRequest", a line break and "Cancellation is accepted."; a
// caller can split at the first CR LF to get the two parts.
std::string NameAndDefinition(const NamedCode& c) {
  // Without this case PART would come back as a CR LF followed by its definition, with an empty
  // first line. It also means that a caller cannot count on a line break: no CR LF in the result
  // means that the whole text is the definition.
  if (c.name.empty()) return std::string(c.definition);
  std::string out(c.name);
  // Written out as two characters, so the text does not depend on the platform; a bare "\n" would
  // be a different text for a host that compares it.
  out += "\r\n";
  out += c.definition;
  return out;
}

}  // namespace

// Takes the code in either case and with blanks around it: " rjct" gives "The whole message has
// been rejected." The other tables are not searched, so the reason code AC01 or the cancellation
// code LEGL gives an empty string here.
std::string StatusCodeText(std::string_view code) {
  const std::string key = Normalised(code);
  for (const NamedCode& c : kStatusCodes)
    if (c.code == key) return NameAndDefinition(c);
  // Every entry has a definition that is not empty, so an empty result can only mean an unknown
  // code. No exception is thrown for one; a caller that needs something to show can fall back on
  // the code itself.
  return {};
}

// Needs the code exactly as stored, in upper case and without blanks: "PDCR" gives
// "PendingCancellationRequest", a line break and "Cancellation request is pending.", but "pdcr"
// gives an empty string. StatusCodeText also knows PDCR and words it differently, so swapping one
// call for the other changes the text without any error.
std::string CancellationStatusText(std::string_view code) {
  for (const NamedCode& c : kCancellationCodes)
    if (c.code == code) return NameAndDefinition(c);
  return {};
}

// Gives the reason text alone: "am05" gives "Duplication " with its closing blank. Trimming the
// result here would change what hosts compare. AGNT and CUST stand in the cancellation table as
// well, with other meanings: AGNT is an incorrect agent here and an agent that refuses to cancel
// there, so the caller has to know which kind of code it holds.
std::string ReasonCodeText(std::string_view code) {
  const std::string key = Normalised(code);
  // An unknown code is compared with all 188 entries before the function gives up; AC01 takes one
  // comparison and TS04 takes 188. The returned string is a copy that the caller owns.
  for (const ReasonCode& c : kReasonCodes)
    if (c.code == key) return std::string(c.text);
  return {};
}

// Taken from the array, so it follows the table by itself when the declared size changes. Valid
// indexes for ReasonCodeAt run from 0 to one less than this, now 0 to 187.
std::size_t ReasonCodeCount() { return kReasonCodes.size(); }

// Gives the codes in table order: index 0 is "AC01" and 187 is "TS04". The view points at a string
// literal, so it stays valid for the whole run and needs no copy. Passing it to ReasonCodeText
// gives the matching text. An index is no lasting key, because it can move when the table changes;
// the code is.
std::string_view ReasonCodeAt(std::size_t index) {
  // The array's operator[] is not required to check its index, so the test has to come first. The
  // index is unsigned: a negative number passed in becomes a very large one and gives the empty
  // view, as 188 does.
  return index < kReasonCodes.size() ? kReasonCodes[index].code : std::string_view();
}

}  // namespace sorvalen
