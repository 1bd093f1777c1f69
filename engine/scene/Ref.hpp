#pragma once
// Weak references to objects and components: they read as "none" once the target has been destroyed.
#include <memory>

namespace zl {

class Object;
class Component;

// The token an object or component owns; references watch it expire.
using AliveToken = std::shared_ptr<const char>;
inline AliveToken makeAliveToken() { return std::make_shared<const char>(0); }

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p, const AliveToken& token) : p_(p), token_(token) {}
  template <class U>
  Ref(const Ref<U>& o) : p_(o.rawUnchecked()), token_(o.token()) {}

  T* get() const { return token_.expired() ? nullptr : p_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return get() == o.get();
  }
  bool operator==(const T* o) const { return get() == o; }
  void reset() { *this = Ref(); }

  T* rawUnchecked() const { return p_; }
  const std::weak_ptr<const char>& token() const { return token_; }

 private:
  T* p_ = nullptr;
  std::weak_ptr<const char> token_;
};

using ObjectRef = Ref<Object>;

}  // namespace zl
