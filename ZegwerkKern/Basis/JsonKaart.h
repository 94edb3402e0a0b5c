// The object type behind Json: keys in the order written, like nlohmann's ordered_map, but looked up
// through a hash index once an object has more than a few keys. With a plain scan every key of a parsed
// object costs a pass over the keys before it, so a document of many keys took quadratic time.
// Behaviour is the ordered_map's: a key written twice keeps its first place and takes the last value.
//
// The keys come from outside (relay answers, the sync folder), so the index hashes them with a keyed
// hash under a per-process random key: with std::hash, keys built to share one value put a whole
// document in one bucket and brought the quadratic time back. A keyed hash keeps lookups at one
// comparison on average for any keys, and keeps the index a plain table of places that copies as is;
// an ordered tree would cost a logarithm of long key comparisons on every lookup and need a comparator
// bound to this container.
#pragma once

#include "Basis/Json.h"
#include "Basis/Sleutelhash.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zegwerk {

template <class Key, class T, class IgnoredLess, class Allocator>
struct GeordendeKaart : std::vector<std::pair<const Key, T>, Allocator> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<std::pair<const Key, T>, Allocator>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    template <class K>
    using bruikbaar = nlohmann::detail::enable_if_t<
        nlohmann::detail::is_usable_as_key_type<key_compare, key_type, K>::value, int>;

    GeordendeKaart() noexcept(noexcept(Container())) : Container{} {}
    explicit GeordendeKaart(const Allocator& alloc) noexcept(noexcept(Container(alloc))) : Container{alloc} {}
    template <class It>
    GeordendeKaart(It first, It last, const Allocator& alloc = Allocator()) : Container{alloc} {
        for (; first != last; ++first)
            insert(value_type(*first));
    }
    GeordendeKaart(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : Container{alloc} {
        for (const auto& e : init)
            insert(e);
    }
    GeordendeKaart(const GeordendeKaart&) = default;
    GeordendeKaart(GeordendeKaart&& ander) noexcept
        : Container(std::move(static_cast<Container&>(ander))), index_(std::move(ander.index_)) {
        ander.vergeetIndex();
    }
    GeordendeKaart& operator=(const GeordendeKaart&) = default;
    GeordendeKaart& operator=(GeordendeKaart&& ander) noexcept {
        if (this != &ander) {
            Container::operator=(std::move(static_cast<Container&>(ander)));
            index_ = std::move(ander.index_);
            ander.vergeetIndex();
        }
        return *this;
    }
    ~GeordendeKaart() = default;

    std::pair<iterator, bool> emplace(const key_type& key, T&& t) { return plaats(key, std::move(t)); }
    template <class KeyType, bruikbaar<KeyType> = 0> std::pair<iterator, bool> emplace(KeyType&& key, T&& t) {
        return plaats(std::forward<KeyType>(key), std::move(t));
    }

    T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
    template <class KeyType, bruikbaar<KeyType> = 0> T& operator[](KeyType&& key) {
        return emplace(std::forward<KeyType>(key), T{}).first->second;
    }
    const T& operator[](const key_type& key) const { return at(key); }
    template <class KeyType, bruikbaar<KeyType> = 0> const T& operator[](KeyType&& key) const {
        return at(std::forward<KeyType>(key));
    }

    T& at(const key_type& key) { return opPlek(zoek(key)); }
    template <class KeyType, bruikbaar<KeyType> = 0> T& at(KeyType&& key) { return opPlek(zoek(key)); }
    const T& at(const key_type& key) const { return opPlek(zoek(key)); }
    template <class KeyType, bruikbaar<KeyType> = 0> const T& at(KeyType&& key) const {
        return opPlek(zoek(key));
    }

    size_type erase(const key_type& key) { return wisSleutel(zoek(key)); }
    template <class KeyType, bruikbaar<KeyType> = 0> size_type erase(KeyType&& key) {
        return wisSleutel(zoek(key));
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        if (first == last) return first;
        const auto weg = std::distance(first, last);
        const auto offset = std::distance(Container::begin(), first);
        // The key is const, so elements cannot be assigned: rebuild each in place, as ordered_map does.
        for (auto it = first; std::next(it, weg) != Container::end(); ++it) {
            it->~value_type();
            new (&*it) value_type{std::move(*std::next(it, weg))};
        }
        Container::resize(this->size() - static_cast<size_type>(weg));
        herbouwIndex();
        return Container::begin() + offset;
    }

    void clear() noexcept {
        Container::clear();
        vergeetIndex();
    }

    size_type count(const key_type& key) const { return zoek(key) == geen ? 0 : 1; }
    template <class KeyType, bruikbaar<KeyType> = 0> size_type count(KeyType&& key) const {
        return zoek(key) == geen ? 0 : 1;
    }

    iterator find(const key_type& key) { return naarIterator(zoek(key)); }
    template <class KeyType, bruikbaar<KeyType> = 0> iterator find(KeyType&& key) {
        return naarIterator(zoek(key));
    }
    const_iterator find(const key_type& key) const { return naarIterator(zoek(key)); }
    template <class KeyType, bruikbaar<KeyType> = 0> const_iterator find(KeyType&& key) const {
        return naarIterator(zoek(key));
    }

    std::pair<iterator, bool> insert(value_type&& value) {
        return emplace(value.first, std::move(value.second));
    }
    std::pair<iterator, bool> insert(const value_type& value) { return plaats(value.first, T(value.second)); }
    template <typename InputIt,
              typename = std::enable_if_t<std::is_convertible_v<
                  typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last) {
        for (auto it = first; it != last; ++it)
            insert(*it);
    }

    // What the index files a key under.
    static std::size_t hash(std::string_view s) { return sleutelhash::hash(s); }

  private:
    // Up to this many keys a scan is as quick as hashing and costs no memory.
    static constexpr size_type drempel = 16;
    static constexpr size_type geen = static_cast<size_type>(-1);

    template <class K> size_type zoek(const K& key) const {
        const std::string_view s(key);
        const auto* d = Container::data();
        if (index_.empty()) {
            for (size_type i = 0; i < this->size(); ++i)
                if (std::string_view(d[i].first) == s) return i;
            return geen;
        }
        auto [van, tot] = index_.equal_range(hash(s));
        for (auto it = van; it != tot; ++it)
            if (std::string_view(d[it->second].first) == s) return it->second;
        return geen;
    }

    template <class K> std::pair<iterator, bool> plaats(K&& key, T&& t) {
        if (auto p = zoek(key); p != geen)
            return {Container::begin() + static_cast<std::ptrdiff_t>(p), false};
        Container::emplace_back(std::forward<K>(key), std::move(t));
        if (!index_.empty())
            index_.emplace(hash(this->back().first), this->size() - 1);
        else if (this->size() > drempel)
            herbouwIndex();
        return {std::prev(Container::end()), true};
    }

    size_type wisSleutel(size_type p) {
        if (p == geen) return 0;
        erase(Container::begin() + static_cast<std::ptrdiff_t>(p));
        return 1;
    }

    T& opPlek(size_type p) {
        if (p == geen) throw std::out_of_range("key not found");
        return Container::data()[p].second;
    }
    const T& opPlek(size_type p) const {
        if (p == geen) throw std::out_of_range("key not found");
        return Container::data()[p].second;
    }
    iterator naarIterator(size_type p) {
        return p == geen ? Container::end() : Container::begin() + static_cast<std::ptrdiff_t>(p);
    }
    const_iterator naarIterator(size_type p) const {
        return p == geen ? Container::end() : Container::begin() + static_cast<std::ptrdiff_t>(p);
    }

    void herbouwIndex() {
        index_.clear();
        if (this->size() <= drempel) return;
        index_.reserve(this->size());
        const auto* d = Container::data();
        for (size_type i = 0; i < this->size(); ++i)
            index_.emplace(hash(d[i].first), i);
    }
    void vergeetIndex() noexcept {
        // clear() of an unordered container does not throw
        index_.clear();
    }

    // Hash of a key to its place; empty while the object is small. Holds places, not pointers, so the
    // default copy stays valid.
    std::unordered_multimap<std::size_t, size_type> index_;
};

} // namespace zegwerk
