/*
 * Creates, looks up and tears down the container's singletons, all keyed by the address of their
 * provider. Singletons and family members take their order from the same counter, so dispose() can
 * merge both kinds into one list and run it newest first. Each teardown goes through
 * disposeEntry(), which calls the disposer at most once per entry.
 */
#include "core/di/app_container.h"

#include <algorithm>

namespace lirune {
namespace {
AppContainer *g_current = nullptr;
}

AppContainer::AppContainer(Scheduler &sched) : _scheduler(sched) {}

AppContainer::~AppContainer() {
    // Runs before the current pointer is cleared, so disposers can still reach this container
    // through current().
    dispose();
    if (g_current == this) g_current = nullptr;
}

AppContainer *AppContainer::current() { return g_current; }

void AppContainer::setCurrent(AppContainer *c) { g_current = c; }

AppContainer::Entry *AppContainer::findEntry(const void *key) {
    auto it = _singletons.find(key);
    return it == _singletons.end() ? nullptr : &it->second;
}

void AppContainer::insertEntry(const void *key, std::shared_ptr<void> v, std::function<void()> disposer) {
    _singletons[key] = Entry{std::move(v), std::move(disposer), ++_order};
}

void AppContainer::disposeEntry(Entry &e) {
    if (e.disposed) return;
    // Set before the disposer runs, so a nested call for the same entry returns at once.
    e.disposed = true;
    if (e.disposer) e.disposer();
    e.value.reset();
}

void AppContainer::disposeSingleton(const void *key) {
    auto it = _singletons.find(key);
    if (it == _singletons.end()) return;
    Entry e = std::move(it->second);
    // Erased before disposal: a read made by the disposer finds no entry and creates a new
    // instance.
    _singletons.erase(it);
    disposeEntry(e);
}

void AppContainer::dispose() {
    if (_disposing) return;
    _disposing = true;
    // Entries created while disposing (a dispose step reading a provider) are
    // picked up by the next round.
    for (;;) {
        std::vector<std::shared_ptr<Entry>> members;
        for (auto &[k, store] : _families) store->collect(members);
        if (_singletons.empty() && members.empty()) break;
        struct Item {
            quint64 order;
            Entry *entry;
            std::shared_ptr<Entry> keep;
        };
        std::vector<Item> items;
        for (auto &[k, e] : _singletons) items.push_back({e.order, &e, nullptr});
        for (auto &m : members) items.push_back({m->order, m.get(), m});
        // Orders 1, 2, 3 become 3, 2, 1, so a service goes before the ones it read while being
        // created.
        std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.order > b.order; });
        // Moving the map keeps its nodes in place, so the Entry pointers in items stay valid.
        auto singletons = std::move(_singletons);
        _singletons.clear();
        std::vector<std::shared_ptr<FamilyStoreBase>> stores;
        for (auto &[k, s] : _families) stores.push_back(s);
        for (auto &it : items) disposeEntry(*it.entry);
        for (auto &s : stores) s->clear();
        singletons.clear();
    }
    _disposing = false;
}

} // namespace lirune
