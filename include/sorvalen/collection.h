// An ordered collection with positions counted from 1 and optional unique text keys.
// Items have stable addresses: adding never moves earlier items.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvalen {

// An owning pointer whose copy copies the object it owns (nothing stays nothing), so that a
// class holding one keeps its defaulted copy: a copy shares no part with the original.
template <class T>
class CopyingPtr {
 public:
  CopyingPtr() = default;
  explicit CopyingPtr(std::unique_ptr<T> owned) noexcept : p_(std::move(owned)) {}
  CopyingPtr(const CopyingPtr& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  CopyingPtr& operator=(const CopyingPtr& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  CopyingPtr(CopyingPtr&&) noexcept = default;
  CopyingPtr& operator=(CopyingPtr&&) noexcept = default;
  ~CopyingPtr() = default;

  T* get() const noexcept { return p_.get(); }
  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_.get(); }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset(std::unique_ptr<T> owned = nullptr) noexcept { p_ = std::move(owned); }

 private:
  std::unique_ptr<T> p_;
};

template <class T>
class Collection {
 public:
  Collection() = default;
  Collection(const Collection&) = default;
  Collection& operator=(const Collection&) = default;
  Collection(Collection&&) noexcept = default;
  Collection& operator=(Collection&&) noexcept = default;

  // Appends a copy (or the moved value); returns the stored item.
  T& Add(T item) {
    items_.emplace_back(std::make_unique<T>(std::move(item)));
    return *items_.back();
  }
  // Appends a default-constructed item, built in place; returns it.
  T& Emplace() {
    items_.emplace_back(std::make_unique<T>());
    return *items_.back();
  }
  // Appends an item built on the heap, taking it over as it is (no copy, no move of the item);
  // returns the stored item. A null pointer adds nothing and throws std::invalid_argument.
  T& Adopt(std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("Collection::Adopt of no item");
    items_.emplace_back(std::move(item));
    return *items_.back();
  }
  // Appends under a key; nothing when the key is already taken (the collection is unchanged).
  T* Add(T item, const std::string& key) {
    if (keys_.count(key)) return nullptr;
    key_of_.resize(items_.size());  // the items added without a key keep an empty one
    key_of_.push_back(key);
    items_.emplace_back(std::make_unique<T>(std::move(item)));
    keys_.emplace(key, items_.size() - 1);
    return items_.back().get();
  }

  std::size_t Count() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Position from 1; throws std::out_of_range outside 1..Count().
  T& Item(std::size_t index) {
    if (index < 1 || index > items_.size()) throw std::out_of_range("Collection index out of range");
    return *items_[index - 1];
  }
  const T& Item(std::size_t index) const {
    if (index < 1 || index > items_.size()) throw std::out_of_range("Collection index out of range");
    return *items_[index - 1];
  }
  T* Find(const std::string& key) {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : items_[it->second].get();
  }
  const T* Find(const std::string& key) const {
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : items_[it->second].get();
  }
  // The key of the item at a position (1-based); empty when added without a key. Throws
  // std::out_of_range outside 1..Count().
  const std::string& KeyAt(std::size_t index) const {
    static const std::string kNoKey;
    if (index < 1 || index > items_.size())
      throw std::out_of_range("Collection index out of range");
    return index - 1 < key_of_.size() ? key_of_[index - 1] : kNoKey;
  }

  template <class Ptr, class Ref>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Ref*;
    using reference = Ref&;
    Iter() = default;
    explicit Iter(Ptr p) : p_(p) {}
    Ref& operator*() const { return **p_; }
    Ref* operator->() const { return p_->get(); }
    Iter& operator++() { ++p_; return *this; }
    Iter operator++(int) { Iter t = *this; ++p_; return t; }
    bool operator==(const Iter& o) const { return p_ == o.p_; }
   private:
    Ptr p_{};
  };
  using iterator = Iter<typename std::vector<CopyingPtr<T>>::iterator, T>;
  using const_iterator = Iter<typename std::vector<CopyingPtr<T>>::const_iterator, const T>;
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  std::vector<CopyingPtr<T>> items_;
  std::vector<std::string> key_of_;  // up to the last item added with a key
  std::unordered_map<std::string, std::size_t> keys_;
};

}  // namespace sorvalen
