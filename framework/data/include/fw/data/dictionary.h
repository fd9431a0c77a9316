#pragma once
// A hash dictionary that enumerates in insertion order (a replaced value keeps its place; a removed key
// that comes back goes to the end). Lookups are O(1); entries live in a list so iterators and references
// stay valid until their own entry is removed.
//
// Misses are errors where a keyed dictionary reports them: Add of an existing key throws
// std::invalid_argument, At of a missing key throws std::out_of_range, both naming the key. operator[]
// inserts a default value like std::map (Set inserts or replaces; Find and TryGetValue never throw).
//
// Ownership: the dictionary owns its keys and values.

#include <cstddef>
#include <functional>
#include <list>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fw::data {

namespace detail {
template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_convertible_v<const K&, std::string>) {
        return std::string(key);
    } else if constexpr (std::is_enum_v<K>) {
        return std::to_string(static_cast<std::underlying_type_t<K>>(key));
    } else if constexpr (std::is_arithmetic_v<K>) {
        return std::to_string(key);
    } else {
        return "(key)";
    }
}
}  // namespace detail

template <class K, class V, class Hash = std::hash<K>>
class Dictionary {
  public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using iterator = typename std::list<value_type>::iterator;
    using const_iterator = typename std::list<value_type>::const_iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<K, V>> entries) {
        for (const auto& [key, value] : entries) {
            Set(key, value);
        }
    }
    Dictionary(const Dictionary& other) {
        for (const auto& [key, value] : other) {
            Set(key, value);
        }
    }
    Dictionary& operator=(const Dictionary& other) {
        if (this != &other) {
            Dictionary copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    // A moved list keeps its nodes, so the index's iterators stay valid.
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;

    void Add(const K& key, V value) {
        if (ContainsKey(key)) {
            throw std::invalid_argument("an entry with the key \"" + detail::KeyText(key) +
                                        "\" already exists");
        }
        Append(key, std::move(value));
    }
    void Set(const K& key, V value) {
        if (auto found = index_.find(key); found != index_.end()) {
            found->second->second = std::move(value);
        } else {
            Append(key, std::move(value));
        }
    }
    V& operator[](const K& key) {
        if (auto found = index_.find(key); found != index_.end()) {
            return found->second->second;
        }
        return Append(key, V{})->second;
    }
    V& At(const K& key) { return const_cast<V&>(std::as_const(*this).At(key)); }
    const V& At(const K& key) const {
        if (const V* value = Find(key)) {
            return *value;
        }
        throw std::out_of_range("the key \"" + detail::KeyText(key) + "\" is not in the dictionary");
    }
    V* Find(const K& key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
    const V* Find(const K& key) const {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : &found->second->second;
    }
    bool TryGetValue(const K& key, V& out) const {
        if (const V* value = Find(key)) {
            out = *value;
            return true;
        }
        return false;
    }
    bool ContainsKey(const K& key) const { return index_.contains(key); }
    // True when the key is present with an equal value.
    bool Contains(const std::pair<K, V>& entry) const {
        const V* value = Find(entry.first);
        return value != nullptr && *value == entry.second;
    }
    bool Remove(const K& key) {
        auto found = index_.find(key);
        if (found == index_.end()) {
            return false;
        }
        entries_.erase(found->second);
        index_.erase(found);
        return true;
    }
    void Clear() {
        index_.clear();
        entries_.clear();
    }

    std::size_t Count() const { return entries_.size(); }
    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(entries_.size());
        for (const auto& entry : entries_) {
            keys.push_back(entry.first);
        }
        return keys;
    }
    std::vector<V> Values() const {
        std::vector<V> values;
        values.reserve(entries_.size());
        for (const auto& entry : entries_) {
            values.push_back(entry.second);
        }
        return values;
    }
    // Copies the entries, in order, to array[index...]; throws std::out_of_range when they do not fit.
    void CopyTo(std::span<std::pair<K, V>> array, std::size_t index) const {
        if (index > array.size() || array.size() - index < entries_.size()) {
            throw std::out_of_range("CopyTo: " + std::to_string(entries_.size()) +
                                    " entries do not fit at index " + std::to_string(index) +
                                    " of an array of " + std::to_string(array.size()));
        }
        for (const auto& entry : entries_) {
            array[index++] = std::pair<K, V>(entry.first, entry.second);
        }
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

  private:
    iterator Append(const K& key, V value) {
        auto it = entries_.emplace(entries_.end(), key, std::move(value));
        try {
            index_.emplace(key, it);
        } catch (...) {
            entries_.erase(it);
            throw;
        }
        return it;
    }

    std::list<value_type> entries_;
    std::unordered_map<K, iterator, Hash> index_;
};

}  // namespace fw::data
