#pragma once
// Entries that end at a given time, found by key, with their ends kept in order: dropping what
// has ended costs only what ends, and a full set makes room by dropping what ends first.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantor::service {

template <class Value>
class Expiring {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Dropped = std::vector<std::pair<std::string, Value>>;

    explicit Expiring(std::size_t capacity) : capacity_(capacity) {}

    // Adds (or replaces) an entry; gives back the entries dropped to stay within the capacity.
    Dropped insert(const std::string& key, Value value, TimePoint ends)
    {
        erase(key);
        Dropped dropped;
        while (byKey_.size() >= capacity_ && !byEnd_.empty()) dropped.push_back(takeAt(byEnd_.begin()->second));
        const auto at = byEnd_.emplace(ends, key);
        byKey_.emplace(key, Entry{std::move(value), ends, at});
        return dropped;
    }

    Value* find(const std::string& key)
    {
        const auto it = byKey_.find(key);
        return it == byKey_.end() ? nullptr : &it->second.value;
    }
    const Value* find(const std::string& key) const
    {
        const auto it = byKey_.find(key);
        return it == byKey_.end() ? nullptr : &it->second.value;
    }
    std::optional<TimePoint> endOf(const std::string& key) const
    {
        const auto it = byKey_.find(key);
        if (it == byKey_.end()) return std::nullopt;
        return it->second.ends;
    }

    std::optional<Value> take(const std::string& key)
    {
        if (!byKey_.count(key)) return std::nullopt;
        return takeAt(key).second;
    }
    void erase(const std::string& key)
    {
        if (byKey_.count(key)) takeAt(key);
    }

    // Drops every entry that has ended by `now`; gives them back.
    Dropped purge(TimePoint now)
    {
        Dropped dropped;
        while (!byEnd_.empty() && byEnd_.begin()->first <= now) dropped.push_back(takeAt(byEnd_.begin()->second));
        return dropped;
    }

    std::size_t size() const { return byKey_.size(); }

private:
    struct Entry {
        Value value;
        TimePoint ends;
        std::multimap<TimePoint, std::string>::iterator at;
    };

    std::pair<std::string, Value> takeAt(std::string key)
    {  // by value: it may be a key of byEnd_
        const auto it = byKey_.find(key);
        std::pair<std::string, Value> out{key, std::move(it->second.value)};
        byEnd_.erase(it->second.at);
        byKey_.erase(it);
        return out;
    }

    std::size_t capacity_;
    std::unordered_map<std::string, Entry> byKey_;
    std::multimap<TimePoint, std::string> byEnd_;
};

}  // namespace vantor::service
