#pragma once
// Pool<T>: items made once by a factory and handed out again and again instead of being
// created and destroyed each time.
//
//   Pool<Bullet> pool([] { return Bullet{}; }, /*initialCapacity=*/10);
//   engine::Result<Bullet> b = pool.Get();   // the last returned item, or a new one
//   if (b) pool.Return(b.value);             // twice, or for a foreign item: ignored
//
// Items are reused last-returned-first. The pool grows by one item whenever it is asked
// for more than it holds and never shrinks; it never destroys its items. The variants
// for components and scene objects (ComponentPool, SceneObjectPool) hold Ref handles and
// switch the items' objects on when taken and off when returned; an item destroyed by
// someone else is dropped from the pool instead of being handed out.
//
// Nothing here throws: a pool that cannot make an item fails its Get with "Failed to grow
// pool", and an empty factory is a programming error (asserted; a release build hands out
// empty items instead).
//
// A subclass that changes AddNewElement must grow its initial capacity in its own
// constructor (a base constructor only reaches the base's AddNewElement), which is why the
// variants pass capacity 0 to their base. Main thread only.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/object.h"
#include "engine/core/result.h"

namespace Brakkon {

/// Whether a pooled item still exists; Ref handles read empty once their object is gone.
template <class T>
struct PoolItemTraits {
  static bool IsAlive(const T&) { return true; }
};
template <class U>
struct PoolItemTraits<engine::Ref<U>> {
  static bool IsAlive(const engine::Ref<U>& item) { return static_cast<bool>(item); }
};

template <class T>
class Pool {
 public:
  using Factory = std::function<T()>;
  using Action = std::function<void(T&)>;
  /// The error of a Get that could not make an item.
  static constexpr const char* kFailedToGrow = "Failed to grow pool";

  /// Makes `initialCapacity` items at once when it is above 0. `factory` must not be empty.
  Pool(Factory factory, Action reset, int initialCapacity) {
    BRAKKON_ASSERT(static_cast<bool>(factory), "Pool: factory must not be empty");
    m_Factory = factory ? std::move(factory) : DummyFactory();
    m_Reset = std::move(reset);
    if (initialCapacity > 0) Grow(initialCapacity);
  }
  explicit Pool(Factory factory) : Pool(std::move(factory), Action{}, 0) {}
  Pool(Factory factory, int initialCapacity)
      : Pool(std::move(factory), Action{}, initialCapacity) {}
  virtual ~Pool() = default;
  // The self-filling pools' factories refer to the pool itself.
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  /// Get(m_Reset).
  virtual engine::Result<T> Get() { return Get(m_Reset); }
  /// Takes the last available item, making one first when none is available, and applies
  /// `resetOverride` to it when that is not empty. Fails with "Failed to grow pool" when no
  /// item could be made.
  virtual engine::Result<T> Get(const Action& resetOverride) {
    DropDeadAtEnd();
    if (m_Available.empty()) Grow(1);
    DropDeadAtEnd();
    if (m_Available.empty()) return engine::Fail(kFailedToGrow);
    T item = std::move(m_Available.back());
    m_Available.pop_back();
    if (resetOverride) resetOverride(item);
    return item;
  }
  /// Whether this pool made the item.
  virtual bool Contains(const T& pooledItem) const {
    return std::find(m_All.begin(), m_All.end(), pooledItem) != m_All.end();
  }
  /// Gives an item back. An item already available, or one this pool did not make, is
  /// ignored.
  virtual void Return(const T& pooledItem) {
    if (!PoolItemTraits<T>::IsAlive(pooledItem)) {
      Forget(pooledItem);
      return;
    }
    if (!Contains(pooledItem) || IsAvailable(pooledItem)) return;
    ReturnToPoolInternal(pooledItem);
  }
  /// ReturnAll(empty).
  virtual void ReturnAll() { ReturnAll(Action{}); }
  /// Gives back every item that is out, in creation order, applying `preReturn` (when not
  /// empty) to each first.
  virtual void ReturnAll(const Action& preReturn) {
    bool sawDead = false;
    // By index and by copy: preReturn may take or return items meanwhile.
    for (size_t i = 0; i < m_All.size(); ++i) {
      T item = m_All[i];
      if (!PoolItemTraits<T>::IsAlive(item)) {
        sawDead = true;
        continue;
      }
      if (IsAvailable(item)) continue;
      if (preReturn) preReturn(item);
      ReturnToPoolInternal(item);
    }
    if (sawDead) DropDead();
  }

  /// Makes `amount` new available items.
  void Grow(int amount) {
    for (int i = 0; i < amount; ++i)
      AddNewElement();
  }
  /// A factory of empty items: the placeholder while a self-filling pool is constructed.
  static Factory DummyFactory() {
    return [] { return T{}; };
  }

  /// Every item made, in creation order, and those ready to be taken (the last is next).
  const std::vector<T>& GetAll() const { return m_All; }
  const std::vector<T>& GetAvailable() const { return m_Available; }

 protected:
  /// Appends an item to the available ones (at most once).
  virtual void ReturnToPoolInternal(T element) {
    if (IsAvailable(element)) return;
    m_Available.push_back(std::move(element));
  }
  /// Makes one item with the factory and records it as made and available.
  virtual T AddNewElement() {
    T item = m_Factory();
    m_All.push_back(item);
    m_Available.push_back(item);
    return item;
  }

  bool IsAvailable(const T& item) const {
    return std::find(m_Available.begin(), m_Available.end(), item) != m_Available.end();
  }

  Factory m_Factory;
  Action m_Reset;
  std::vector<T> m_Available;
  std::vector<T> m_All;

 private:
  // Items destroyed elsewhere are forgotten rather than handed out.
  void DropDeadAtEnd() {
    while (!m_Available.empty() && !PoolItemTraits<T>::IsAlive(m_Available.back())) {
      std::erase(m_All, m_Available.back());
      m_Available.pop_back();
    }
  }
  void Forget(const T& item) {
    std::erase(m_All, item);
    std::erase(m_Available, item);
  }
  void DropDead() {
    auto dead = [](const T& item) { return !PoolItemTraits<T>::IsAlive(item); };
    std::erase_if(m_All, dead);
    std::erase_if(m_Available, dead);
  }
};

}  // namespace Brakkon
