#pragma once
// A keyed dictionary that can live inside saved records and configuration assets.
//
// It works as a Dictionary (insertion-ordered, see dictionary.h) and, for serializers that only store
// arrays, mirrors itself into two parallel arrays: OnBeforeSerialize fills m_Keys and m_Values (values
// through SetValue) in enumeration order; OnAfterDeserialize rebuilds the dictionary from them when both
// are present and equally long (a key given twice keeps its last value) and then drops them; if an array
// is missing or the lengths differ it changes nothing and leaves the arrays as they are. The JSON save
// format writes it as an object of its entries instead (serializer.h, via key_type/Set/iteration).
//
// Two forms: SerializableDictionary<K, V> stores values as they are; SerializableDictionary<K, V, S> with
// S derived from SerializableDictionaryStorage<V> wraps each value in an S (its `data`), for values an
// array serializer cannot hold directly, such as lists.
//
// Ownership: the dictionary owns its entries and the mirror arrays.

#include <fw/data/dictionary.h>

#include <engine/json/serializer.h>

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace fw::data {

// The part every serializable dictionary shares whatever its types; home of the value-wrapper base.
class SerializableDictionaryRoot {
  public:
    struct Storage {};

    virtual ~SerializableDictionaryRoot() = default;
    virtual std::size_t Count() const = 0;
    virtual void Clear() = 0;
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

    bool IsFixedSize() const { return false; }
    bool IsReadOnly() const { return false; }
    bool IsSynchronized() const { return false; }
};

// A value wrapper of the storage form: one field, `data`.
template <class T>
class SerializableDictionaryStorage : public SerializableDictionaryRoot::Storage {
  public:
    T data{};
};

template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBase : public SerializableDictionaryRoot {
  public:
    using key_type = TKey;
    using mapped_type = TValue;
    using Map = Dictionary<TKey, TValue>;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;

    SerializableDictionaryBase() = default;
    explicit SerializableDictionaryBase(const Map& entries) : m_Dictionary(entries) {}

    // Dictionary operations, forwarded.
    void Add(const TKey& key, TValue value) { m_Dictionary.Add(key, std::move(value)); }
    void Set(const TKey& key, TValue value) { m_Dictionary.Set(key, std::move(value)); }
    TValue& operator[](const TKey& key) { return m_Dictionary[key]; }
    TValue& At(const TKey& key) { return m_Dictionary.At(key); }
    const TValue& At(const TKey& key) const { return m_Dictionary.At(key); }
    TValue* Find(const TKey& key) { return m_Dictionary.Find(key); }
    const TValue* Find(const TKey& key) const { return m_Dictionary.Find(key); }
    bool TryGetValue(const TKey& key, TValue& out) const { return m_Dictionary.TryGetValue(key, out); }
    bool ContainsKey(const TKey& key) const { return m_Dictionary.ContainsKey(key); }
    bool Contains(const std::pair<TKey, TValue>& entry) const { return m_Dictionary.Contains(entry); }
    bool Remove(const TKey& key) { return m_Dictionary.Remove(key); }
    void Clear() override { m_Dictionary.Clear(); }
    std::size_t Count() const override { return m_Dictionary.Count(); }
    std::vector<TKey> Keys() const { return m_Dictionary.Keys(); }
    std::vector<TValue> Values() const { return m_Dictionary.Values(); }
    void CopyTo(std::span<std::pair<TKey, TValue>> array, std::size_t index) const {
        m_Dictionary.CopyTo(array, index);
    }
    iterator begin() { return m_Dictionary.begin(); }
    iterator end() { return m_Dictionary.end(); }
    const_iterator begin() const { return m_Dictionary.begin(); }
    const_iterator end() const { return m_Dictionary.end(); }

    // Clears, then sets every entry of `entries` by key.
    template <class Entries>
    void CopyFrom(const Entries& entries) {
        m_Dictionary.Clear();
        for (const auto& [key, value] : entries) {
            m_Dictionary.Set(key, value);
        }
    }

    void OnBeforeSerialize() override {
        m_Keys.emplace(m_Dictionary.Count());
        m_Values.emplace(m_Dictionary.Count());
        std::size_t i = 0;
        for (const auto& [key, value] : m_Dictionary) {
            (*m_Keys)[i] = key;
            SetValue(*m_Values, i, value);
            ++i;
        }
    }
    void OnAfterDeserialize() override {
        if (!m_Keys || !m_Values || m_Keys->size() != m_Values->size()) {
            return;
        }
        m_Dictionary.Clear();
        for (std::size_t i = 0; i < m_Keys->size(); ++i) {
            m_Dictionary.Set((*m_Keys)[i], GetValue(*m_Values, i));
        }
        m_Keys.reset();
        m_Values.reset();
    }

    // The value stored at storage[index], and the reverse.
    virtual TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t index) const = 0;
    virtual void SetValue(std::vector<TValueStorage>& storage, std::size_t index, TValue value) const = 0;

    // The mirror arrays, present between OnBeforeSerialize and the next rebuild (or set by a reader).
    std::optional<std::vector<TKey>>& SerializedKeys() { return m_Keys; }
    std::optional<std::vector<TValueStorage>>& SerializedValues() { return m_Values; }

  protected:
    Map m_Dictionary;
    std::optional<std::vector<TKey>> m_Keys;
    std::optional<std::vector<TValueStorage>> m_Values;
};

template <class TKey, class TValue, class TValueStorage = TValue>
class SerializableDictionary final : public SerializableDictionaryBase<TKey, TValue, TValueStorage> {
    static constexpr bool kWrapped = !std::is_same_v<TValue, TValueStorage>;
    static_assert(
        !kWrapped || (std::is_base_of_v<SerializableDictionaryStorage<TValue>, TValueStorage> &&
                      std::default_initializable<TValueStorage>),
        "a storage type derives from SerializableDictionaryStorage<TValue> and is default-constructible");
    using Base = SerializableDictionaryBase<TKey, TValue, TValueStorage>;

  public:
    SerializableDictionary() = default;
    explicit SerializableDictionary(const typename Base::Map& entries) : Base(entries) {}
    SerializableDictionary(std::initializer_list<std::pair<TKey, TValue>> entries) {
        for (const auto& [key, value] : entries) {
            this->Set(key, value);
        }
    }

    TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t index) const override {
        if constexpr (kWrapped) {
            return storage[index].data;
        } else {
            return storage[index];
        }
    }
    void SetValue(std::vector<TValueStorage>& storage, std::size_t index, TValue value) const override {
        if constexpr (kWrapped) {
            TValueStorage wrapper{};
            wrapper.data = std::move(value);
            storage[index] = std::move(wrapper);
        } else {
            storage[index] = std::move(value);
        }
    }

    // Type tag name: "Framework.Data.SerializableDictionary<K,V>" (the storage form adds its wrapper).
    static std::string JsonTypeName() {
        std::string name = "Framework.Data.SerializableDictionary<" + engine::json::TypeArgName<TKey>() +
                           "," + engine::json::TypeArgName<TValue>();
        if constexpr (kWrapped) {
            name +=
                ",Framework.Data.SerializableDictionaryStorage<" + engine::json::TypeArgName<TValue>() + ">";
        }
        return name + ">";
    }
};

}  // namespace fw::data
