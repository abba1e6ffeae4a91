#pragma once
// Multicast events, typically static members of the class that raises them:
//
//   static inline Event<int> onWeaponAmmoE;
//   onWeaponAmmoE.Subscribe(this, &Hud::OnAmmo);     // in OnEnable
//   onWeaponAmmoE.Unsubscribe(this, &Hud::OnAmmo);   // in OnDisable
//   onWeaponAmmoE.Raise(12);                         // does nothing when nobody listens
//
// A listener that captures locals or a short-lived object holds a ScopedSubscription, which
// unsubscribes when it goes out of scope, whichever way the scope is left:
//
//   engine::ScopedSubscription s = Weapon::onWeaponAmmoE.Listen([&](int n) { seen.push_back(n); });
//
// Listeners are called in the order they subscribed. A listener removed while the event
// is being raised is not called afterwards in that raise; one added while raising is
// first called by the next raise.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

/// Identifies one subscription made with a plain function.
struct Subscription {
  uint64_t id = 0;
  bool Empty() const { return id == 0; }
};

/// Owns one subscription and ends it when destroyed or reset. Movable, not copyable. The
/// event must outlive it (events are static members, so they do).
class [[nodiscard]] ScopedSubscription {
 public:
  ScopedSubscription() = default;
  template <class E>
  ScopedSubscription(E& event, Subscription s)
      : _event(&event),
        _subscription(s),
        _end([](void* e, Subscription sub) { static_cast<E*>(e)->Unsubscribe(sub); }) {}
  ScopedSubscription(ScopedSubscription&& other) noexcept { *this = std::move(other); }
  ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
    if (this != &other) {
      Reset();
      _event = std::exchange(other._event, nullptr);
      _subscription = std::exchange(other._subscription, {});
      _end = std::exchange(other._end, nullptr);
    }
    return *this;
  }
  ScopedSubscription(const ScopedSubscription&) = delete;
  ScopedSubscription& operator=(const ScopedSubscription&) = delete;
  ~ScopedSubscription() { Reset(); }

  /// Unsubscribes now (nothing happens when already done).
  void Reset() {
    if (_event) _end(_event, _subscription);
    _event = nullptr;
    _subscription = {};
  }
  bool Active() const { return _event != nullptr; }

 private:
  void* _event = nullptr;
  Subscription _subscription;
  void (*_end)(void*, Subscription) = nullptr;
};

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Subscription Subscribe(std::function<void(Args...)> listener) {
    Entry e;
    e.id = _nextId++;
    e.call = std::make_unique<std::function<void(Args...)>>(std::move(listener));
    const uint64_t id = e.id;
    _entries.push_back(std::move(e));
    ++_live;
    return {id};
  }

  /// Subscribes `listener` for as long as the returned handle lives.
  ScopedSubscription Listen(std::function<void(Args...)> listener) {
    return ScopedSubscription(*this, Subscribe(std::move(listener)));
  }

  /// Subscribes `target`'s method for as long as the returned handle lives.
  template <class T>
  ScopedSubscription Listen(T* target, void (T::*method)(Args...)) {
    return Listen(
        [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); });
  }

  /// Subscribes a member function; Unsubscribe with the same pair removes it.
  template <class T>
  void Subscribe(T* target, void (T::*method)(Args...)) {
    Entry e;
    e.id = _nextId++;
    e.target = target;
    SetKey(e, method);
    e.call = std::make_unique<std::function<void(Args...)>>(
        [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); });
    _entries.push_back(std::move(e));
    ++_live;
  }

  void Unsubscribe(Subscription s) {
    for (Entry& e : _entries)
      if (e.id == s.id && e.alive) {
        Remove(e);
        return;
      }
  }

  /// Removes the earliest matching subscription of this member function.
  template <class T>
  void Unsubscribe(T* target, void (T::*method)(Args...)) {
    Entry probe;
    SetKey(probe, method);
    for (Entry& e : _entries) {
      if (e.alive && e.target == target && e.keySize == probe.keySize &&
          std::memcmp(e.key, probe.key, probe.keySize) == 0) {
        Remove(e);
        return;
      }
    }
  }

  /// Removes every subscription of this object.
  void UnsubscribeAll(const void* target) {
    for (Entry& e : _entries)
      if (e.alive && e.target == target) Remove(e);
  }

  bool HasListeners() const { return _live > 0; }
  size_t ListenerCount() const { return _live; }
  void Clear() {
    for (Entry& e : _entries)
      if (e.alive) Remove(e);
  }

  void Raise(Args... args) {
    if (_live == 0) return;
    ++_raising;
    const size_t count = _entries.size();  // listeners added now wait for the next raise
    for (size_t i = 0; i < count; ++i) {
      if (!_entries[i].alive) continue;
      // The callable lives on the heap: it stays put if a listener grows the list.
      std::function<void(Args...)>* call = _entries[i].call.get();
      (*call)(args...);
    }
    --_raising;
    if (_raising == 0 && _dead > 0) Compact();
  }

 private:
  struct Entry {
    uint64_t id = 0;
    const void* target = nullptr;
    alignas(void*) unsigned char key[2 * sizeof(void*) + sizeof(void*)] = {};
    size_t keySize = 0;
    bool alive = true;
    std::unique_ptr<std::function<void(Args...)>> call;
  };

  template <class M>
  static void SetKey(Entry& e, M method) {
    static_assert(sizeof(M) <= sizeof(e.key), "member pointer too large");
    std::memcpy(e.key, &method, sizeof(M));
    e.keySize = sizeof(M);
  }

  void Remove(Entry& e) {
    e.alive = false;
    --_live;
    ++_dead;
    if (_raising == 0) Compact();
  }

  void Compact() {
    std::erase_if(_entries, [](const Entry& e) { return !e.alive; });
    _dead = 0;
  }

  std::vector<Entry> _entries;
  uint64_t _nextId = 1;
  size_t _live = 0;
  size_t _dead = 0;
  int _raising = 0;
};

}  // namespace engine
