// Objects that cross between the program and its component libraries.
//
// Every component object is reference counted and answers QueryInterface for the interfaces it
// has, named by their interface ids: that works across shared objects loaded with dlopen, where
// C++ type identity does not. A library writes its class as
//
//     class BQsock : public platform::ComObject<_BQsock, platform::IConnectionPointContainer> { ... };
//
// and hands out platform::makeObject<BQsock>(...). Holders keep a Ref<T>, which adds and drops
// the references; nobody calls AddRef or Release by hand. A Ref is an object variable: a call through one
// that holds nothing raises the runtime's error 91 ("Object variable or With block variable not set"), which
// the caller's error handler reports, instead of ending the program. An interface is an abstract class
// deriving from IUnknown (or from another interface) with `static constexpr IID iid` and
// `using Base = <the interface it extends>;`, so a query for any interface up its chain succeeds.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <utility>

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/runtime/VbError.h"

namespace platform {

class IUnknown {
public:
    static constexpr IID iid = "{00000000-0000-0000-C000-000000000046}"_guid;

    // S_OK with an added reference in *object, or E_NOINTERFACE with *object null.
    virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;  // an object ends through Release, never by delete from outside
};

// Owning pointer to an interface: one reference while it holds the object.
template <class T>
class Ref {
public:
    using element_type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    // Shares `p` (adds a reference), like assigning an object variable.
    explicit Ref(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    // Takes over a reference the caller already owns (a fresh object, an out parameter).
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }

    Ref(const Ref& other) : Ref(other.p_) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    Ref(Ref<U>&& other) noexcept : p_(other.detach()) {}

    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->Release();
    }

    T* get() const { return p_; }
    T* operator->() const { return held(); }
    T& operator*() const { return *held(); }
    explicit operator bool() const { return p_ != nullptr; }

    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(p_, other.p_); }

    // The object's `I` interface, or null when it has none.
    template <class I>
    Ref<I> query() const {
        void* out = nullptr;
        if (p_ && SUCCEEDED(p_->QueryInterface(I::iid, &out))) return Ref<I>::adopt(static_cast<I*>(out));
        return {};
    }

    // Same object, compared by the pointers held (compare identities through query<IUnknown>()).
    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* held() const {
        if (p_ == nullptr) raiseError(vberr::ObjectVariableNotSet);
        return p_;
    }

    T* p_ = nullptr;
};

namespace detail {

template <class I>
concept HasBaseInterface = requires { typename I::Base; };

// Walks the interface chain of I (I, its Base, the Base's Base ...) looking for riid; the result
// points at the matching sub-object.
template <class I>
void* matchInterface(I* p, const IID& riid) {
    if (riid == I::iid) return p;
    if constexpr (HasBaseInterface<I>) {
        return matchInterface<typename I::Base>(static_cast<typename I::Base*>(p), riid);
    } else {
        return nullptr;
    }
}

template <class First, class...>
struct FirstOf {
    using type = First;
};

}  // namespace detail

// The reference count and QueryInterface of an object that implements `Interfaces`.
// A new object starts with one reference, which makeObject hands to its caller, so the
// constructor may safely pass `this` to others.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        void* found = riid == IUnknown::iid ? identity() : findListedInterface(riid);
        if (found == nullptr) found = queryOtherInterface(riid);
        *object = found;
        if (found == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // The object's identity: the IUnknown that every query for IUnknown answers.
    IUnknown* identity() { return static_cast<typename detail::FirstOf<Interfaces...>::type*>(this); }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // Interfaces served by parts of the object outside the base list (an object held as a
    // member, say): the pointer to hand out, or null. QueryInterface adds the reference.
    virtual void* queryOtherInterface(const IID&) { return nullptr; }

private:
    void* findListedInterface(const IID& riid) {
        void* found = nullptr;
        ((found = detail::matchInterface<Interfaces>(static_cast<Interfaces*>(this), riid)) || ...);
        return found;
    }

    std::atomic<ULONG> refs_{1};
};

// A new object with its first reference.
template <class T, class... Args>
Ref<T> makeObject(Args&&... args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

// The IUnknown of any object (its identity), for storing it without knowing its class.
template <class T>
Ref<IUnknown> unknownOf(const Ref<T>& object) {
    if constexpr (requires(T* p) { p->identity(); }) {
        return Ref<IUnknown>(object ? object->identity() : nullptr);
    } else {
        return object.template query<IUnknown>();
    }
}

}  // namespace platform
