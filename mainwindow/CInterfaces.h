// The collection of interfaces one read of the interface table produces (CIpHelper.h), in
// table order, counted from 1. Rows are added without keys, so a lookup by key always fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/CInterface.h"

namespace lantrix {

class CInterfaces {
public:
    using Items = std::vector<std::shared_ptr<CInterface>>;

    // Appends `item` and clears the caller's reference, so the caller's next row starts from a
    // fresh object. Gives the object added.
    std::shared_ptr<CInterface> Add(std::shared_ptr<CInterface>& item);

    // Error 9 for an index outside 1..Count; error 5 for any key.
    std::shared_ptr<CInterface> Item(std::int32_t index) const;
    std::shared_ptr<CInterface> Item(const std::string& key) const;

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }

    void Remove(std::int32_t index);
    void Remove(const std::string& key);

    // Walks the collection (a for-each loop over it).
    Items::const_iterator begin() const { return items_.begin(); }
    Items::const_iterator end() const { return items_.end(); }

private:
    std::size_t position(std::int32_t index) const;

    Items items_;
};

}  // namespace lantrix
