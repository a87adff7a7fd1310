#include "platform/received_xml.h"

#include <libxml/parser.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

namespace sorvalen {

namespace xml_detail {

template <class T>
void MappedArray<T>::Grow(std::size_t at_least) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t old_bytes = capacity_ * sizeof(T);
  std::size_t bytes = std::max<std::size_t>(old_bytes * 2, 64 * 1024);
  if (at_least > std::numeric_limits<std::size_t>::max() / sizeof(T) / 2) throw std::bad_alloc();
  bytes = std::max(bytes, at_least * sizeof(T));
  bytes = (bytes + page - 1) / page * page;
  void* p = data_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                             : ::mremap(data_, old_bytes, bytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<T*>(p);
  capacity_ = bytes / sizeof(T);
}

template <class T>
void MappedArray<T>::Release() noexcept {
  if (data_ != nullptr) ::munmap(data_, capacity_ * sizeof(T));
  data_ = nullptr;
  size_ = capacity_ = 0;
}

template class MappedArray<ReceivedXml::Element>;
template class MappedArray<ReceivedXml::Attribute>;
template class MappedArray<char>;
template class MappedArray<std::uint8_t>;

}  // namespace xml_detail

namespace {

// A tree refuses a run of text longer than this (libxml2's limit for one text node without
// XML_PARSE_HUGE), and so must this document, to load exactly what ParseXml loads.
constexpr std::uint64_t kMaxTextNode = 10'000'000;

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

}  // namespace

// Builds a ReceivedXml from the events of one parse.
class ReceivedXmlBuilder {
 public:
  explicit ReceivedXmlBuilder(ReceivedXml& doc) : doc_(doc) {
    doc_.names_.emplace_back();
    doc_.elements_.push_back(ReceivedXml::Element{0, 0, ReceivedXml::kNoName, 0, 0, 0});
    AddLine(0, 0);
  }

  XmlEvents Events() {
    XmlEvents e;
    e.start_tag = OnStart;
    e.end = OnEnd;
    e.text = OnText;
    e.cdata = OnCdata;
    e.other = OnOther;
    e.user = this;
    e.refusal = &refusal_;
    return e;
  }

  void Finish() {
    ReceivedXml::Element& document = doc_.elements_[0];
    document.end = static_cast<std::uint32_t>(doc_.elements_.size());
    document.text_end = doc_.text_.size();
  }

  // Nothing can be thrown through the parser: the parse is stopped, and the caller learns of it
  // afterwards as the std::bad_alloc it was.
  void OutOfMemory() {
    out_of_memory_ = true;
    refusal_ = kTooLarge;
  }
  bool out_of_memory() const { return out_of_memory_; }

 private:
  static ReceivedXmlBuilder& Of(void* user) { return *static_cast<ReceivedXmlBuilder*>(user); }

  static void OnStart(void* user, const XmlStartTag& tag) {
    try {
      Of(user).Start(tag);
    } catch (const std::bad_alloc&) {
      Of(user).OutOfMemory();
    }
  }
  static void OnEnd(void* user) {
    ReceivedXmlBuilder& b = Of(user);
    if (b.current_ == 0) return;
    ReceivedXml::Element& e = b.doc_.elements_[b.current_];
    e.end = static_cast<std::uint32_t>(b.doc_.elements_.size());
    e.text_end = b.doc_.text_.size();
    b.current_ = e.parent;
    b.run_ = 0;
  }
  static void OnText(void* user, const xmlChar* text, int length) {
    ReceivedXmlBuilder& b = Of(user);
    if (length <= 0) return;
    if (b.run_ > 0 && b.run_ + static_cast<std::uint64_t>(length) > kMaxTextNode) {
      b.refusal_ = "xmlSAX2Characters: huge text node";
      return;
    }
    b.run_ += static_cast<std::uint64_t>(length);
    b.Append(text, length);
  }
  static void OnCdata(void* user, const xmlChar* text, int length) {
    ReceivedXmlBuilder& b = Of(user);
    b.run_ = 0;
    if (length > 0) b.Append(text, length);
  }
  static void OnOther(void* user) { Of(user).run_ = 0; }

  void Append(const xmlChar* text, int length) {
    try {
      doc_.text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
  }

  void Start(const XmlStartTag& tag) {
    run_ = 0;
    if (doc_.elements_.size() >= std::numeric_limits<std::uint32_t>::max() - 1 ||
        doc_.attributes_.size() + static_cast<std::size_t>(tag.attribute_count) >=
            std::numeric_limits<std::uint32_t>::max()) {
      refusal_ = kTooLarge;
      return;
    }
    for (int i = 0; i < tag.namespace_count; ++i) {
      const std::string_view uri = View(tag.namespaces[2 * i + 1]);
      if (namespaces_seen_.emplace(uri).second) doc_.namespaces_.emplace_back(uri);
    }
    const auto index = static_cast<std::uint32_t>(doc_.elements_.size());
    if (index == 1 && tag.uri != nullptr) doc_.root_namespace_ = View(tag.uri);
    // A tree names an element or attribute whose prefix was never declared by its qualified
    // name, without a namespace.
    const std::uint32_t name = tag.prefix != nullptr && tag.uri == nullptr
                                   ? QualifiedNameNumber(tag.prefix, tag.local_name)
                                   : NameNumber(tag.local_name);
    doc_.elements_.push_back(ReceivedXml::Element{
        current_, index + 1, name, static_cast<std::uint32_t>(doc_.attributes_.size()),
        doc_.text_.size(), doc_.text_.size()});
    AddLine(index, tag.line);
    for (int i = 0; i < tag.attribute_count; ++i) {
      const xmlChar* const* a = tag.attributes + 5 * i;
      ReceivedXml::Attribute attribute{NameNumber(a[0]),
                                       a[1] != nullptr ? NameNumber(a[1]) : ReceivedXml::kNoName,
                                       doc_.attribute_text_.size(), 0};
      if (a[1] != nullptr && a[2] == nullptr) {
        attribute.name = QualifiedNameNumber(a[1], a[0]);
        attribute.prefix = ReceivedXml::kNoName;
      }
      // The parser writes each "&" of a value as "&#38;" (its values are decoded otherwise).
      const char* p = reinterpret_cast<const char*>(a[3]);
      const char* const end = reinterpret_cast<const char*>(a[4]);
      while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', end - p));
        const char* stop = amp != nullptr ? amp : end;
        doc_.attribute_text_.append(p, stop - p);
        if (amp == nullptr) break;
        doc_.attribute_text_.push_back('&');
        p = amp + 1;
        if (end - p >= 4 && std::memcmp(p, "#38;", 4) == 0) p += 4;
      }
      attribute.value_end = doc_.attribute_text_.size();
      doc_.attributes_.push_back(attribute);
    }
    current_ = index;
  }

  void AddLine(std::uint32_t index, std::uint32_t line) {
    line = std::max(line, last_line_);  // document order never goes back a line
    if (index % ReceivedXml::kLineMark == 0) doc_.line_marks_.push_back(line);
    const std::uint32_t step = line - last_line_;
    if (step >= ReceivedXml::kLineJump) {
      doc_.line_steps_.push_back(ReceivedXml::kLineJump);
      doc_.line_jumps_.emplace_back(index, line);
    } else {
      doc_.line_steps_.push_back(static_cast<std::uint8_t>(step));
    }
    last_line_ = line;
  }

  // The number of an interned name; names of one parse are interned by the parser (one pointer
  // per distinct name), which a small cache in front of the table makes use of.
  std::uint32_t NameNumber(const xmlChar* name) {
    const auto key = reinterpret_cast<std::uintptr_t>(name);
    Cached& slot = cache_[(key >> 3) % cache_.size()];
    if (slot.name == name && name != nullptr) return slot.number;
    slot = Cached{name, NumberOf(View(name))};
    return slot.number;
  }

  std::uint32_t QualifiedNameNumber(const xmlChar* prefix, const xmlChar* local_name) {
    std::string qualified(View(prefix));
    qualified += ':';
    qualified += View(local_name);
    return NumberOf(qualified);
  }

  std::uint32_t NumberOf(std::string_view text) {
    auto& numbers = doc_.name_numbers_;
    auto it = numbers.find(text);
    if (it == numbers.end()) {
      const std::string& kept = doc_.names_.emplace_back(text);
      it = numbers.emplace(kept, static_cast<std::uint32_t>(doc_.names_.size() - 1)).first;
    }
    return it->second;
  }

  struct Cached {
    const xmlChar* name = nullptr;
    std::uint32_t number = 0;
  };
  ReceivedXml& doc_;
  std::uint32_t current_ = 0;
  std::uint64_t run_ = 0;  // length of the text run being read
  std::uint32_t last_line_ = 0;
  std::string refusal_;
  bool out_of_memory_ = false;
  std::array<Cached, 256> cache_{};
  std::unordered_set<std::string> namespaces_seen_;  // the URIs in doc_.namespaces_
};

std::shared_ptr<const ReceivedXml> ReceivedXml::Parse(std::string_view bytes, std::string* error,
                                                      XmlInput input) {
  std::shared_ptr<ReceivedXml> doc(new ReceivedXml());
  {
    ReceivedXmlBuilder builder(*doc);
    const bool parsed = ParseXmlEvents(bytes, builder.Events(), nullptr, error, input);
    if (builder.out_of_memory()) throw std::bad_alloc();
    if (!parsed) return nullptr;
    builder.Finish();
  }
  if (doc->elements_.size() < 2) {  // no root element: never well-formed, kept for safety
    if (error != nullptr) *error = kNotWellFormed;
    return nullptr;
  }
  return doc;
}

std::shared_ptr<const ReceivedXml> ReceivedXml::ParseFile(const std::string& path,
                                                          std::string* error) {
  std::string bytes;
  if (!ReadXmlFile(path, bytes, error)) return nullptr;
  return Parse(bytes, error);
}

std::uint32_t ReceivedXml::Line(std::uint32_t index) const {
  if (index >= line_steps_.size()) return 0;
  const std::uint32_t mark = index / kLineMark;
  std::uint32_t line = line_marks_[mark];
  for (std::uint32_t i = mark * kLineMark + 1; i <= index; ++i) {
    const std::uint8_t step = line_steps_[i];
    if (step != kLineJump) {
      line += step;
      continue;
    }
    const auto jump = std::lower_bound(line_jumps_.begin(), line_jumps_.end(), i,
                                       [](const std::pair<std::uint32_t, std::uint32_t>& j,
                                          std::uint32_t at) { return j.first < at; });
    if (jump != line_jumps_.end() && jump->first == i) line = jump->second;
  }
  return line;
}

namespace {

// Where the last walk over the children of a parent stopped (XNode::Path).
struct SiblingWalk {
  const ReceivedXml* doc = nullptr;
  std::size_t size = 0;  // the document's, so that a new one at the same address is told apart
  std::uint32_t parent = 0;
  std::uint32_t name = 0;
  std::uint32_t child = 0;  // the walk's next child
  std::size_t before = 0;   // the children of the name before it
};
thread_local std::array<SiblingWalk, 8> tl_walks;

}  // namespace

std::uint32_t XNode::Line() const { return doc_ != nullptr ? doc_->Line(index_) : 0; }

std::string XNode::Path() const {
  if (doc_ == nullptr || index_ == 0 || index_ >= doc_->size()) return {};
  std::vector<std::string> steps;
  for (std::uint32_t at = index_; at != 0; at = doc_->element(at).parent) {
    const ReceivedXml::Element& e = doc_->element(at);
    const ReceivedXml::Element& parent = doc_->element(e.parent);
    // The children of parent are parent's number + 1, then each one's end, up to parent's end.
    // Findings come in document order: the count of the last walk over these siblings goes on
    // from where it stopped, so that many findings below one parent walk its children once.
    SiblingWalk& walk = tl_walks[e.parent % tl_walks.size()];
    if (walk.doc != doc_ || walk.size != doc_->size() || walk.parent != e.parent ||
        walk.name != e.name || walk.child > at) {
      walk = SiblingWalk{doc_, doc_->size(), e.parent, e.name, e.parent + 1, 0};
    }
    std::uint32_t child = walk.child;
    std::size_t before = walk.before;  // siblings of the name before child
    for (; child < at; child = doc_->element(child).end) {
      if (doc_->element(child).name == e.name) ++before;
    }
    walk.child = at;
    walk.before = before;
    bool more = before > 0;
    for (child = e.end; !more && child < parent.end; child = doc_->element(child).end) {
      more = doc_->element(child).name == e.name;
    }
    std::string step(doc_->Name(e.name));
    if (more) step += '[' + std::to_string(before + 1) + ']';
    steps.push_back(std::move(step));
  }
  std::string path;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += *it;
  }
  return path;
}

std::uint32_t ReceivedXml::FindName(std::string_view name) const {
  if (name.empty()) return kNoName;
  const auto it = name_numbers_.find(name);
  return it == name_numbers_.end() ? kNoName : it->second;
}

}  // namespace sorvalen
