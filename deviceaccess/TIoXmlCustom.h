// The XML wrapper of the vendor's class library: one module of the XML engine (QvXmlEngine.h)
// for one device as an object.
//
// TIoXmlCustom keeps the device settings (IP, Port, Username and Password for both the setup GET
// and the POST, OldVerSupport), the module id and a status, and runs the operations: Open and
// Close, the requests GetValuesXml, GetSetupXml, SendSetupXml and LoadValuesXml, and the changes
// SetOutput, SetRange, SetSensName and SetCalib, which post a small setup fragment. One request
// or change at a time: each needs the status OPENED, and the module's callback sets it back.
// Items of the parsed documents are read with CountItems and ReadItem from the object's own copy
// of the engine's records; while the handler of a values or setup event runs, they read the
// document that event brought instead, whatever the engine holds by then. The first instance of
// the process starts the XML engine, the last one ends it. TIoXml (TIoXml.h) adds the events.
//
// Item ids: binary input i (from 0) is i + 1 (1-64), binary output i is i + 151 (151-214), a
// sensor has the id of its SenSet entry, and 65 is the TempRangeSet entry in the changes.
//
// Old firmware numbers its sensors by position (OldVerSupport): a SenSet change first reads the
// device's values through a second, short-lived module (the lookup) to learn the sensor's
// position, then posts the change with that position as its "Idx".
//
// Results: 0 done or handed to the engine; -1 refused by the engine (its reason in the module's
// record, or module 0's for Open), also for a change whose values are not acceptable (an output
// id outside 151-214, a negative id or value, a number that is not finite: 72; a name longer than
// 50 bytes: 81; a name with control characters or that is not UTF-8: 73); -2 not allowed in the
// present status, or a lookup that could not start (its reason in LookupError); -3 Open's wait
// for the module gave up, or an item index outside the items. Use an object from one thread;
// the callback operations run on the module's worker thread and touch only the status.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "deviceaccess/IoXmlInterface.h"
#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/WrapperLink.h"
#include "deviceaccess/XmlViews.h"
#include "deviceaccess/common/SdkObject.h"

namespace zerakapi {

using namespace ventrel::ioxml_enums;

class TIoXmlCustom : public TSdkObject {
public:
    explicit TIoXmlCustom(void* owner);
    virtual ~TIoXmlCustom();
    TIoXmlCustom(const TIoXmlCustom&) = delete;
    TIoXmlCustom& operator=(const TIoXmlCustom&) = delete;

    // ---- callback operations, on a worker thread ----
    virtual void DoConnected();
    virtual void DoValuesRead();
    virtual void DoSetupRead();
    virtual void DoSetupSent();
    // The lookup module's values arrived (on the lookup's worker): the change is posted with the
    // sensor's position, LookupEnded tells how that went, and the lookup module ends.
    virtual void DoLookupValues(int lookupId);
    // FinishLookup's result for the change of `status`, the request numbered `request` (nothing
    // here; TIoXml tells failures).
    virtual void LookupEnded(std::int32_t result, bool lookupFailed, int lookupId, std::uint8_t status,
                             std::uint64_t request);

    // ---- operations ----
    virtual std::int32_t Open();
    virtual std::int32_t Close();
    virtual std::int32_t GetValuesXml();
    virtual std::int32_t GetSetupXml();
    virtual std::int32_t SendSetupXml(const std::string& text);
    virtual std::int32_t LoadValuesXml(const std::string& text);
    virtual std::int32_t SetOutput(std::int32_t id, std::int32_t value);
    virtual std::int32_t SetRange(std::int32_t id, float min, float max);
    // `name` in UTF-8.
    virtual std::int32_t SetSensName(std::int32_t id, const std::string& name);
    virtual std::int32_t SetCalib(std::int32_t id, float calib);

    // Module 0's record when `global` is nonzero or no module is open, else the module's.
    void GetLastError(TSdkError& error, std::int32_t global) const;
    // Items of the values (setup 0) or setup document: -2 closed, -1 no document. In the handler
    // of an event that brought a document of that kind: its items.
    std::int32_t CountItems(std::int32_t setup);
    // Item `index`: 0, -2 not OPENED, -1 no document, -3 an index outside the items. In the
    // handler of an event that brought a document of that kind: its item, or -3.
    std::int32_t ReadItem(std::int32_t index, TXmlSensorEnum& item, std::int32_t setup);

    // By the low byte of an XmlSensorTypeT: 1 or 0.
    static std::int32_t IsBinaryInput(std::int32_t type);
    static std::int32_t IsBinaryOutput(std::int32_t type);
    static std::int32_t IsAnalogInput(std::int32_t type);

    // The settings, read by Open (OldVerSupport by the changes).
    std::string IP = "192.168.1.99";
    std::int32_t Port = 80;
    std::string Username;
    std::string Password;
    std::int32_t OldVerSupport = 0;

    std::int32_t id() const { return Id; }
    IoXmlStatusT status() const { return static_cast<IoXmlStatusT>(Status.load()); }
    // The serial number of the latest request or change (its lookup included) that the object
    // started; 0 before the first.
    std::uint64_t request() const { return Request.load(); }
    const qv_last_error& lookupError() const { return LookupError; }

    // The family's instance count (for tests).
    static int instances();

protected:
    // Stops the object for good: ends a pending lookup, closes the module (directly when Close
    // fails) and cuts the engine's callbacks off. Derived classes call it first in their
    // destructors.
    void Shutdown();

    // The lookup's end: -2 no sensor with LookupId, -1 the lookup's values were not there
    // (`lookupFailed`) or the POST was refused; 0 the change was handed to the engine. Status is
    // OPENED again unless 0.
    std::int32_t FinishLookup(int lookupId, bool& lookupFailed);

    std::int32_t Id = -1;
    std::atomic<std::uint8_t> Status{IOXML_STATUS_CLOSED};
    // Counts the requests and changes; set before the status leaves OPENED, so a callback, reading
    // it before it sets the status back, always reads the serial number of the request it ends.
    std::atomic<std::uint64_t> Request{0};
    qv_last_error LookupError{};
    // The document of the values or setup event whose handler runs, none outside events: the item
    // reads of that kind give it. It is no engine record, so a request under way cannot touch it.
    const TValuesXmlBuffer* EventValues = nullptr;
    const TSetupXmlBuffer* EventSetup = nullptr;

private:
    using Link = WrapperLink<TIoXmlCustom>;
    struct Callbacks;

    // Status not OPENED: -2. Then the next serial number, the new status and the engine's request;
    // -1 puts the status back.
    template <class EngineCall>
    std::int32_t start(IoXmlStatusT status, EngineCall request);
    // A change: checked, formatted and posted (or looked up first).
    std::int32_t change(IoXmlStatusT status, std::int32_t id, float min, float max, const std::string* name);
    std::int32_t refuse(int sdkCode);
    std::int32_t post(const std::string& fragment);
    std::int32_t StartLookup();
    void endLookup();
    // The module's values or setup document as the engine holds it now, copied into the object's
    // own copy, and `buffer` over that copy with the module's address and port; false when the
    // engine holds none.
    bool ownValues(TValuesXmlBuffer& buffer);
    bool ownSetup(TSetupXmlBuffer& buffer);

    // What waits for the lookup.
    std::int32_t LookupId = 0;
    float LookupMin = 0.0f;
    float LookupMax = 0.0f;
    float LookupCalib = 0.0f;
    std::string LookupName;

    std::mutex lookupLock_;
    int lookupModule_ = 0;  // the lookup module while it runs

    std::unique_ptr<qvxml_values> values_;
    qvxml_values_counts valuesCounts_{};
    std::unique_ptr<qvxml_setup> setup_;
    qvxml_setup_counts setupCounts_{};
    Link* link_;
};

}  // namespace zerakapi
