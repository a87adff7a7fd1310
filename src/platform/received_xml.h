// A received XML document held for reading only, in far less memory than a libxml2 tree and
// without one allocation per node.
//
// The parse is ParseXmlEvents (the one safe parse: the same options, limits, DOCTYPE refusal and
// error texts as ParseXml), so a document loads here exactly when ParseXml loads it. What is
// kept: the elements in document order (an element's descendants follow it, so a subtree is a
// range of element numbers), each element's local name and attributes, and all character data in
// document order (so the text content of any element is one range of that text), the namespace
// URIs declared and the root element's namespace. Comments, processing instructions and prefixes
// of elements are not kept.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/xml_dom.h"

namespace sorvalen {

namespace xml_detail {

// A growing array of plain values in its own anonymous mapping: growing moves the mapping (no
// copy, no moment when old and new storage are both present), and capacity not yet used is
// never touched. For element tables of hundreds of megabytes.
template <class T>
class MappedArray {
 public:
  MappedArray() = default;
  MappedArray(const MappedArray&) = delete;
  MappedArray& operator=(const MappedArray&) = delete;
  ~MappedArray() { Release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }
  void append(const T* values, std::size_t n) {
    if (n == 0) return;
    if (capacity_ - size_ < n) Grow(size_ + n);
    std::copy(values, values + n, data_ + size_);
    size_ += n;
  }

 private:
  void Grow(std::size_t at_least);  // throws std::bad_alloc
  void Release() noexcept;

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // in values
};

}  // namespace xml_detail

class ReceivedXml;

// An element of a ReceivedXml, or its document node; empty (false) for no node. Valid while
// its document lives.
class XNode {
 public:
  XNode() = default;
  explicit operator bool() const { return doc_ != nullptr; }
  bool operator==(const XNode& o) const = default;

  const ReceivedXml* document() const { return doc_; }
  // The element's number in document order: the document node has 0, the root element 1.
  std::uint32_t index() const { return index_; }
  // The line of the element's start tag, from 1 (0 for the document node and no node).
  std::uint32_t Line() const;
  // The element's path from the root by local names, "Document/Ntfctn[2]/Ntry[3]/Amt": a
  // step carries its position among its parent's children of its name (from 1) when there
  // are more than one. Empty for the document node and no node. Walks the siblings before
  // each step: for the occasional finding, not for reading.
  std::string Path() const;

 private:
  friend class ReceivedXml;
  XNode(const ReceivedXml* doc, std::uint32_t index) : doc_(doc), index_(index) {}
  const ReceivedXml* doc_ = nullptr;
  std::uint32_t index_ = 0;
};

class ReceivedXml {
 public:
  static constexpr std::uint32_t kNoName = 0;  // the document node's name; no element has it

  struct Element {
    std::uint32_t parent;      // element number of the parent (the document node: 0)
    std::uint32_t end;         // one past the number of the last descendant
    std::uint32_t name;        // local name, a number of Name()
    std::uint32_t attributes;  // first attribute; the next element's value ends the list
    std::uint64_t text_begin;  // the element's text content is Text()[text_begin, text_end)
    std::uint64_t text_end;
  };
  struct Attribute {
    std::uint32_t name;                    // local name
    std::uint32_t prefix;                  // kNoName without a prefix
    std::uint64_t value_begin, value_end;  // in the attribute text
  };

  // Parses bytes as ParseXml does; nothing (with *error set when given) when ParseXml would
  // refuse them. Throws std::bad_alloc when memory runs out.
  static std::shared_ptr<const ReceivedXml> Parse(std::string_view bytes,
                                                  std::string* error = nullptr,
                                                  XmlInput input = XmlInput::kBytes);
  static std::shared_ptr<const ReceivedXml> ParseFile(const std::string& path,
                                                      std::string* error = nullptr);

  ReceivedXml(const ReceivedXml&) = delete;
  ReceivedXml& operator=(const ReceivedXml&) = delete;

  XNode Document() const { return XNode(this, 0); }
  // The root element (every loaded document has one).
  XNode Root() const { return XNode(this, elements_.size() > 1 ? 1 : 0); }
  XNode Node(std::uint32_t index) const { return XNode(this, index); }
  // Elements plus the document node.
  std::size_t size() const { return elements_.size(); }
  const Element& element(std::uint32_t index) const { return elements_[index]; }

  std::string_view Name(std::uint32_t name) const { return names_[name]; }
  std::size_t NameCount() const { return names_.size(); }
  // The number of a name some element or attribute carries, or kNoName.
  std::uint32_t FindName(std::string_view name) const;

  // The line of the element's start tag (XNode::Line).
  std::uint32_t Line(std::uint32_t index) const;

  // The text content of the element: all character data below it, in document order.
  std::string_view Text(std::uint32_t index) const {
    const Element& e = elements_[index];
    return {text_.data() + e.text_begin, static_cast<std::size_t>(e.text_end - e.text_begin)};
  }
  std::span<const Attribute> Attributes(std::uint32_t index) const {
    const std::uint32_t first = elements_[index].attributes;
    const std::uint32_t last = index + 1 < elements_.size()
                                   ? elements_[index + 1].attributes
                                   : static_cast<std::uint32_t>(attributes_.size());
    return {attributes_.data() + first, last - first};
  }
  std::string_view Value(const Attribute& a) const {
    return {attribute_text_.data() + a.value_begin,
            static_cast<std::size_t>(a.value_end - a.value_begin)};
  }

  // The distinct namespace URIs of all xmlns / xmlns:p declarations, in document order.
  const std::vector<std::string>& Namespaces() const { return namespaces_; }
  // The namespace URI of the root element (empty when it is in no namespace).
  const std::string& RootNamespace() const { return root_namespace_; }

 private:
  friend class ReceivedXmlBuilder;
  ReceivedXml() = default;

  xml_detail::MappedArray<Element> elements_;
  xml_detail::MappedArray<char> text_;
  xml_detail::MappedArray<Attribute> attributes_;
  xml_detail::MappedArray<char> attribute_text_;
  // The elements' lines, nondecreasing in document order, kept as the step from the element
  // before (one byte each); every kLineMark-th element's line is kept whole, and so is the line
  // of a step too large for a byte (in line_jumps_, by element number).
  static constexpr std::uint32_t kLineMark = 64;
  static constexpr std::uint8_t kLineJump = 255;
  xml_detail::MappedArray<std::uint8_t> line_steps_;
  std::vector<std::uint32_t> line_marks_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> line_jumps_;
  std::deque<std::string> names_;  // [0] is the document node's empty name; never moved
  std::unordered_map<std::string_view, std::uint32_t> name_numbers_;
  std::vector<std::string> namespaces_;
  std::string root_namespace_;
};

}  // namespace sorvalen
