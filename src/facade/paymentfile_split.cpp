// Totals per account and splitting a received file into one part per account.
//
// Parts are placed beside the input file, named by InsertFileNameSuffix with "_" + the account
// (made safe for a file name) and, when that name is taken, a counter. A part file never replaces
// an existing file or link (PartWriter); after 1000 taken names the account gets
// no part and m_error says why. Flat parts keep the input's bytes (ISO-8859-1 in and out) with
// CR LF line ends; control totals of the input are copied, not recomputed.
#include <libxml/tree.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bbs/layout.h"
#include "bbs/reader_layout.h"
#include "common/errors.h"
#include "common/file.h"
#include "common/fixed_width.h"
#include "common/messages.h"
#include "common/output_file.h"
#include "common/subroutines.h"
#include "common/xml_query.h"
#include "facade/read_state.h"
#include "iso20022/in/camt054_common.h"
#include "platform/codec.h"
#include "platform/fault_hook.h"
#include "platform/received_xml.h"
#include "platform/xml_dom.h"
#include "platform/xml_tree.h"
#include "sorvalen/paymentfile.h"
#include "telepay/layout.h"
#include "telepay/reader_layout.h"
#include "telepay/telepay_file.h"

namespace sorvalen {
namespace {

enum class SplitMode { kFiles = 1, kObjects = 2 };

constexpr int kMaxCounter = 1000;
constexpr std::size_t kPartsForTwoThreads = 64;
constexpr std::size_t kMaxAccountNameLength = 64;

std::string S(std::string_view v) { return std::string(v); }

// Where a split reports: the facade's m_error, each text after the operation's prefix.
struct SplitErrors {
  std::string& m_error;
  std::string_view prefix;
  void Set(const std::string& text) const { m_error = S(prefix) + text; }
};

// An account text as it may appear in a file name: every character (code point) other than an
// ASCII letter, digit, "-" or "_" becomes "_", and at most 64 characters are kept. Matching
// accounts always uses the original text.
std::string AccountForFileName(std::string_view account) {
  std::string out;
  for (std::size_t i = 0; i < account.size() && out.size() < kMaxAccountNameLength;) {
    const auto c = static_cast<unsigned char>(account[i]);
    std::size_t length = 1;
    if (c >= 0x80) {
      while (i + length < account.size() &&
             (static_cast<unsigned char>(account[i + length]) & 0xC0) == 0x80) {
        ++length;
      }
    }
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    out += keep ? static_cast<char>(c) : '_';
    i += length;
  }
  return out;
}

// Chooses target names and creates the part files of one split. In files mode the parts are
// collected (Stage), then written beside their first candidate names on two threads, synced all
// at once and each moved to the first of its names that is free, in the order staged
// (PlaceStaged); no existing file (nor a symbolic link) is ever replaced, and a name another
// writer takes in between is skipped. Fault hook names: "split.create" (the file cannot be
// created), "split.write" (the disk is full once every byte is written); while a test arms any
// name the parts are written on the calling thread only.
class PartWriter {
 public:
  PartWriter(std::string input, const SplitErrors& errors)
      : input_(std::move(input)), errors_(errors) {}

  // Files mode: the part of account g, written by PlaceStaged.
  void Stage(const std::string& g, std::string bytes) {
    staged_.push_back({g, std::move(bytes), nullptr, {}});
  }

  // Files mode: the account and name of each staged part that was written and placed, in the
  // order staged.
  std::vector<std::pair<std::string, std::string>> PlaceStaged() {
    std::vector<std::pair<std::string, std::string>> placed;
    WriteStaged();
    bool any = false;
    for (Part& part : staged_) {
      if (!part.error.empty()) errors_.Set(part.error);
      any = any || part.file != nullptr;
    }
    if (!any) {
      staged_.clear();
      return placed;
    }
    std::string folder, name;
    OutputFile::SplitPath(input_, folder, name);
    OutputBatch batch(folder);
    std::string error;
    if (!batch.Start(error)) {
      errors_.Set(error);
      staged_.clear();  // the temporary files are removed
      return placed;
    }
    for (Part& part : staged_) {
      if (part.file == nullptr) continue;
      std::optional<std::string> target = FirstFree(part.g, [&](const std::string& candidate) {
        const OutputFile::Placed done = part.file->CommitAs(candidate);
        if (done == OutputFile::Placed::kFailed) errors_.Set(part.file->m_error);
        return done;
      });
      if (target) placed.emplace_back(part.g, std::move(*target));
      part.file.reset();
    }
    staged_.clear();
    return placed;
  }

  // Objects mode: a name for account g that is free now (nothing is created).
  std::optional<std::string> FreeName(const std::string& g) {
    return FirstFree(g, [](const std::string& candidate) {
      return cFile::FileExist(candidate) ? OutputFile::Placed::kTaken : OutputFile::Placed::kDone;
    });
  }

 private:
  // "_" + text, built by appending (GCC 12 warns falsely of an overlap in "_" + a temporary).
  static std::string Suffix(const std::string& text) {
    std::string out("_");
    out += text;
    return out;
  }

  std::string FirstCandidate(const std::string& g) const {
    return InsertFileNameSuffix(input_, Suffix(AccountForFileName(g)), false);
  }

  // The first candidate name for g, not used before in this split, that take accepts.
  template <typename Try>
  std::optional<std::string> FirstFree(const std::string& g, Try take) {
    std::string candidate = FirstCandidate(g);
    for (int k = 0; k <= kMaxCounter; ++k) {
      if (k > 0) candidate = InsertFileNameSuffix(candidate, Suffix(std::to_string(k)), true);
      if (used_.count(candidate)) continue;
      const OutputFile::Placed placed = take(candidate);
      if (placed == OutputFile::Placed::kTaken) continue;
      if (placed == OutputFile::Placed::kFailed) return std::nullopt;
      used_.insert(candidate);
      return candidate;
    }
    errors_.Set(S(msg::kSplitNoFreeName) + g);
    return std::nullopt;
  }

  struct Part {
    std::string g;
    std::string bytes;                   // until written
    std::unique_ptr<OutputFile> file;    // written, sealed and waiting for its name
    std::string error;                   // why it could not be written
  };

  // Writes one part to a temporary file beside its first candidate name.
  void Write(Part& part) const noexcept {
    try {
      const std::string candidate = FirstCandidate(part.g);
      if (fault::ShouldFail("split.create")) {
        part.error = S(msg::kSplitCannotCreate) + candidate + ": " + std::strerror(EACCES);
      } else {
        auto file = std::make_unique<OutputFile>();
        if (!file->Open(candidate, OutputFile::Existing::kKeep, OutputFile::Sync::kLater) ||
            !file->Write(part.bytes) || !file->Seal()) {
          part.error = file->m_error;
        } else if (fault::ShouldFail("split.write")) {
          part.error = S(msg::kSplitCannotWrite) + candidate + ": " + std::strerror(ENOSPC);
        } else {
          part.file = std::move(file);
        }
      }
    } catch (...) {
      part.file.reset();
      part.error = S(msg::kOutOfMemory);
    }
    std::string().swap(part.bytes);
  }

  // Writes every staged part. Creating many files is mostly the file system's work, which two
  // threads share well; the parts keep their order whichever thread writes them.
  void WriteStaged() {
    std::atomic<std::size_t> next{0};
    const auto work = [&]() noexcept {
      for (std::size_t i = next++; i < staged_.size(); i = next++) Write(staged_[i]);
    };
    std::optional<std::thread> helper;
    if (staged_.size() >= kPartsForTwoThreads && !fault::AnyArmed()) {
      try {
        helper.emplace(work);
      } catch (...) {  // no thread to be had: this one writes them all
      }
    }
    work();
    if (helper) helper->join();
  }

  std::string input_;
  const SplitErrors& errors_;
  std::set<std::string> used_;
  std::vector<Part> staged_;
};

// The lines of a flat input file, decoded as ISO-8859-1; nothing (error set) when it cannot be
// opened.
std::optional<std::vector<std::string>> ReadLines(const std::string& filename,
                                                  const SplitErrors& errors) {
  cFile in;
  in.encoding = Encoding::kIso8859_1;
  if (!in.OpenFile(filename, false, false)) {
    errors.Set(in.m_error);
    return std::nullopt;
  }
  std::vector<std::string> lines;
  while (!in.IsEof()) lines.push_back(in.ReadLine());
  in.Closefile();
  return lines;
}

std::string FlatBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += EncodeText(line, Encoding::kIso8859_1) + "\r\n";
  return out;
}

Paymentfile PartFromFile(const std::string& name) {
  Paymentfile part;
  part.Setfilename(name);
  return part;
}

// The lines of each account's part, gathered in one pass over the input; accounts not split
// for are left out.
class PartLines {
 public:
  explicit PartLines(const Collection<std::string>& giros) {
    for (const std::string& g : giros) lines_.try_emplace(g);
  }
  // The part of account (nullptr when it gets none).
  std::vector<std::string>* Of(const std::string& account) {
    const auto it = lines_.find(account);
    return it == lines_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, std::vector<std::string>> lines_;
};

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// Telepay receipt: per account, every batch holding a transfer from it, with its BETFOR00, the
// matching transfers and the records that follow each, and its BETFOR99 (once).
void SplitTelepay(const std::vector<std::string>& lines, const Collection<std::string>& giros,
                  PartWriter& writer, Collection<Paymentfile>& result) {
  PartLines parts(giros);
  cTelepay reader;
  std::vector<std::string> betfor00;
  // The batch being read: its records so far for each account with a transfer in it, in the
  // order of their first transfers, and the account of the last transfer (nullptr: none).
  std::vector<std::pair<std::vector<std::string>*, std::vector<std::string>>> batch;
  std::unordered_map<const std::vector<std::string>*, std::size_t> in_batch;
  std::vector<std::string>* current = nullptr;
  const Field& header = FieldOf(telepay::kReadJoined, "receipt_header");
  const Field& record_type = FieldOf(telepay::kRecordHead, "record_type");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A record starts "AH20" (id, version and a return code "0..").
    if (SubFieldView(lines[i], header.start, header.width(), false).substr(0, 4) != "AH20") {
      continue;
    }
    // A record is this line and the next three, each cut or padded to 80 characters so that a
    // short line does not shift the fields after it. Missing lines at the end count as blank.
    std::vector<std::string> four;
    std::string record;
    for (std::size_t j = i; j < i + 4; ++j) {
      const std::string line = j < lines.size() ? lines[j] : std::string();
      if (j < lines.size()) four.push_back(line);
      record += PadField(line, telepay::kLineLength, Align::Left, ' ');
    }
    i += 3;
    const std::string type_text = Take(record, record_type);
    int type = -1;
    if (!type_text.empty() && type_text.find_first_not_of("0123456789") == std::string::npos) {
      type = std::stoi(type_text);
    }
    Payment payment;
    if (type >= 0) reader.InterpretBetfor(static_cast<std::int16_t>(type), record, payment);

    if (type == 0) {
      betfor00 = four;
      batch.clear();
      in_batch.clear();
      current = nullptr;
      continue;
    }
    if (type == 1 || type == 21) {
      current = parts.Of(payment.GiroPaidFrom);
      if (current != nullptr && in_batch.try_emplace(current, batch.size()).second)
        batch.emplace_back(current, std::vector<std::string>());
    }
    if (type == 99) {
      for (auto& [part, records] : batch) {
        Append(*part, betfor00);
        Append(*part, records);
        Append(*part, four);
      }
      batch.clear();
      in_batch.clear();
      current = nullptr;
    } else if (current != nullptr) {
      Append(batch[in_batch.at(current)].second, four);
    }
  }
  for (const std::string& g : giros) writer.Stage(g, FlatBytes(*parts.Of(g)));
  for (auto& [g, name] : writer.PlaceStaged()) result.Add(PartFromFile(name), name);
}

// BBS receipt from the clearing house: shipment start and end always, each assignment (from a
// start record "NY..20" to the next) only for its own account.
void SplitBbs(const std::vector<std::string>& lines, const Collection<std::string>& giros,
              PartWriter& writer, Collection<Paymentfile>& result) {
  // Each account's own lines and the shipment lines every part holds, as line numbers; a part
  // is the two merged in the order of the input.
  std::unordered_map<std::string, std::vector<std::size_t>> own;
  for (const std::string& g : giros) own.try_emplace(g);
  std::vector<std::size_t> shipment;
  std::vector<std::size_t>* current = own.count("") ? &own[""] : nullptr;
  const Field& record_code = FieldOf(bbs::kReadJoined, "record_code");
  const Field& format = FieldOf(bbs::kRecordKind, "format");
  const Field& kind = FieldOf(bbs::kRecordKind, "record_type");
  const Field& debit_account = FieldOf(bbs::kRec20, "debit_account");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string head = Take(line, record_code);
    if (head == "NY000010" || head == "NY000089") {
      shipment.push_back(i);
      continue;
    }
    // Any assignment start (OCR, AvtaleGiro and direct remittance alike), as the reader has it.
    if (Take(line, format) == "NY" && Take(line, kind) == "20") {
      const auto it = own.find(Take(line, debit_account));
      current = it == own.end() ? nullptr : &it->second;
    }
    if (current != nullptr) current->push_back(i);
  }
  for (const std::string& g : giros) {
    const std::vector<std::size_t>& mine = own[g];
    std::vector<std::size_t> numbers;
    numbers.reserve(mine.size() + shipment.size());
    std::merge(mine.begin(), mine.end(), shipment.begin(), shipment.end(),
               std::back_inserter(numbers));
    std::string bytes;
    for (const std::size_t i : numbers)
      bytes += EncodeText(lines[i], Encoding::kIso8859_1) + "\r\n";
    writer.Stage(g, std::move(bytes));
  }
  for (auto& [g, name] : writer.PlaceStaged()) result.Add(PartFromFile(name), name);
}

// The camt.054 source as the reading takes it (fileSB as UTF-8 text, else fileBD's bytes, else
// the named file's), parsed twice from the same bytes: the received document finds the
// notifications and their accounts exactly as the reading does, and the tree holds the elements
// that are copied into the parts, comments and prefixes included. parsed: the received document
// the detection made of the named file, when there is one (it is not parsed again).
class CamtSource {
 public:
  bool Load(Paymentfile& file, std::shared_ptr<const ReceivedXml> parsed) {
    std::string file_bytes;
    std::string_view bytes;
    XmlInput input = XmlInput::kBytes;
    if (const auto sb = file.fileSB()) {
      bytes = sb->GetAsString();
      input = XmlInput::kUtf8Text;
    } else if (const auto bd = file.fileBD()) {
      bytes = bd->bytes();
    } else if (ReadXmlFile(file.filename(), file_bytes)) {
      bytes = file_bytes;
    } else {
      return false;
    }
    doc_ = parsed && file_bytes.data() == bytes.data() ? std::move(parsed)
                                                       : ReceivedXml::Parse(bytes, nullptr, input);
    if (!doc_ || !dom_.LoadXml(bytes, input)) return false;
    // One parse of the same bytes: the tree's elements in document order are the document's.
    elements_.reserve(doc_->size());
    elements_.push_back(nullptr);  // the document node
    xmlNode* const root = dom_.DocumentElement();
    for (xmlNode* n = root; n != nullptr;) {
      if (n->type == XML_ELEMENT_NODE) {
        elements_.push_back(n);
        if (n->children != nullptr) {
          n = n->children;
          continue;
        }
      }
      while (n != nullptr && n != root && n->next == nullptr) n = n->parent;
      n = n == nullptr || n == root ? nullptr : n->next;
    }
    return elements_.size() == doc_->size();
  }

  XNode Document() const { return doc_->Document(); }
  const std::string& RootNamespace() const { return doc_->RootNamespace(); }
  // The tree's element for a node of the document (nullptr for none).
  xmlNode* Element(XNode node) const { return node ? elements_[node.index()] : nullptr; }

 private:
  std::shared_ptr<const ReceivedXml> doc_;
  DomDocument dom_;
  std::vector<xmlNode*> elements_;  // [i]: element number i of doc_ (0: none)
};

// A deep copy of node appended to parent (of another document), with the namespaces declared
// above parent reused instead of declared again on the copy.
bool AppendCopy(xmlNode* parent, xmlNode* node) {
  xmlNode* copy = nullptr;
  if (xmlDOMWrapCloneNode(nullptr, node->doc, node, &copy, parent->doc, parent, 1, 0) != 0 ||
      copy == nullptr) {
    return AppendChild(parent, node) != nullptr;
  }
  if (xmlAddChild(parent, copy) == nullptr) {
    xmlFreeNode(copy);
    return false;
  }
  return true;
}

// Whether the element's subtree reads the same on its own under a root that declares only
// namespace as its default: every element in that namespace without a prefix, no namespace
// declared inside, no attribute in a namespace.
bool StandsAlone(const xmlNode* top, const std::string& namespace_uri) {
  for (const xmlNode* n = top; n != nullptr;) {
    if (n->type == XML_ELEMENT_NODE) {
      if (n->nsDef != nullptr) return false;
      if (n->ns == nullptr ? !namespace_uri.empty()
                           : n->ns->prefix != nullptr || n->ns->href == nullptr ||
                                 namespace_uri != reinterpret_cast<const char*>(n->ns->href)) {
        return false;
      }
      for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (a->ns != nullptr) return false;
      }
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    while (n != nullptr && n != top && n->next == nullptr) n = n->parent;
    n = n == nullptr || n == top ? nullptr : n->next;
  }
  return true;
}

// The part document of one account: the source's group header (may be absent) and the
// account's notifications, under a root in the namespace of the source's root element. Its text
// is the element tree's rendering (one declaration), the comments of the copied nodes kept;
// nothing when it cannot be rendered. Elements that stand alone (the usual case) are rendered
// from the source as they are; otherwise they are copied into a new document first, which
// declares the namespaces they use.
std::optional<std::string> CamtPart(const CamtSource& source, xmlNode* header,
                                    const std::vector<xmlNode*>& notifications) {
  const std::string& namespace_uri = source.RootNamespace();
  bool alone = header == nullptr || StandsAlone(header, namespace_uri);
  for (std::size_t i = 0; alone && i < notifications.size(); ++i)
    alone = StandsAlone(notifications[i], namespace_uri);
  if (alone) {
    XmlTextWriter out;
    XmlElement document("Document");
    if (!namespace_uri.empty()) document.AddAttribute("xmlns", namespace_uri);
    out.Open(document);
    out.Open(XmlElement("BkToCstmrDbtCdtNtfctn"));
    if (header != nullptr) out.Add(XmlElementFromDom(header, true));
    for (const xmlNode* notification : notifications)
      out.Add(XmlElementFromDom(notification, true));
    return std::move(out).Finish().ToXml();
  }
  DomDocument part;
  part.CreateEmpty();
  xmlNode* root = part.CreateElement("Document");
  part.SetDocumentElement(root);
  if (!namespace_uri.empty()) SetAttribute(root, "xmlns", namespace_uri);
  xmlNode* notification_root = part.CreateElement("BkToCstmrDbtCdtNtfctn");
  if (AppendChild(root, notification_root) == nullptr) return std::nullopt;
  xmlSetNs(notification_root, root->ns);
  if (header != nullptr && !AppendCopy(notification_root, header)) return std::nullopt;
  for (xmlNode* notification : notifications) {
    if (!AppendCopy(notification_root, notification)) return std::nullopt;
  }
  return XmlTree::FromDom(root, true).ToXml();
}

// camt.054 notification. Each account's part holds the notifications the reading gives that
// account (iso_in::NotificationAccount), found in one walk of the document. Files mode writes
// each part; objects mode keeps it in memory as the part's fileBD and fileSB, under a name that
// is free but not created.
void SplitCamt(Paymentfile& file, std::shared_ptr<const ReceivedXml> parsed,
               const Collection<std::string>& giros, SplitMode mode,
               PartWriter& writer, Collection<Paymentfile>& result, const SplitErrors& errors) {
  CamtSource source;
  if (!source.Load(file, std::move(parsed))) return;
  const XNode document = source.Document();
  xmlNode* header =
      source.Element(SelectPathNode(document, "Document/BkToCstmrDbtCdtNtfctn/GrpHdr"));
  std::unordered_map<std::string, std::vector<xmlNode*>> by_account;
  const iso_in::NotificationIndex index(document);
  for (const iso_in::NotificationIndex::Entry& n : index.Notifications())
    by_account[iso_in::NotificationAccount(n.node)].push_back(source.Element(n.node));
  const std::vector<xmlNode*> none;
  for (const std::string& g : giros) {
    const auto own = by_account.find(g);
    std::optional<std::string> text =
        CamtPart(source, header, own != by_account.end() ? own->second : none);
    if (!text) {
      errors.Set(S(msg::kSplitCannotRender) + g);
      continue;
    }
    if (mode == SplitMode::kFiles) {
      writer.Stage(g, std::move(*text));
      continue;
    }
    std::optional<std::string> name = writer.FreeName(g);
    if (!name) continue;
    Paymentfile part = PartFromFile(*name);
    part.SetfileBD(std::make_shared<BinaryBuffer>(*text));
    part.SetfileSB(std::make_shared<StringBuffer>(std::move(*text)));
    result.Add(std::move(part), *name);
  }
  for (auto& [g, name] : writer.PlaceStaged()) result.Add(PartFromFile(name), name);
}

}  // namespace

Currency Paymentfile::GetFileSum(const std::string& GiroFilter, bool GetInCurrency) noexcept {
  return Guarded(m_error, msg::kFileSumPrefix, [&] {
    Currency sum;
    const Collection<Payment>* list = payments();
    if (list == nullptr) return sum;
    // A credit notification lists incoming payments even where a reader leaves IsPaymentIn
    // clear.
    const bool all_incoming = IsISO20022() && IsOcr();
    for (const Payment& p : *list) {
      if (p.IsPaymentIn || all_incoming) {
        if (GiroFilter.empty() || GiroFilter == p.Giro) {
          sum += GetInCurrency ? p.CurrencyAmount : p.Amount;
        }
      } else if (GiroFilter.empty() || GiroFilter == p.GiroPaidFrom) {
        sum += GetInCurrency ? p.CurrencyAmount : p.Amount + p.ProvisionAmount();
      }
    }
    return sum;
  });
}

namespace {

Collection<Paymentfile> SplitByAccount(Paymentfile& file,
                                       std::shared_ptr<const ReceivedXml> parsed, SplitMode mode,
                                       const SplitErrors& errors) {
  Collection<Paymentfile> result;
  const Collection<std::string>* giros = file.ListOfPaymentGiros();
  if (giros == nullptr || giros->empty()) return result;
  const bool telepay = file.IsTelepay() && file.IsReceipt();
  const bool bbs = !telepay && file.IsBBS() && file.IsReceipt();
  // A camt.054 credit notification has its accounts as a debit notification has them (one per
  // notification) and splits the same way.
  const bool camt = !telepay && !bbs && file.IsISO20022() && (file.IsReceipt() || file.IsOcr());
  if (!telepay && !bbs && !camt) return result;
  const bool writes_files = telepay || bbs || mode == SplitMode::kFiles;
  if (writes_files && file.filename().empty()) {
    // Without an input file there is no folder to place the parts in.
    errors.Set(S(msg::kSplitNoInputFile));
    return result;
  }
  PartWriter writer(file.filename(), errors);
  if (camt) {
    SplitCamt(file, std::move(parsed), *giros, mode, writer, result, errors);
    return result;
  }
  std::optional<std::vector<std::string>> lines = ReadLines(file.filename(), errors);
  if (!lines) return result;
  if (telepay) {
    SplitTelepay(*lines, *giros, writer, result);
  } else {
    SplitBbs(*lines, *giros, writer, result);
  }
  return result;
}

}  // namespace

std::shared_ptr<const ReceivedXml> Paymentfile::DetectedNamedFile() noexcept {
  EnsureDetected();
  if (file_sb_ || file_bd_ || !read_) return nullptr;
  return read_->detected_doc;
}

Collection<Paymentfile> Paymentfile::SplitFile(const std::string& /*DestinationPath*/) noexcept {
  return Guarded(m_error, msg::kSplitFilePrefix, [&] {
    return SplitByAccount(*this, DetectedNamedFile(), SplitMode::kFiles,
                          {m_error, msg::kSplitFilePrefix});
  });
}

Collection<Paymentfile> Paymentfile::SplitFileObject() noexcept {
  return Guarded(m_error, msg::kSplitFileObjectPrefix, [&] {
    return SplitByAccount(*this, DetectedNamedFile(), SplitMode::kObjects,
                          {m_error, msg::kSplitFileObjectPrefix});
  });
}

}  // namespace sorvalen
