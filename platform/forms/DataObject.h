// The data of an OLE drag: the DataObject that a drag's source fills (OLEStartDrag, OLESetData)
// and its target reads (OLEDragOver, OLEDragDrop), with its Files collection.
//
// Members as the runtime's DataObject has them: Clear, GetData(format), GetFormat(format),
// SetData([value], [format]) and Files (Item(i) from 1, Count, Add(name, [index]), Clear,
// Remove(i)). Formats are the vbCF constants; SetData without a value announces a format whose
// data the source gives only when a target asks for it (onSetData, the source's OLESetData).
// GetData of a format the object does not hold raises 461.
//
// It is also what a drag carries through the platform (platform/shell/DragDrop.h), and a drop
// from another program reaches a target as a DataObject holding the dropped files.
// fileDropMedium gives the file list as the shell's file-drop block in wide characters, as the
// platform's data objects hand it out. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/com/DispatchTable.h"
#include "platform/com/Stream.h"
#include "platform/shell/DragDrop.h"

namespace platform::forms {

constexpr std::int16_t vbCFText = 1;
constexpr std::int16_t vbCFBitmap = 2;
constexpr std::int16_t vbCFMetafile = 3;
constexpr std::int16_t vbCFDIB = 8;
constexpr std::int16_t vbCFPalette = 9;
constexpr std::int16_t vbCFEMetafile = 14;
constexpr std::int16_t vbCFFiles = 15;
constexpr std::int16_t vbCFRTF = -16639;

// Effects of OLE drags and the states of OLEDragOver.
constexpr std::int32_t vbDropEffectNone = 0;
constexpr std::int32_t vbDropEffectCopy = 1;
constexpr std::int32_t vbDropEffectMove = 2;
constexpr std::int16_t vbEnter = 0;
constexpr std::int16_t vbLeave = 1;
constexpr std::int16_t vbOver = 2;
// OLEDropMode
constexpr std::int16_t vbOLEDropNone = 0;
constexpr std::int16_t vbOLEDropManual = 1;

// The runtime's "Specified format doesn't match format of data".
constexpr std::int32_t kDataFormatMismatch = 461;

class _DataObject : public IDispatch {
public:
    static constexpr IID iid = "{8E3C2A41-5B7D-4C19-A0F6-2D94C1E7B301}"_guid;
    using Base = IDispatch;

protected:
    ~_DataObject() = default;
};

class _DataObjectFiles : public IDispatch {
public:
    static constexpr IID iid = "{8E3C2A42-5B7D-4C19-A0F6-2D94C1E7B301}"_guid;
    using Base = IDispatch;

protected:
    ~_DataObjectFiles() = default;
};

class DataObject;

class DataObjectFiles final : public DispatchObject<DataObjectFiles, _DataObjectFiles> {
public:
    static const DispatchTable<DataObjectFiles>& dispatchTable();
    explicit DataObjectFiles(Ref<DataObject> owner) : owner_(std::move(owner)) {}

    std::string Item(std::int32_t index) const;  // from 1; 9 outside
    std::int32_t Count() const;
    void Add(const std::string& name, std::optional<std::int32_t> index = std::nullopt);
    void Clear();
    void Remove(std::int32_t index);

private:
    std::vector<std::string>& names() const;
    Ref<DataObject> owner_;
};

class DataObject final : public DispatchObject<DataObject, _DataObject>, public DragData {
public:
    static const DispatchTable<DataObject>& dispatchTable();

    void Clear();
    Variant GetData(std::int16_t format);
    bool GetFormat(std::int16_t format);
    void SetData(const Variant& value = Variant::missing(), const Variant& format = Variant::missing());
    Ref<DataObjectFiles> Files();

    // The file names (UTF-8) the Files collection holds.
    std::vector<std::string>& fileNames() { return files_; }
    // A new global block with the file list as a wide file-drop block; the caller frees it.
    HGLOBAL fileDropMedium() const;
    // Asked for data of a format announced without a value (the source's OLESetData).
    std::function<void(std::int16_t& format)> onSetData;

    // DragData
    bool hasFormat(UINT format) override;
    std::vector<std::string> files() override { return files_; }
    std::optional<std::string> text() override;

private:
    std::map<std::int16_t, Variant> values_;
    std::set<std::int16_t> announced_;
    std::vector<std::string> files_;
};

// A DataObject holding what `data` carries (the object itself when it is one).
Ref<DataObject> dataObjectOf(DragData& data);

// A DataObject passed on as an event argument (`value`): when the handler hands back another
// DataObject in its place, `data` is that one afterwards, and the drag goes on with it.
class DataObjectArgument {
public:
    explicit DataObjectArgument(Ref<DataObject>& data) : value(Ref<IDispatch>(data)), data_(data) {}
    ~DataObjectArgument() {
        if (const Ref<IUnknown> object = value.isObject() ? value.toUnknown() : Ref<IUnknown>())
            if (Ref<IDispatch> dispatch = object.query<IDispatch>())
                if (auto* same = dynamic_cast<DataObject*>(dispatch.get())) data_ = Ref<DataObject>(same);
    }
    DataObjectArgument(const DataObjectArgument&) = delete;
    DataObjectArgument& operator=(const DataObjectArgument&) = delete;

    Variant value;

private:
    Ref<DataObject>& data_;
};

}  // namespace platform::forms
