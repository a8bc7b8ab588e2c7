#pragma once

#include "core/async/scheduler.h"

#include <QObject>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lirune {

class AppContainer;

// A lazily created, container-owned singleton. Declared once (usually as an
// extern const in the service's header) and read through the container:
//   auto api = container.read(apiClientProvider);
template <typename T>
struct Provider {
    const char *name;
    std::function<std::shared_ptr<T>(AppContainer &)> create;
};

// How long a family member lives after its last reader left.
struct KeepAlive {
    qint64 ms; // 0: dropped right after the current task; -1: until invalidated
    static constexpr KeepAlive none() { return {0}; }
    static constexpr KeepAlive always() { return {-1}; }
    static constexpr KeepAlive seconds(qint64 s) { return {s * 1000}; }
};

// Instances keyed by a value (one message list per chat id), each alive while
// readers hold a FamilyRef and for keepAlive after the last one leaves.
template <typename T, typename K>
struct Family {
    const char *name;
    std::function<std::shared_ptr<T>(AppContainer &, const K &)> create;
    KeepAlive keepAlive = KeepAlive::none();
};

// A reader's hold on a family member. Move-only; releasing it starts the
// member's keep-alive countdown when it was the last reader.
template <typename T>
class FamilyRef {
public:
    FamilyRef() = default;
    FamilyRef(std::shared_ptr<T> v, std::function<void()> release)
        : _value(std::move(v)), _release(std::move(release)) {}
    FamilyRef(FamilyRef &&o) noexcept : _value(std::move(o._value)), _release(std::exchange(o._release, nullptr)) {}
    FamilyRef &operator=(FamilyRef &&o) noexcept {
        if (this != &o) {
            reset();
            _value = std::move(o._value);
            _release = std::exchange(o._release, nullptr);
        }
        return *this;
    }
    FamilyRef(const FamilyRef &) = delete;
    FamilyRef &operator=(const FamilyRef &) = delete;
    ~FamilyRef() { reset(); }

    void reset() {
        _value.reset();
        if (auto r = std::exchange(_release, nullptr)) r();
    }
    T *get() const { return _value.get(); }
    T *operator->() const { return _value.get(); }
    T &operator*() const { return *_value; }
    explicit operator bool() const { return bool(_value); }
    const std::shared_ptr<T> &shared() const { return _value; }

private:
    std::shared_ptr<T> _value;
    std::function<void()> _release;
};

// Makes a shared QObject that is deleted with deleteLater(), so dropping it
// from inside one of its own signals is safe.
template <typename T, typename... Args>
std::shared_ptr<T> makeQObject(Args &&...args) {
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *p) { p->deleteLater(); });
}

namespace detail {
template <typename T>
std::function<void()> disposerFor(const std::shared_ptr<T> &p) {
    if constexpr (requires(T &t) { t.dispose(); }) {
        std::weak_ptr<T> weak = p;
        return [weak] {
            if (auto s = weak.lock()) s->dispose();
        };
    } else {
        return nullptr;
    }
}
} // namespace detail

// Holds every service and notifier of a run. Instances are created on first
// read and disposed (their dispose() called, then released) in reverse order
// of creation when the container goes away.
class AppContainer {
public:
    explicit AppContainer(Scheduler &sched = scheduler());
    ~AppContainer();
    AppContainer(const AppContainer &) = delete;
    AppContainer &operator=(const AppContainer &) = delete;

    // The container of the running application (set by the start-up).
    static AppContainer *current();
    static void setCurrent(AppContainer *c);

    template <typename T>
    std::shared_ptr<T> read(const Provider<T> &p) {
        if (auto *e = findEntry(&p)) return std::static_pointer_cast<T>(e->value);
        Q_ASSERT_X(!_creating.count(&p), p.name, "provider cycle");
        _creating.insert({&p, true});
        std::shared_ptr<T> v = p.create(*this);
        _creating.erase(&p);
        insertEntry(&p, v, detail::disposerFor(v));
        return v;
    }

    // The instance if it exists, without creating it.
    template <typename T>
    std::shared_ptr<T> peek(const Provider<T> &p) const {
        auto it = _singletons.find(&p);
        return it == _singletons.end() ? nullptr : std::static_pointer_cast<T>(it->second.value);
    }

    // Replaces what the provider creates (tests inject fakes before first read).
    template <typename T>
    void override(const Provider<T> &p, std::shared_ptr<T> v) {
        disposeSingleton(&p);
        insertEntry(&p, v, detail::disposerFor(v));
    }

    // Disposes the instance; the next read creates a new one.
    template <typename T>
    void invalidate(const Provider<T> &p) {
        disposeSingleton(&p);
    }

    template <typename T, typename K>
    FamilyRef<T> watch(const Family<T, K> &f, const K &key) {
        auto &store = familyStore<T, K>(f);
        auto it = store.members.find(key);
        if (it == store.members.end()) {
            std::shared_ptr<T> v = f.create(*this, key);
            Member m;
            m.entry = std::make_shared<Entry>(Entry{v, detail::disposerFor(v), ++_order});
            it = store.members.emplace(key, std::move(m)).first;
        }
        Member &m = it->second;
        m.keepAliveTimer.cancel();
        ++m.readers;
        std::weak_ptr<FamilyStore<T, K>> weakStore = store.self;
        auto entry = m.entry;
        return FamilyRef<T>(std::static_pointer_cast<T>(entry->value), [this, weakStore, key, entry, keep = f.keepAlive] {
            if (auto s = weakStore.lock()) s->release(*this, key, entry, keep);
        });
    }

    template <typename T, typename K>
    std::shared_ptr<T> peek(const Family<T, K> &f, const K &key) {
        auto &store = familyStore<T, K>(f);
        auto it = store.members.find(key);
        return it == store.members.end() ? nullptr : std::static_pointer_cast<T>(it->second.entry->value);
    }

    // Every live member of a family (for broadcasts such as "reconnected").
    template <typename T, typename K>
    std::vector<std::shared_ptr<T>> members(const Family<T, K> &f) {
        std::vector<std::shared_ptr<T>> out;
        for (auto &[k, m] : familyStore<T, K>(f).members) out.push_back(std::static_pointer_cast<T>(m.entry->value));
        return out;
    }

    // Disposes every member of the family; readers keep their (now disposed)
    // instance and a later watch() creates a fresh one.
    template <typename T, typename K>
    void invalidate(const Family<T, K> &f) {
        auto &store = familyStore<T, K>(f);
        auto members = std::move(store.members);
        store.members.clear();
        for (auto &[k, m] : members) disposeEntry(*m.entry);
    }

    // Discards one member. While readers hold it, a member whose type has
    // refresh() computes its value again in place (the readers see the new
    // value); otherwise it is disposed (its keep-alive countdown cancelled)
    // and the next watch() creates a new one.
    template <typename T, typename K>
    void invalidate(const Family<T, K> &f, const K &key) {
        auto &store = familyStore<T, K>(f);
        auto it = store.members.find(key);
        if (it == store.members.end()) return;
        if constexpr (requires(T &t) { t.refresh(); }) {
            if (it->second.readers > 0) {
                std::static_pointer_cast<T>(it->second.entry->value)->refresh();
                return;
            }
        }
        auto dead = std::move(it->second.entry);
        store.members.erase(it);
        disposeEntry(*dead);
    }

    // Disposes everything in reverse creation order. Called by the destructor.
    void dispose();
    Scheduler &schedulerRef() const { return _scheduler; }

private:
    struct Entry {
        std::shared_ptr<void> value;
        std::function<void()> disposer;
        quint64 order = 0;
        bool disposed = false;
    };
    struct Member {
        std::shared_ptr<Entry> entry;
        int readers = 0;
        TimerHandle keepAliveTimer;
    };
    struct FamilyStoreBase {
        virtual ~FamilyStoreBase() = default;
        virtual void collect(std::vector<std::shared_ptr<Entry>> &out) = 0;
        virtual void clear() = 0;
    };
    template <typename T, typename K>
    struct FamilyStore final : FamilyStoreBase {
        std::map<K, Member> members;
        std::weak_ptr<FamilyStore> self;
        void collect(std::vector<std::shared_ptr<Entry>> &out) override {
            for (auto &[k, m] : members) out.push_back(m.entry);
        }
        void clear() override { members.clear(); }
        void release(AppContainer &c, const K &key, const std::shared_ptr<Entry> &entry, KeepAlive keep) {
            auto it = members.find(key);
            if (it == members.end() || it->second.entry != entry) return; // invalidated meanwhile
            if (--it->second.readers > 0 || keep.ms < 0) return;
            std::weak_ptr<FamilyStore> weak = self;
            it->second.keepAliveTimer = c._scheduler.singleShot(keep.ms, [&c, weak, key, entry] {
                auto s = weak.lock();
                if (!s) return;
                auto found = s->members.find(key);
                if (found == s->members.end() || found->second.entry != entry || found->second.readers > 0) return;
                auto dead = std::move(found->second.entry);
                s->members.erase(found);
                c.disposeEntry(*dead);
            });
        }
    };

    template <typename T, typename K>
    FamilyStore<T, K> &familyStore(const Family<T, K> &f) {
        auto it = _families.find(&f);
        if (it == _families.end()) {
            auto store = std::make_shared<FamilyStore<T, K>>();
            store->self = store;
            it = _families.emplace(&f, store).first;
        }
        return static_cast<FamilyStore<T, K> &>(*it->second);
    }

    Entry *findEntry(const void *key);
    void insertEntry(const void *key, std::shared_ptr<void> v, std::function<void()> disposer);
    void disposeSingleton(const void *key);
    void disposeEntry(Entry &e);

    Scheduler &_scheduler;
    quint64 _order = 0;
    std::unordered_map<const void *, Entry> _singletons;
    std::unordered_map<const void *, std::shared_ptr<FamilyStoreBase>> _families;
    std::map<const void *, bool> _creating;
    bool _disposing = false;
};

} // namespace lirune
