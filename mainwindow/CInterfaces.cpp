// The interface collection (see CInterfaces.h).
#include "mainwindow/CInterfaces.h"

#include "platform/runtime/VbError.h"

namespace lantrix {

// Holds shared references to interface rows in a vector that keeps the order of adding. Access by
// number goes through position, so a bad index raises an error before the vector is touched.
std::shared_ptr<CInterface> CInterfaces::Add(std::shared_ptr<CInterface>& item) {
    items_.push_back(std::move(item));
    item.reset();
    return items_.back();
}

// With three rows, index 3 gives offset 2, while 0 and 4 raise; an empty collection rejects every
// index.
std::size_t CInterfaces::position(std::int32_t index) const {
    if (index < 1 || index > Count()) platform::raiseError(platform::vberr::SubscriptOutOfRange);
    return static_cast<std::size_t>(index - 1);
}

std::shared_ptr<CInterface> CInterfaces::Item(std::int32_t index) const { return items_[position(index)]; }

std::shared_ptr<CInterface> CInterfaces::Item(const std::string&) const {
    platform::raiseError(platform::vberr::InvalidProcedureCall);
}

void CInterfaces::Remove(std::int32_t index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position(index)));
}

void CInterfaces::Remove(const std::string&) { platform::raiseError(platform::vberr::InvalidProcedureCall); }

}  // namespace lantrix
