#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <list>
#include <utility>

namespace lirune {

// Values by key up to a budget: each value costs what `cost` says of it (1
// each by default, so the budget is a count), and beyond the budget the
// least recently used go first. The value just put in always stays, however
// much it costs. UI thread only.
template <typename Value>
class LruCache {
public:
    using Cost = std::function<qint64(const Value &)>;

    explicit LruCache(qint64 budget, Cost cost = [](const Value &) { return qint64(1); })
        : _budget(budget), _cost(std::move(cost)) {}

    // The key's value, now the most recently used; nullptr when not held.
    const Value *find(const QString &key) {
        const auto it = _index.find(key);
        if (it == _index.end()) return nullptr;
        _order.splice(_order.begin(), _order, *it);
        return &_order.front().value;
    }

    // Holds the value under the key (replacing what the key held), as the
    // most recently used, then drops the least recently used beyond the budget.
    void insert(const QString &key, Value value) {
        remove(key);
        _total += _cost(value);
        _order.push_front({key, std::move(value)});
        _index.insert(key, _order.begin());
        trim();
    }

    // A new budget; beyond it the least recently used go at once.
    void setBudget(qint64 budget) {
        _budget = budget;
        trim();
    }
    qint64 budget() const { return _budget; }

    // Whether the key is held, without making it more recently used.
    bool contains(const QString &key) const { return _index.contains(key); }

    void remove(const QString &key) {
        const auto it = _index.find(key);
        if (it == _index.end()) return;
        _total -= _cost((*it)->value);
        _order.erase(*it);
        _index.erase(it);
    }

    void clear() {
        _order.clear();
        _index.clear();
        _total = 0;
    }

    int count() const { return int(_order.size()); }
    qint64 total() const { return _total; }

private:
    void trim() {
        while (_total > _budget && _order.size() > 1) {
            _total -= _cost(_order.back().value);
            _index.remove(_order.back().key);
            _order.pop_back();
        }
    }

    struct Entry {
        QString key;
        Value value;
    };
    qint64 _budget;
    Cost _cost;
    qint64 _total = 0;
    std::list<Entry> _order; // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> _index;
};

} // namespace lirune
