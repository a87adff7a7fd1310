/*
 * Builds the help text of the command in the form of manual pages. A constant table holds the
 * fixed texts; make_help picks a page by the command's name, prints its texts through one section
 * writer, and fills the COMMANDS and OPTIONS sections from the live CLI11 objects. Those two
 * sections therefore follow the code, while the page texts must be kept in step by hand. A command
 * that has no page gets CLI11's usual help. The table is constant and a call keeps its working
 * state in local streams and strings, so calls do not affect each other.
 */
#include "help.h"

#include <sstream>
#include <string_view>
#include <vector>

namespace sorvalen::cli {
namespace {

// The sections of one manual page; each text is already broken into lines of at most 72
// characters (they are printed indented by 7).
struct ManPage {
  // Must equal the name given to add_subcommand, letter for letter; a page under another name is
  // not found and the command falls back to CLI11's own help.
  std::string_view command;  // "" for the main command
  std::string_view name;
  // Continuation lines carry their own extra spaces; the printing adds the same indent of 7 to
  // each line that is not blank.
  std::string_view synopsis;
  std::string_view description;
  // Each status starts a line with its digit and two spaces, its further lines indented by three.
  // make_help searches for that form of status 2, so another spacing would make it add the common
  // text as well.
  std::string_view exit_status;
  std::string_view examples;
};

// Starts without a line break; make_help puts one in when it appends this to a page's own
// statuses.
constexpr std::string_view kUsageExit =
    "2  usage error: an unknown option or command, a missing argument, or a\n"
    "   file that cannot be opened (or is no regular file).";

// The texts are neighbouring literals that the compiler joins, so each line but the last needs its
// own \n; a missing one runs two lines together. The last line goes without, since Section ends it
// and a further \n would show as an extra blank line. Nothing wraps a line later: 72 characters
// and the indent of 7 make 79 columns. The views point at literals, which live as long as the
// program. The order of the pages does not show in the help.
const ManPage kPages[] = {
    {"", "sorvalen - Norwegian bank payment files: BBS, Telepay and ISO 20022",
     "sorvalen [--now YYYY-MM-DDTHH:MM:SS] <command> [options] [arguments]\n"
     "sorvalen <command> --help\n"
     "sorvalen --version",
     "Writes payment files for the bank or the clearing house and reads the\n"
     "files they send back, using the Sorvalen library: BBS direct\n"
     "remittance and OCR giro / AvtaleGiro files, Telepay batches and\n"
     "returns, ISO 20022 pain.001 and camt.055 out, pain.002, camt.054 and\n"
     "camt.029 in. It adds no logic of its own: JSON becomes library calls\n"
     "and results become JSON (UTF-8, two-space indentation).\n"
     "\n"
     "Money amounts are strings in plain decimal form with \".\" as separator\n"
     "(\"1234.5\", \"100\", \"-0.25\"); input also accepts a JSON number. Dates\n"
     "are \"YYYY-MM-DD\", or \"YYYY-MM-DDTHH:MM:SS\" when the time of day is\n"
     "not midnight.",
     "0  success.\n"
     "1  the library reported a failure: its message goes to standard error\n"
     "   as one line starting \"sorvalen: \".\n"
     "2  usage error: unknown option or command, unreadable or malformed JSON\n"
     "   input, an unknown property name or a value of the wrong type (named\n"
     "   in the message), a file that cannot be opened.",
     "sorvalen --now 2024-03-15T09:00:00 write --format telepay \\\n"
     "    --type domestic --out /tmp examples/telepay-domestic.json\n"
     "sorvalen read /tmp/ITILTB.TBD\n"
     "sorvalen codes status ACTC"},

    {"write", "sorvalen write - write a payment file from settings and payments",
     "sorvalen write --format F --type T [--iso-version V] [--out DIR] [--stdout]\n"
     "               [--check] INPUT.json",
     "Reads INPUT.json ({\"settings\": {...}, \"payments\": [...]}; - reads\n"
     "standard input), applies the settings to a new Paymentfile and writes\n"
     "the payments with WritePaymentfile into DIR. Prints\n"
     "  {\"file\": PATH, \"HeadSequencenr\": N, \"TelepayTransSequence\": N}\n"
     "with the sequence counters as the Paymentfile holds them after the\n"
     "call: keep them for the next file. The file is written beside its\n"
     "name and moved into place when complete: a failed write leaves an\n"
     "earlier file of that name as it was, a symbolic link at the name is\n"
     "refused, and when another run places the same file meanwhile, its\n"
     "file is kept and this run fails. One run after another replaces it.\n"
     "\n"
     "settings keys are the Paymentfile writing settings: Companyname,\n"
     "OrgNumber, GiroFromSetting, BBSCustomerid, BBSContractid,\n"
     "TelepayTransSequence, HeadSequencenr, Division, Operator, msgid,\n"
     "CreatedBy, ISOInitgPtyID, ISODbtrId, ISODivision, BatchBookingType,\n"
     "ISOVersion, UseFilePrefix, UseClientSpecificFilename and CompanyAddress\n"
     "(the text table text, or an object with adresse, postnr, poststed,\n"
     "landkode).\n"
     "A payment is an object keyed by the Payment property names (Name,\n"
     "Giro, GiroPaidFrom, KID, Amount, paymentdate, ...); SubPayments is an\n"
     "array whose amounts add up to the parent's AmountDetails.\n"
     "\n"
     "ISO 20022 versions: pain.001.001.03 and camt.055.001.01 by default.\n"
     "--iso-version 09 writes pain.001.001.09 (wages, foreign, domestic);\n"
     "--iso-version 08 writes camt.055.001.08 (cancel-message,\n"
     "cancel-payments), which names pain.001.001.09 as the cancelled\n"
     "message; 03 and 01 name the defaults. The option overrides the\n"
     "ISOVersion setting, which is 3 or 9 by the pain.001 version (9 also\n"
     "gives camt.055.001.08); the library refuses any other value (exit 1).\n"
     "A version of the other message (09 with a cancellation, 08 with a\n"
     "payment type) or --iso-version with another format is a usage error.\n"
     "pain.001 and camt.055.001.08 are checked against the schema of their\n"
     "version before they are written; camt.055.001.01 is not.\n"
     "\n"
     "--check: the payments are checked first as check --format --type\n"
     "checks them; every finding goes to standard error as one line\n"
     "(\"sorvalen: error: ...\" or \"sorvalen: warning: ...\"), and with\n"
     "any error nothing is written and the exit status is 1.",
     "0  the file was written (with --stdout: the XML was printed).\n"
     "1  the library refused: its message, one line starting \"sorvalen: \"\n"
     "   (a flat format with --stdout, a missing setting, a folder that\n"
     "   is empty or cannot be written, a UseClientSpecificFilename that\n"
     "   is no plain part of a file name, a link at the file's name,\n"
     "   another run writing the same file, an amount too large for its\n"
     "   field, ...).\n"
     "2  usage error: an unknown --format or --type word, an --iso-version\n"
     "   that does not fit the format and type, an input that\n"
     "   cannot be opened, malformed JSON, an unknown property or a value\n"
     "   of the wrong type (named in the message).",
     "sorvalen --now 2024-03-15T09:00:00 write --format telepay \\\n"
     "    --type domestic --out /tmp examples/telepay-domestic.json\n"
     "sorvalen write --format iso20022 --type domestic --stdout \\\n"
     "    examples/iso-domestic.json > pain.001.xml\n"
     "sorvalen write --format iso20022 --type cancel-payments \\\n"
     "    --iso-version 08 --out /tmp examples/cancel.json"},

    {"read", "sorvalen read - read a received file and print its payments",
     "sorvalen read FILE [--strict]\n"
     "sorvalen read - < FILE",
     "Assigns FILE to a new Paymentfile (- hands standard input over as the\n"
     "binary buffer, fileBD), detects its kind and prints as JSON: kind\n"
     "(IsTelepay, IsBBS, IsISO20022, IsReceipt, IsOcr, IsReceptionReturn,\n"
     "IsCancelationReturn, IsOutgoing), header (ISOMsgID, ISOCreDtTm,\n"
     "ISOOriginalMsgId, ISOGrpSts, ISOGrpStsDesc, BBSshipmentid,\n"
     "BBSContractid), OrgNumber,"
     " ListOfPaymentGiros,\n"
     "HasMultiplePaymentGiros, AvtaleGiro and payments.\n"
     "\n"
     "Known kinds: Telepay returns and receipts, BBS OCR giro and AvtaleGiro\n"
     "files, pain.002 status reports (versions 03 to 14), camt.054 debit\n"
     "and credit notifications (02 to 12), camt.029 resolutions (03 to 13),\n"
     "each version recognised by the namespace of the root element; and the\n"
     "files this system sends, read back to verify them (IsOutgoing): pain.001\n"
     "(03 to 09), camt.055 (01 to 08), Telepay batches, BBS direct remittance\n"
     "and AvtaleGiro claim files. Every\n"
     "finding of the reading (a record that had to be dropped, control data\n"
     "that disagrees; see check) goes to standard error as a\n"
     "\"sorvalen: warning: \" line, its place first.",
     "0  the file was read (with --strict: and nothing was found).\n"
     "1  with --strict: the reading found something.\n"
     "1  \"no known kind of file\", or \"unsupported version N of MESSAGE\"\n"
     "   for a known ISO 20022 message in a version not read.",
     "sorvalen read return.tbd\n"
     "sorvalen read - < pain.002.xml"},

    {"sum", "sorvalen sum - print the total of a received file",
     "sorvalen sum FILE [--giro ACCOUNT] [--in-currency] [--strict]",
     "Prints GetFileSum of the received file as one amount line (\"1234.5\"):\n"
     "the amounts of all payments, or of those of one account. Outgoing\n"
     "payments count with their charges; --in-currency adds the amounts in\n"
     "the payment currency instead. Records a reader had to drop are not in\n"
     "the total; every finding of the reading goes to standard error as a\n"
     "\"sorvalen: warning: \" line.",
     "0  the total was printed (with --strict: and nothing was found).\n"
     "1  with --strict: the reading found something.\n"
     "1  \"no known kind of file\", \"unsupported version N of MESSAGE\", or\n"
     "   the library's GetFileSum message.",
     "sorvalen sum ocr.txt\n"
     "sorvalen sum camt054.xml --giro 12345678903"},

    {"split", "sorvalen split - split a received file into one file per account",
     "sorvalen split FILE [--strict]",
     "Runs SplitFile: writes one part per account met in the file (Telepay\n"
     "receipts, BBS files from the clearing house, camt.054 debit\n"
     "notifications) into the file's own folder, under the file's name with\n"
     "the account added (characters other than letters, digits, - and _\n"
     "become _; a name already taken, also by a symbolic link, gets a\n"
     "counter; nothing is overwritten or written through a link). Prints\n"
     "the JSON array of the parts' paths, in order. Every finding of the\n"
     "reading goes to standard error as a \"sorvalen: warning: \" line.",
     "0  the parts were written (the array may be empty; with --strict: and\n"
     "   the reading found nothing).\n"
     "1  with --strict: the reading found something.\n"
     "1  \"no known kind of file\", \"unsupported version N of MESSAGE\", or a\n"
     "   part could not be written: the parts written are printed, then\n"
     "   the library's message.",
     "sorvalen split receipt.tbd"},

    {"check", "sorvalen check - read a received file and check its control data",
     "sorvalen check FILE [--strict]\n"
     "sorvalen check - < FILE\n"
     "sorvalen check --format F --type T INPUT.json [--strict]",
     "Reads the received file (any kind read knows) and checks what it says\n"
     "about itself. Prints one JSON object: kind (as read), identity (id: the\n"
     "transmission or message id, created, sha256 of the bytes, so that a file\n"
     "delivered twice can be refused), totals (account, currency, count and\n"
     "sum of its payments, per account and currency) and findings. A finding\n"
     "is {severity, code, message, line, ...}: severity \"error\" when payment\n"
     "data was lost, unreadable or contradicted, \"warning\" when the file\n"
     "contradicts itself or its format but every payment was read; code a\n"
     "short stable word; line the line (0: the file as a whole); then for\n"
     "flat files record, field and positions (first and last character of\n"
     "the field), for XML path (the element's path from the root).\n"
     "\n"
     "With --format and --type, INPUT.json is a write input (as write reads\n"
     "it) and its payments are checked before sending, as the bank will:\n"
     "kind and identity are null, totals are per paying account and\n"
     "currency, and each finding names payment (its index from 0) and\n"
     "property (\"KID\", \"SubPayments[1].Amount\"; a setting's name without\n"
     "payment). Errors: what the writer refuses (writer-refuses), a KID\n"
     "that is not 2 to 25 digits (kid-form) or whose MOD10 and MOD11 check\n"
     "digits are both wrong (kid-check-digit), an account that is not 11\n"
     "digits with a MOD11 check digit (account-invalid), an IBAN of the\n"
     "wrong length or check digits, a BIC or country code that is no such\n"
     "code, a zero amount, more than two decimals in kroner, an amount\n"
     "beyond its field, a payment date missing, before today or more than\n"
     "365 days ahead, a text longer than an ISO 20022 message allows, what\n"
     "the format and type need but is empty (missing) and a reference or\n"
     "end-to-end id used twice. Warnings: a text a flat file cuts\n"
     "(text-cut), characters the file changes (text-changed: outside\n"
     "ISO-8859-1 in BBS and Telepay; other than letters, digits, space and\n"
     "/ - ? : ( ) . , ' + in ISO 20022) and a negative amount written as\n"
     "its magnitude (amount-negative).",
     "0  no error finding (with --strict: no finding at all).\n"
     "1  an error finding (with --strict: any finding), \"no known kind of\n"
     "   file\" or \"unsupported version N of MESSAGE\".\n"
     "2  the file cannot be opened.",
     "sorvalen check ocr.txt\n"
     "sorvalen check --strict camt054.xml\n"
     "sorvalen check --format bbs --type domestic examples/domestic.json"},

    {"validate", "sorvalen validate - check an XML file against its schema",
     "sorvalen validate FILE [--schema XSD]",
     "Checks the XML file against the pain.001.001.03 schema, or against the\n"
     "schema file given. Prints \"valid\", or the validator's reason (with\n"
     "a hint for an empty postal place, bank identifier code or payment\n"
     "text) on standard error. The pain.001.001.03.xsd file is looked for\n"
     "in $SORVALEN_SCHEMA_DIR, the folder of the installed library and\n"
     "<prefix>/share/sorvalen. A document with a DOCTYPE is not loaded.",
     "0  valid.\n"
     "1  not valid, not loadable, or the schema cannot be loaded: the reason.",
     "sorvalen validate pain.001.xml\n"
     "sorvalen validate camt.055.xml --schema camt.055.001.01.xsd"},

    {"hash", "sorvalen hash - print the digest of an XML file", "sorvalen hash FILE",
     "Prints GetHashOfFile of the XML file's text: the Base64 SHA-256 digest\n"
     "of the document as the library renders it (the bytes of the approval\n"
     "package's payment file entry).",
     "0  the digest was printed.\n"
     "1  \"Cant load paymentfileSB\": the file holds no loadable XML.",
     "sorvalen hash pain.001.xml"},

    {"asic", "sorvalen asic - build the ASiC-E approval package of a pain.001 file",
     "sorvalen asic --name NAME --ssn SSN --auth-ref REF [--auth-time T]\n"
     "              --out OUT.asice FILE",
     "Runs GetNetsAsicPackage on the XML file's text and writes the archive\n"
     "to OUT.asice: the payment file under NAME, an approval data document\n"
     "with the approver's national identity number and BankID\n"
     "authentication reference, and a manifest with the SHA-256 digests of\n"
     "both. No signature is added. --auth-time is accepted and not used.\n"
     "The archive is written beside OUT.asice and moved into place when\n"
     "complete; a symbolic link at OUT.asice is refused.",
     "0  the archive was written.\n"
     "1  the library refused (\"Cant load paymentfileSB\", ...).\n"
     "2  usage error, or OUT.asice cannot be written (an earlier file of\n"
     "   that name is left as it was, and no partial file).",
     "sorvalen asic --name pain.001.xml --ssn 01017012345 \\\n"
     "    --auth-ref 9578-6000-4-123456 --out approval.asice pain.001.xml"},

    {"codes", "sorvalen codes - print the text of an ISO 20022 code",
     "sorvalen codes status|cancellation|reason CODE",
     "Prints the text of a transaction or group status code (status), a\n"
     "cancellation status code (cancellation) or a status reason code\n"
     "(reason), as the readers put it into the payments. Status and\n"
     "cancellation texts hold the name and the definition separated by\n"
     "CR LF. An unknown code prints an empty line.",
     "0  the text (or the empty line) was printed.\n"
     "2  usage error: an unknown table or option, a missing argument.",
     "sorvalen codes status RJCT\n"
     "sorvalen codes reason AC01"},
};

// Linear search by exact name, with the empty view standing for the main command. The pointer
// leads into the constant table, so it stays valid and the caller frees nothing; nullptr means
// there is no page.
const ManPage* FindPage(std::string_view command) {
  for (const ManPage& p : kPages)
    if (p.command == command) return &p;
  return nullptr;
}

// Prints the title at the left edge, then the text line by line, then one blank line that parts it
// from the next section. For "a\nb" (size 3) the first pass takes 0 to 1 and prints a, the second
// takes 2 to 3 and prints b; start is then 4 and the loop ends.
void Section(std::ostringstream& out, std::string_view title, std::string_view text) {
  out << title << '\n';
  std::size_t start = 0;
  // The test is <= and not <: an empty text still gives one pass and so one empty line, and a text
  // ending in a line break gives a last empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line has no break after it. Without this, end would stay npos, end + 1 would wrap
    // to 0 and the loop would begin again at the top.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // A blank line gets no indent, so it leaves no trailing spaces in the output.
    if (!line.empty()) out << "       " << line;
    out << '\n';
    start = end + 1;
  }
  // make_help counts on this blank line: it cuts the one after the last section.
  out << '\n';
}

// "--format F", "-h,--help", "FILE" (a positional shows its value name).
std::string OptionLabel(const CLI::Option* opt) {
  // An option with a short or long name is shown by its names; one with neither is a positional
  // and is shown by its value name below.
  if (opt->nonpositional()) {
    // false asks for the option names rather than the positional one, true for all of them joined
    // by commas.
    std::string label = opt->get_name(false, true);
    // A flag takes no value and has type size 0, so --strict stands alone, while --giro is
    // followed by ACCOUNT.
    if (opt->get_type_size() != 0 && !opt->get_type_name().empty())
      label += " " + opt->get_type_name();
    return label;
  }
  const std::string type = opt->get_type_name();  // "TABLE:{status,...}" with a validator
  // Cuts off what CLI11 adds for a validator, so the table argument of codes shows as TABLE.
  // Without a colon find gives npos, and substr then keeps the whole name, such as FILE.
  return type.substr(0, type.find(':'));
}

// Prints each option as a label and its description, in the order given. Descriptions start after
// 29 characters (7 + 22) and are not wrapped, so a long one runs on past the width of the page
// texts.
void OptionLines(std::ostringstream& out, const std::vector<const CLI::Option*>& options) {
  constexpr std::size_t kColumn = 22;
  for (const CLI::Option* opt : options) {
    const std::string label = OptionLabel(opt);
    out << "       " << label;
    // At least two spaces must part label and description. A label of 20 characters still fits;
    // one of 21 makes 23 > 22, and its description moves to the next line at the same column. The
    // test also keeps the unsigned kColumn - label.size() below from wrapping. "--format F" has 10
    // characters and gets 12 spaces.
    if (label.size() + 2 > kColumn)
      out << '\n' << std::string(7 + kColumn, ' ');
    else
      out << std::string(kColumn - label.size(), ' ');
    out << opt->get_description() << '\n';
  }
}

}  // namespace

// CLI11 calls this when help is asked for. name and mode matter only to the fallback: a page
// brings its own heading and looks the same in each mode. The order of the sections is fixed by
// the order of the calls here, with COMMANDS printed for the main command alone.
std::string ManPageFormatter::make_help(const CLI::App* app, std::string name,
                                        CLI::AppFormatMode mode) const {
  const bool main_command = app->get_parent() == nullptr;
  // The main command is looked up as "" whatever name the app was given, a subcommand by the name
  // it was added under.
  const ManPage* page = FindPage(main_command ? std::string_view() : app->get_name());
  // Keeps help working for a subcommand added before its page is written, in CLI11's own layout.
  if (page == nullptr) return CLI::Formatter::make_help(app, std::move(name), mode);

  std::ostringstream out;
  Section(out, "NAME", page->name);
  Section(out, "SYNOPSIS", page->synopsis);
  Section(out, "DESCRIPTION", page->description);
  if (main_command) {
    // Gathered in a stream of its own, since Section takes a finished text and indents its lines.
    std::ostringstream commands;
    // The empty filter asks CLI11 for all subcommands, in the order they were added. The overload
    // without an argument gives just those met on the command line, which would leave the list
    // short or empty.
    for (const CLI::App* sub : app->get_subcommands({})) {
      std::string label = sub->get_name();
      // Pads names to 12 characters so that the descriptions line up: validate (8) gets 4 spaces.
      // A name of 11 would grow to 13, so resize never cuts a name and at least two spaces remain.
      label.resize(std::max<std::size_t>(label.size() + 2, 12), ' ');
      commands << label << sub->get_description() << '\n';
    }
    std::string text = commands.str();
    // Section would turn the last line break into an extra blank line. The test is needed because
    // pop_back on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    Section(out, "COMMANDS", text);
  }

  // Positionals first, then the options; a subcommand also lists --now of the main command.
  std::vector<const CLI::Option*> options;
  // Two passes, because get_options gives the order of adding: write adds its input file last, yet
  // INPUT.json is to stand first. The vector only borrows the pointers; the options belong to
  // their app.
  for (const CLI::Option* opt : app->get_options())
    if (!opt->nonpositional()) options.push_back(opt);
  for (const CLI::Option* opt : app->get_options())
    if (opt->nonpositional()) options.push_back(opt);
  if (!main_command) {
    // --now belongs to the main command, so the subcommand's own list lacks it. The parent exists
    // here, as main_command is false. get_name() gives the long name with its dashes; if the
    // option is renamed, the test below must follow, or it drops out of the subcommand pages
    // without an error.
    for (const CLI::Option* opt : app->get_parent()->get_options())
      if (opt->get_name() == "--now") options.push_back(opt);
  }
  std::ostringstream option_lines;
  OptionLines(option_lines, options);
  // Written straight to out: OptionLines has already indented the lines, and Section would do it a
  // second time. The closing '\n' stands for the blank line Section would give.
  out << "OPTIONS\n" << option_lines.str() << '\n';

  // A page without its own status 2 gets the common one.
  std::string exit_status(page->exit_status);
  // The line break in the search keeps a "2  " in the middle of a line from counting, and it works
  // because no page begins with status 2. The page of read has 0 and 1 alone and gets the common
  // text; that of write has its own status 2 and keeps it.
  if (!main_command && exit_status.find("\n2  ") == std::string::npos)
    exit_status += "\n" + std::string(kUsageExit);
  Section(out, "EXIT STATUS", exit_status);
  Section(out, "EXAMPLES", page->examples);
  std::string text = out.str();
  text.pop_back();  // one blank line too many at the end
  return text;
}

// Returned as the base type, so a caller can install it without knowing the class. CLI11 copies an
// app's formatter to a subcommand at the moment the subcommand is added, so it has to be set on
// the main command before the Add...Command calls for their pages to be used.
std::shared_ptr<CLI::FormatterBase> MakeManPageFormatter() {
  return std::make_shared<ManPageFormatter>();
}

}  // namespace sorvalen::cli
