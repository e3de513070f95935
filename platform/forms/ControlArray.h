// Control arrays: controls of one name told apart by their Index.
//
// A form declares the array with the container and name of its elements (and, for user
// controls, the class), and gets its elements from the form's design (entries with an "Index")
// or from code:
//
//     ControlArray<Image> imgSeta{*this, "imgSeta"};
//     ControlArray<HostedControl> iDevice{*this, "iDevice", "BorvaneHwDevices.hwDevice"};
//
//     iDevice.Load(3);              // a new element at index 3, a copy of the template
//     iDevice(3).setVisible(true);  // elements start hidden
//     for (HostedControl& device : iDevice) ...   // every element, in index order
//     iDevice.Unload(3);
//
// Load copies the properties of the template, the element with the lowest index (user controls
// through their saved properties: WriteProperties of the template, ReadProperties of the new
// element), and makes the new element's window when the form is loaded; the new element is
// hidden. Indexes run from 0 to 32767. Errors are the runtime's: 340 for an element that does
// not exist, 360 for one that is loaded already, 362 for unloading an element of the design.
//
// Event handlers of the array take the element's Index first:
//
//     iDevice.on(dispidMouseDownMove, [this](std::int16_t Index, std::span<Variant> args) { ... });
//     imgSeta.on(&Image::onClick, [this](std::int16_t Index) { imgSeta_Click(Index); });
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/forms/ControlContainer.h"
#include "platform/forms/HostedControl.h"

namespace platform::forms {

constexpr std::int32_t kControlArrayElementMissing = 340;
constexpr std::int32_t kObjectAlreadyLoaded = 360;
constexpr std::int32_t kCantUnloadDesignControl = 362;

template <class T>
class ControlArray {
    struct Entry {
        std::unique_ptr<T> control;
        bool fromDesign = false;
    };

public:
    template <class... ElementArgs>
    ControlArray(ControlContainer& container, std::string name, ElementArgs... elementArgs)
        : container_(container), name_(std::move(name)) {
        make_ = [=, this](std::int16_t) { return std::make_unique<T>(container_, name_, elementArgs...); };
        container_.addArray({name_, [this](std::int16_t index) -> Control& { return loadDesignElement(index); },
                             [this] { elements_.clear(); }});
    }
    ~ControlArray() {
        container_.removeArray(name_);
        elements_.clear();
    }
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;

    const std::string& Name() const { return name_; }

    // The element at `index`; 340 when there is none.
    T& operator()(std::int16_t index) const {
        const auto it = elements_.find(index);
        if (it == elements_.end())
            raiseError(kControlArrayElementMissing, {},
                       "Control array element '" + std::to_string(index) + "' doesn't exist");
        return *it->second.control;
    }
    bool exists(std::int16_t index) const { return elements_.contains(index); }
    std::int16_t Count() const { return static_cast<std::int16_t>(elements_.size()); }
    std::int16_t LBound() const { return elements_.empty() ? 0 : elements_.begin()->first; }
    std::int16_t UBound() const { return elements_.empty() ? -1 : elements_.rbegin()->first; }
    // The indexes of the elements, ascending.
    std::vector<std::int16_t> indexes() const {
        std::vector<std::int16_t> out;
        for (const auto& entry : elements_) out.push_back(entry.first);
        return out;
    }

    // A new element at `index`, a copy of the template (hidden); 360 when it exists already.
    T& Load(std::int16_t index) {
        if (index < 0) raiseError(kControlArrayElementMissing);
        if (exists(index)) raiseError(kObjectAlreadyLoaded, {}, "Object already loaded");
        if (elements_.empty()) raiseError(kControlArrayElementMissing, {}, "The control array " + name_ + " has no element to copy");
        const T& model = *elements_.begin()->second.control;
        T& element = add(index, false);
        // A new element sits where its template sits (the design may have put it elsewhere).
        if (&element.Container() != &model.Container()) element.setContainer(model.Container());
        element.copyPropertiesFrom(model);
        element.setVisible(false);
        if (container_.isLoaded()) element.containerLoaded();
        return element;
    }

    // Takes an element loaded at run time away; 362 for an element of the design.
    void Unload(std::int16_t index) {
        const auto it = elements_.find(index);
        if (it == elements_.end()) raiseError(kControlArrayElementMissing);
        if (it->second.fromDesign) raiseError(kCantUnloadDesignControl, {}, "Can't unload controls created at design time");
        // Out of the map first: a handler running now may look at the array.
        std::unique_ptr<T> element = std::move(it->second.control);
        elements_.erase(it);
        element->setVisible(false);  // its place on the form is drawn again
        element->containerUnloading();
    }

    // Every element in index order.
    class Iterator {
    public:
        using Inner = typename std::map<std::int16_t, Entry>::const_iterator;
        explicit Iterator(Inner it) : it_(it) {}
        T& operator*() const { return *it_->second.control; }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return it_ != other.it_; }

    private:
        Inner it_;
    };
    Iterator begin() const { return Iterator(elements_.begin()); }
    Iterator end() const { return Iterator(elements_.end()); }

    // Handlers of the elements' events (members of the control or of its MouseEvents and
    // KeyEvents), told the element's Index.
    template <class Owner, class... A>
        requires std::is_base_of_v<Owner, T>
    void on(std::function<void(A...)> Owner::*event,
            std::type_identity_t<std::function<void(std::int16_t, A...)>> handler) {
        eventBinders_.push_back([event, handler](T& element) {
            T* target = &element;
            static_cast<Owner&>(element).*event = [target, handler](A... args) {
                handler(target->Index(), std::forward<A>(args)...);
            };
        });
        for (auto& entry : elements_) eventBinders_.back()(*entry.second.control);
    }
    // Events of user controls by their DISPID.
    void on(DISPID event, std::function<void(std::int16_t Index, std::span<Variant> args)> handler)
        requires std::is_same_v<T, HostedControl>
    {
        eventBinders_.push_back([event, handler](T& element) {
            T* target = &element;
            element.on(event, [target, handler](std::span<Variant> args) { handler(target->Index(), args); });
        });
        for (auto& entry : elements_) eventBinders_.back()(*entry.second.control);
    }

    // An element of the form's design at `index` (its values follow from the design); the form's
    // design makes these when it loads.
    Control& loadDesignElement(std::int16_t index) {
        if (exists(index)) return *elements_.at(index).control;
        return add(index, true);
    }

private:
    T& add(std::int16_t index, bool fromDesign) {
        std::unique_ptr<T> control = make_(index);
        control->setIndex(index);
        T& element = *control;
        elements_.emplace(index, Entry{std::move(control), fromDesign});
        for (auto& bind : eventBinders_) bind(element);
        return element;
    }

    ControlContainer& container_;
    std::string name_;
    std::function<std::unique_ptr<T>(std::int16_t)> make_;
    std::map<std::int16_t, Entry> elements_;
    std::vector<std::function<void(T&)>> eventBinders_;
};

}  // namespace platform::forms
