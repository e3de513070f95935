// The DataObject of OLE drags and its Files collection (see DataObject.h).
#include "platform/forms/DataObject.h"

#include <cstring>

#include "platform/com/StdPicture.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DropFiles.h"

namespace platform::forms {

// ---- Files ------------------------------------------------------------------------------------------

std::vector<std::string>& DataObjectFiles::names() const { return owner_->fileNames(); }

// Positions are 1-based, as in the runtime's collections: with two names held, Item(2) reads
// names()[1], while Item(0) and Item(3) raise an error.
std::string DataObjectFiles::Item(std::int32_t index) const {
    if (index < 1 || index > Count()) raiseError(vberr::SubscriptOutOfRange);
    return names()[static_cast<std::size_t>(index - 1)];
}

std::int32_t DataObjectFiles::Count() const { return static_cast<std::int32_t>(names().size()); }

// The optional index is the place the new name will take, and Count() + 1 is accepted as "at the
// end". With two names held, 1 inserts before both, 3 appends and 4 raises; on an empty list only
// 1 is valid.
void DataObjectFiles::Add(const std::string& name, std::optional<std::int32_t> index) {
    if (!index) {
        names().push_back(name);
        return;
    }
    if (*index < 1 || *index > Count() + 1) raiseError(vberr::SubscriptOutOfRange);
    names().insert(names().begin() + (*index - 1), name);
}

void DataObjectFiles::Clear() { names().clear(); }

// Later names move down one place, so a caller removing several by index should go from the
// highest to the lowest.
void DataObjectFiles::Remove(std::int32_t index) {
    if (index < 1 || index > Count()) raiseError(vberr::SubscriptOutOfRange);
    names().erase(names().begin() + (index - 1));
}

const DispatchTable<DataObjectFiles>& DataObjectFiles::dispatchTable() {
    static const auto table = DispatchTable<DataObjectFiles>("DataObjectFiles")
                                  .get("Item", 0, &DataObjectFiles::Item)
                                  .get("Count", 1, &DataObjectFiles::Count)
                                  .method("Add", 2, &DataObjectFiles::Add)
                                  .method("Clear", 3, &DataObjectFiles::Clear)
                                  .method("Remove", 4, &DataObjectFiles::Remove);
    return table;
}

// ---- The data object ------------------------------------------------------------------------------

void DataObject::Clear() {
    // GetFormat consults all three stores, so a format left in one of them would still be reported
    // as present.
    values_.clear();
    announced_.clear();
    files_.clear();
}

Variant DataObject::GetData(std::int16_t format) {
    if (!values_.contains(format) && announced_.contains(format) && onSetData) {
        // The source gives the data now that a target asks for it.
        std::int16_t asked = format;
        // The handler gets its own variable, so the lookup below uses the requested format even if
        // the argument is changed.
        onSetData(asked);
    }
    // Looked up only after the callback, because a handler answers by calling SetData, which fills
    // values_.
    const auto it = values_.find(format);
    if (it == values_.end()) {
        // A value stored under vbCFFiles wins over the file list; the list is turned into an array
        // only when there is none.
        if (format == vbCFFiles && !files_.empty()) {
            VariantArray names;
            for (const std::string& name : files_) names.items.emplace_back(name);
            return Variant(std::move(names));
        }
        // Also reached when a format was announced but the handler stored nothing for it, so a
        // true GetFormat does not guarantee data.
        raiseError(kDataFormatMismatch, {}, "Specified format doesn't match format of data");
    }
    return it->second;
}

// Answers from what is stored or announced without running onSetData, so asking costs the source
// nothing.
bool DataObject::GetFormat(std::int16_t format) {
    if (format == vbCFFiles && !files_.empty()) return true;
    return values_.contains(format) || announced_.contains(format);
}

void DataObject::SetData(const Variant& value, const Variant& format) {
    const bool hasValue = !value.isMissing();
    if (format.isMissing() || format.isEmpty()) {
        if (!hasValue) raiseError(vberr::ArgumentNotOptional);
        // The format follows from the value: a text or a picture.
        if (value.isObject()) {
            values_[vbCFBitmap] = value;
        } else {
            // Anything that is not an object is kept as its string form: the number 12 becomes the
            // text "12".
            values_[vbCFText] = Variant(value.toString());
        }
        return;
    }
    const std::int16_t f = format.toInteger();
    if (hasValue) {
        values_[f] = value;
        announced_.erase(f);
    } else {
        // A format without a value is a promise, which GetData redeems through onSetData. A value
        // already stored under it stays and is returned without asking.
        announced_.insert(f);
    }
}

Ref<DataObjectFiles> DataObject::Files() {
    // adopt takes over a reference without counting it, so one is added first; otherwise releasing
    // the Ref would give up a reference held by someone else.
    AddRef();
    return makeObject<DataObjectFiles>(Ref<DataObject>::adopt(this));
}

HGLOBAL DataObject::fileDropMedium() const { return static_cast<HGLOBAL>(makeDropFiles(files_, true)); }

bool DataObject::hasFormat(UINT format) {
    if (format == CF_HDROP) return !files_.empty();
    if (format == CF_UNICODETEXT || format == CF_TEXT) return GetFormat(vbCFText);
    if (format == CF_BITMAP || format == CF_DIB) return GetFormat(vbCFBitmap) || GetFormat(vbCFDIB);
    return false;
}

// Announced text is fetched here, so this call can run onSetData and can raise GetData's error.
std::optional<std::string> DataObject::text() {
    if (!GetFormat(vbCFText)) return std::nullopt;
    return GetData(vbCFText).toString();
}

const DispatchTable<DataObject>& DataObject::dispatchTable() {
    static const auto table = [] {
        DispatchTable<DataObject> t("DataObject");
        t.method("Clear", 1, &DataObject::Clear);
        t.method("GetData", 2, &DataObject::GetData);
        t.method("GetFormat", 3, &DataObject::GetFormat);
        // Bound through a lambda because either argument may be left out, and SetData must see a
        // missing one as such to tell a promise from a value.
        t.method("SetData", 4, [](DataObject& self, std::span<Variant> args) {
            if (args.size() > 2) raiseError(vberr::WrongNumberOfArguments);
            self.SetData(args.size() > 0 ? args[0] : Variant::missing(), args.size() > 1 ? args[1] : Variant::missing());
            return Variant();
        });
        t.get("Files", 5, &DataObject::Files);
        return t;
    }();
    return table;
}

Ref<DataObject> dataObjectOf(DragData& data) {
    // An object of this class is handed on itself, keeping its identity, promises and handler.
    // Other sources are copied into a new object, file names and text only.
    if (auto* own = dynamic_cast<DataObject*>(&data)) {
        own->AddRef();
        return Ref<DataObject>::adopt(own);
    }
    Ref<DataObject> object = makeObject<DataObject>();
    if (data.hasFormat(CF_HDROP)) object->fileNames() = data.files();
    if (const std::optional<std::string> text = data.text()) object->SetData(Variant(*text), Variant(vbCFText));
    return object;
}

}  // namespace platform::forms
