// The XML wrapper (TIoXmlCustom.h).
#include "deviceaccess/TIoXmlCustom.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "deviceaccess/NumberTexts.h"
#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/XmlTextBuffer.h"

namespace zerakapi {
namespace {

// A name must fit the 51-byte Name element of the documents.
constexpr std::size_t kMaxNameBytes = 50;
// Id 65 is neither an input nor an output; change() sends it in a section of its own, with
// position 1.
constexpr std::int32_t kTempRangeId = 65;
// Outputs take the ids 151 to 214; less 150 that gives their positions 1 to 64.
constexpr std::int32_t kFirstOutputId = 151;
constexpr std::int32_t kLastOutputId = 214;
// Input ids run from 1 and equal the input's position, so no offset is taken off for them.
constexpr std::int32_t kLastInputId = 64;

// The first instance starts the engine, the last ends it.
WrapperFamily& family() {
    static WrapperFamily instance(&qvxml_init, &qvxml_uninit);
    return instance;
}

std::string number(std::uint32_t value) { return std::to_string(value); }

std::string idx(std::uint32_t position) { return "<Idx>" + number(position) + "</Idx>"; }

std::string escaped(const std::string& text) {
    // Reserves six bytes for each input byte, the length of an escaped double quote, plus the
    // terminator: a 50-byte name gets 301. The result is copied from the buffer's text, so the
    // unused zeros stay behind.
    std::string out(text.size() * 6 + 1, '\0');
    ventrel::XmlTextBuffer buffer(out.data(), out.size());
    buffer.appendEscaped(text);
    return std::string(buffer.text());
}

// "<Root><Section><Entry>IDX<ID>id</ID>FIELDS</Entry></Section></Root>"
std::string fragment(const char* section, const std::string& idxPart, std::uint32_t id, const std::string& fields) {
    // `fields` and `idxPart` go in as they are, so free text must have passed escaped() before; an
    // empty `idxPart` leaves the Idx element out.
    return std::string("<Root><") + section + "><Entry>" + idxPart + "<ID>" + number(id) + "</ID>" + fields +
           "</Entry></" + section + "></Root>";
}

std::string rangeFields(float min, float max) {
    return "<Min>" + ventrel::oneDecimal(min) + "</Min><Max>" + ventrel::oneDecimal(max) + "</Max>";
}
std::string nameFields(const std::string& name) { return "<Name>" + escaped(name) + "</Name>"; }
std::string calibFields(float calib) { return "<Calib>" + ventrel::oneDecimal(calib) + "</Calib>"; }

// UTF-8 without control characters: what a device's Name element can hold.
bool acceptableName(const std::string& name) {
    // Walks from lead byte to lead byte; an empty name passes, since the loop finds nothing to
    // refuse.
    std::size_t at = 0;
    while (at < name.size()) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c < 0x20 || c == 0x7F) return false;
        // The number of continuation bytes the lead byte announces; 9 marks a byte that cannot
        // start a character, such as a stray 0x80.
        const std::size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        // 0xC0 and 0xC1 could only start overlong forms, and above 0xF4 lies beyond Unicode. The
        // last test refuses a character cut off by the end: with 0xC3 as the last byte of five, 4
        // + 1 >= 5. For a one-byte character the added 1 keeps that test from firing.
        if (more == 9 || c == 0xC0 || c == 0xC1 || c > 0xF4 || at + more >= name.size() + (more == 0 ? 1 : 0)) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(name[at + k]) & 0xC0) != 0x80) return false;
        at += more + 1;
    }
    return true;
}

void copyCut(char* field, const std::string& text) {
    // `field` must hold QVXML_AUTHENTICATE_MAX bytes. Longer text is cut without notice so that
    // the terminator still fits.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(QVXML_AUTHENTICATE_MAX - 1));
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

// The engine's callbacks of the object's module and of its lookup module.
struct TIoXmlCustom::Callbacks {
    // `user` is the link handed to qvxml_open, not the object, so that Shutdown can cut the object
    // off while the engine still holds the pointer.
    static void connect(int, void* user, int) {
        Link::with(user, [](TIoXmlCustom& xml) { xml.DoConnected(); });
    }
    static void values(int, void* user, int, qvxml_values*, qvxml_values_counts*) {
        Link::with(user, [](TIoXmlCustom& xml) { xml.DoValuesRead(); });
    }
    static void setup(int, void* user, int, qvxml_setup*, qvxml_setup_counts*) {
        Link::with(user, [](TIoXmlCustom& xml) { xml.DoSetupRead(); });
    }
    static void setupSent(int, void* user, int, qvxml_setup*, qvxml_setup_counts*) {
        Link::with(user, [](TIoXmlCustom& xml) { xml.DoSetupSent(); });
    }
    // The lookup module has an id of its own, passed on because Id names the object's main module.
    static void lookupValues(int id, void* user, int, qvxml_values*, qvxml_values_counts*) {
        Link::with(user, [id](TIoXmlCustom& xml) { xml.DoLookupValues(id); });
    }
};

TIoXmlCustom::TIoXmlCustom(void* owner) : TSdkObject(owner), link_(new Link(this)) {
    family().enter();
}

TIoXmlCustom::~TIoXmlCustom() {
    // The module must be closed before leave(), which for the last instance ends the engine. In a
    // derived object this call finds the link gone and does nothing if the derived destructor has
    // already shut down.
    Shutdown();
    family().leave();
}

int TIoXmlCustom::instances() { return family().instances(); }

void TIoXmlCustom::Shutdown() {
    if (link_ == nullptr) return;
    endLookup();
    bool stopped = true;
    // The qualified call keeps a derived Close, which raises events, out of the shutdown. A Close
    // that fails leaves Id set, and the module is then closed a second time; after that the object
    // counts as closed whatever the result. On an object already closed Id is -1 and nothing more
    // is tried.
    if (TIoXmlCustom::Close() != 0 && Id != -1) {
        stopped = qvxml_close(Id) == 0;
        Id = -1;
        Status = IOXML_STATUS_CLOSED;
    }
    link_->cut();
    // A worker that would not end may still reach the link: it is left to it.
    if (stopped) delete link_;
    link_ = nullptr;
}

// A lookup still pending is closed from here; its callback, should it run now, finds no lookup.
void TIoXmlCustom::endLookup() {
    int lookup;
    {
        // Takes the number out under the lock but closes outside it: if the close waits for a
        // worker standing in DoLookupValues at this same lock, holding it here would block both. 0
        // means no lookup.
        std::lock_guard guard(lookupLock_);
        lookup = lookupModule_;
        lookupModule_ = 0;
    }
    if (lookup > 0) qvxml_close(lookup);
}

// ---- callback operations -------------------------------------------------------------------

void TIoXmlCustom::DoConnected() {}
// From here on the caller may start the next request, so an override must take the serial number,
// the status and the document before it calls this.
void TIoXmlCustom::DoValuesRead() { Status = IOXML_STATUS_OPENED; }
void TIoXmlCustom::DoSetupRead() { Status = IOXML_STATUS_OPENED; }
void TIoXmlCustom::DoSetupSent() { Status = IOXML_STATUS_OPENED; }

// The lookup module ends from inside its own callback, whatever the lookup found.
void TIoXmlCustom::DoLookupValues(int lookupId) {
    // Held for the whole callback, so endLookup on another thread waits and then finds 0 instead
    // of closing the module a second time.
    std::lock_guard guard(lookupLock_);
    if (lookupModule_ != lookupId) return;  // ended by the object meanwhile
    // Both are read before FinishLookup, which can set the status back to OPENED and so let the
    // caller start another request with a new number.
    const std::uint64_t request = Request.load();
    const std::uint8_t status = Status.load();
    // Only range, name and calibration changes use a lookup; in another status its values are
    // ignored and the module is just closed.
    if (status >= IOXML_STATUS_SET_RANGE && status <= IOXML_STATUS_SET_CALIB) {
        bool lookupFailed = false;
        const std::int32_t result = FinishLookup(lookupId, lookupFailed);
        LookupEnded(result, lookupFailed, lookupId, status, request);
    }
    lookupModule_ = 0;
    qvxml_close_for_callback(lookupId);
}

void TIoXmlCustom::LookupEnded(std::int32_t, bool, int, std::uint8_t, std::uint64_t) {}

// ---- operations ----------------------------------------------------------------------------

std::int32_t TIoXmlCustom::Open() {
    // The link is null once Shutdown has run, and such an object cannot be opened again.
    if (Status != IOXML_STATUS_CLOSED || link_ == nullptr) return -2;
    qvxml_settings settings;
    qvxml_clr_settings_struct(&settings);
    settings.test_connect = 0;
    // One user name and one password serve both reading and setting.
    copyCut(settings.get_user, Username);
    copyCut(settings.set_user, Username);
    copyCut(settings.get_password, Password);
    copyCut(settings.set_password, Password);
    settings.callbacks.cb_connect = &Callbacks::connect;
    settings.callbacks.cb_values = &Callbacks::values;
    settings.callbacks.cb_setup = &Callbacks::setup;
    settings.callbacks.cb_setup_sent = &Callbacks::setupSent;
    Id = qvxml_open(IP.c_str(), Port, &settings, link_);
    // A plain memset of a local about to go out of use may be dropped by the compiler;
    // explicit_bzero is not.
    explicit_bzero(&settings, sizeof settings);  // the passwords
    if (Id != -1) {
        // The status stays CLOSED until the module's worker runs, so no request can be made
        // before. If it does not come up, the module is closed again and the result is -3.
        if (qvxml_wait_finish(Id, QVXML_FINISH_RUNNING, 2) == -1) {
            qvxml_close(Id);
            Id = -1;
            return -3;
        }
        Status = IOXML_STATUS_OPENED;
    }
    return Id >= 1 ? 0 : -1;
}

std::int32_t TIoXmlCustom::Close() {
    if (Status == IOXML_STATUS_CLOSED) return -2;
    if (Id == -1) return 0;
    const int result = qvxml_close(Id);
    // A failed close keeps both the id and the status, so the caller can try again. Close is
    // allowed while a request is under way, since only CLOSED is turned away above.
    if (result != -1) {
        Id = -1;
        Status = IOXML_STATUS_CLOSED;
    }
    return result;
}

// The serial number and the status go first: the request's callback, which may come at once,
// reads the one and sets the other back.
template <class EngineCall>
std::int32_t TIoXmlCustom::start(IoXmlStatusT status, EngineCall request) {
    if (Status != IOXML_STATUS_OPENED) return -2;
    // A refused request uses up its number too: after number 4 is refused, the next request is 5.
    ++Request;
    Status = static_cast<std::uint8_t>(status);
    // The parameter hides the member function request(): this runs the engine call.
    if (request() == -1) {
        Status = IOXML_STATUS_OPENED;
        return -1;
    }
    return 0;
}

std::int32_t TIoXmlCustom::GetValuesXml() {
    return start(IOXML_STATUS_GET_VALUES_XML, [this] { return qvxml_get_values(Id); });
}

std::int32_t TIoXmlCustom::GetSetupXml() {
    return start(IOXML_STATUS_GET_SETUP_XML, [this] { return qvxml_get_setup(Id); });
}

std::int32_t TIoXmlCustom::SendSetupXml(const std::string& text) {
    // The references captured here are good because start() runs the call before it returns.
    return start(IOXML_STATUS_SET_SETUP_XML,
                 [&] { return qvxml_send_setup_xml(Id, text.c_str(), static_cast<int>(text.size())); });
}

std::int32_t TIoXmlCustom::LoadValuesXml(const std::string& text) {
    // Takes the status of a values request, so the callback operations treat the loaded text like
    // values fetched from the device.
    return start(IOXML_STATUS_GET_VALUES_XML,
                 [&] { return qvxml_load_values(Id, text.c_str(), static_cast<int>(text.size())); });
}

std::int32_t TIoXmlCustom::SetOutput(std::int32_t id, std::int32_t value) {
    // The status is tested before the arguments: a bad id during another request gives -2, not -1.
    if (Status != IOXML_STATUS_OPENED) return -2;
    ++Request;
    Status = IOXML_STATUS_SET_OUTPUT;
    // Only the outputs' ids: another number would switch nothing, or something else.
    if (id < kFirstOutputId || id > kLastOutputId || value < 0) return refuse(QV_ERR_NUMBER_RANGE);
    // Output 151 gets position 1 and output 214 position 64. Without OldVerSupport the id alone
    // names the output.
    const std::string idxPart = OldVerSupport != 0 ? idx(static_cast<std::uint32_t>(id - 150)) : "";
    return post(fragment("BinaryOutSet", idxPart, static_cast<std::uint32_t>(id),
                         "<Value>" + number(static_cast<std::uint32_t>(value)) + "</Value>"));
}

std::int32_t TIoXmlCustom::SetRange(std::int32_t id, float min, float max) {
    return change(IOXML_STATUS_SET_RANGE, id, min, max, nullptr);
}

std::int32_t TIoXmlCustom::SetSensName(std::int32_t id, const std::string& name) {
    return change(IOXML_STATUS_SET_NAME, id, 0.0f, 0.0f, &name);
}

std::int32_t TIoXmlCustom::SetCalib(std::int32_t id, float calib) {
    // The calibration travels as `min`; 0 for `max` passes the finite test in change().
    return change(IOXML_STATUS_SET_CALIB, id, calib, 0.0f, nullptr);
}

std::int32_t TIoXmlCustom::refuse(int sdkCode) {
    // No error left by an earlier system call should be standing when the record is made.
    errno = 0;
    // The same choice of record as in TIoXml::raised, which reads it back for the error event
    // after the -1.
    ventrel::qvxml_record_error(Id >= 1 ? Id : 0, sdkCode);
    Status = IOXML_STATUS_OPENED;
    return -1;
}

std::int32_t TIoXmlCustom::post(const std::string& text) {
    // Expects the caller to have set the status and counted the request. Runs on the caller's
    // thread for a direct change and on the lookup module's worker when FinishLookup calls it. On
    // success the status stays until DoSetupSent.
    if (qvxml_send_setup_xml(Id, text.c_str(), static_cast<int>(text.size())) == -1) {
        Status = IOXML_STATUS_OPENED;
        return -1;
    }
    return 0;
}

// `min` is the calibration of a calibration change.
std::int32_t TIoXmlCustom::change(IoXmlStatusT status, std::int32_t id, float min, float max, const std::string* name) {
    if (Status != IOXML_STATUS_OPENED) return -2;
    ++Request;
    Status = static_cast<std::uint8_t>(status);
    // An infinity or NaN has no decimal text a device could take, so it is refused before any text
    // is built.
    if (id < 0 || !std::isfinite(min) || !std::isfinite(max)) return refuse(QV_ERR_NUMBER_RANGE);
    // Counts bytes before escaping, not characters: 25 two-byte characters just fit.
    if (name != nullptr && name->size() > kMaxNameBytes) return refuse(QV_ERR_LENGTH_MAX);
    if (name != nullptr && !acceptableName(*name)) return refuse(QV_ERR_UNKNOWN_VALUE);
    const auto uid = static_cast<std::uint32_t>(id);
    const bool old = OldVerSupport != 0;

    // This section gets its Idx whatever OldVerSupport says.
    if (id == kTempRangeId) {
        const std::string fields = status == IOXML_STATUS_SET_RANGE  ? rangeFields(min, max)
                                   : status == IOXML_STATUS_SET_NAME ? nameFields(*name)
                                                                     : calibFields(min);
        return post(fragment("TempRangeSet", idx(1), uid, fields));
    }
    // Only names go to the input and output sections. A range or calibration for id 10 falls
    // through to the sensors below.
    if (status == IOXML_STATUS_SET_NAME && id >= 1 && id <= kLastInputId)
        return post(fragment("BinaryInSet", old ? idx(uid) : "", uid, nameFields(*name)));
    if (status == IOXML_STATUS_SET_NAME && id >= kFirstOutputId && id <= kLastOutputId)
        return post(fragment("BinaryOutSet", old ? idx(uid - 150) : "", uid, nameFields(*name)));

    // A sensor: by its id, or by its position on old firmware.
    if (old) {
        // Kept in the object because the lookup's answer comes on a worker after this call has
        // returned; the name is copied since the caller's string may be gone by then. `min` fills
        // two fields, and FinishLookup picks one by the status.
        LookupId = id;
        LookupMin = min;
        LookupMax = max;
        LookupCalib = min;
        LookupName = name != nullptr ? *name : std::string();
        return StartLookup();
    }
    const std::string fields = status == IOXML_STATUS_SET_RANGE  ? rangeFields(min, max)
                               : status == IOXML_STATUS_SET_NAME ? nameFields(*name)
                                                                 : calibFields(min);
    // Newer firmware finds the sensor by its id, so no lookup is needed.
    return post(fragment("SenSet", "", uid, fields));
}

std::int32_t TIoXmlCustom::StartLookup() {
    endLookup();  // a lookup of an earlier change that never answered
    qvxml_settings settings;
    qvxml_clr_settings_struct(&settings);
    settings.callbacks.cb_values = &Callbacks::lookupValues;
    // A second module on the same device fetches the values, leaving the main module's records
    // alone. It shares the link, so Shutdown cuts off its callbacks too.
    const int lookup = qvxml_open(IP.c_str(), Port, &settings, link_);
    if (lookup == -1) {
        // The -2 makes TIoXml report LookupError instead of the main module's record, which knows
        // nothing of this failure.
        qvxml_error(0, &LookupError);
        Status = IOXML_STATUS_OPENED;
        return -2;
    }
    {
        // Known before its values can arrive.
        std::lock_guard guard(lookupLock_);
        lookupModule_ = lookup;
    }
    if (qvxml_wait_finish(lookup, QVXML_FINISH_RUNNING, 2) == -1 || qvxml_get_values(lookup) == -1) {
        // The wait records in module 0's record, the request in the lookup's.
        qvxml_error(lookup, &LookupError);
        // An empty lookup record means that the wait failed, so module 0's record is taken. Both
        // are read before endLookup closes the module.
        if (LookupError.sdk_code == QV_ERR_NULL) qvxml_error(0, &LookupError);
        endLookup();
        Status = IOXML_STATUS_OPENED;
        return -2;
    }
    // The change is only under way: its status stays until FinishLookup fails or the posted setup
    // is answered.
    return 0;
}

std::int32_t TIoXmlCustom::FinishLookup(int lookupId, bool& lookupFailed) {
    // Tells two kinds of -1 apart for LookupEnded: true when the values could not be had (the
    // lookup's record tells why), false when the main module refused the post. -2 means no such
    // sensor. Each failure sets the status back to OPENED.
    lookupFailed = false;
    auto values = std::unique_ptr<qvxml_values>(new (std::nothrow) qvxml_values);
    qvxml_values_counts counts{};
    if (!values || qvxml_get_values_cache_copy(lookupId, values.get(), &counts) != 0) {
        lookupFailed = true;
        Status = IOXML_STATUS_OPENED;
        return -1;
    }
    // The first SenSet entry with the sensor's id gives its position (from 1).
    std::uint32_t position = 0;
    // The count comes from the document, so it is held to the size of the array.
    const int entries = std::min<int>(counts.SenSet, static_cast<int>(std::size(values->SenSet_Entry_ID)));
    for (int i = 0; i < entries && position == 0; ++i) {
        const char* idText = values->SenSet_Entry_ID[i];
        // The id's text may fill its field without a terminator, so its length is bounded by the
        // field. With the ids 12, 7 and 30 and LookupId 7, the position is 2.
        if (ventrel::textToLong(std::string_view(idText, strnlen(idText, sizeof values->SenSet_Entry_ID[i]))) == LookupId)
            position = static_cast<std::uint32_t>(i + 1);
    }
    if (position == 0) {
        Status = IOXML_STATUS_OPENED;
        return -2;
    }
    const std::uint8_t status = Status.load();
    const std::string fields = status == IOXML_STATUS_SET_RANGE  ? rangeFields(LookupMin, LookupMax)
                               : status == IOXML_STATUS_SET_NAME ? nameFields(LookupName)
                                                                 : calibFields(LookupCalib);
    return post(fragment("SenSet", idx(position), static_cast<std::uint32_t>(LookupId), fields));
}

// ---- items ---------------------------------------------------------------------------------

void TIoXmlCustom::GetLastError(TSdkError& error, std::int32_t global) const {
    // A closed object has no record of its own and gets module 0's.
    qv_last_error record{};
    qvxml_error(global != 0 || Id == -1 ? 0 : Id, &record);
    error.assign(record);
}

bool TIoXmlCustom::ownValues(TValuesXmlBuffer& buffer) {
    // Allocated at first use and kept, but filled anew by each call. The buffer points into this
    // copy, so it holds only until the next call.
    if (!values_) values_.reset(new (std::nothrow) qvxml_values);
    if (!values_ || qvxml_get_values_cache_copy(Id, values_.get(), &valuesCounts_) != 0) return false;
    buffer.record = values_.get();
    buffer.counts = &valuesCounts_;
    qvxml_get_module(Id, buffer.ip, &buffer.port);
    return true;
}

bool TIoXmlCustom::ownSetup(TSetupXmlBuffer& buffer) {
    // A copy separate from the values, so reading one kind leaves the other as it was.
    if (!setup_) setup_.reset(new (std::nothrow) qvxml_setup);
    if (!setup_ || qvxml_get_setup_cache_copy(Id, setup_.get(), &setupCounts_) != 0) return false;
    buffer.record = setup_.get();
    buffer.counts = &setupCounts_;
    qvxml_get_module(Id, buffer.ip, &buffer.port);
    return true;
}

// An event's document is read in any status: its handler may have started the next request, or
// closed the object, before it reads.
std::int32_t TIoXmlCustom::CountItems(std::int32_t setup) {
    if (setup != 0 && EventSetup != nullptr) return TSetupXml<TSetupXmlBuffer>(*EventSetup).ItemCount();
    if (setup == 0 && EventValues != nullptr) return TValuesXml<TValuesXmlBuffer>(*EventValues).ItemCount();
    // Counting is allowed while a request runs; ReadItem outside an event is not, and gives -2
    // until the status is OPENED.
    if (Status == IOXML_STATUS_CLOSED) return -2;
    if (setup != 0) {
        TSetupXmlBuffer buffer;
        return ownSetup(buffer) ? TSetupXml<TSetupXmlBuffer>(buffer).ItemCount() : -1;
    }
    TValuesXmlBuffer buffer;
    return ownValues(buffer) ? TValuesXml<TValuesXmlBuffer>(buffer).ItemCount() : -1;
}

std::int32_t TIoXmlCustom::ReadItem(std::int32_t index, TXmlSensorEnum& item, std::int32_t setup) {
    std::int32_t result;
    if (setup != 0 && EventSetup != nullptr) {
        result = TSetupXml<TSetupXmlBuffer>(*EventSetup).ReadItemAt(index, item);
    } else if (setup == 0 && EventValues != nullptr) {
        result = TValuesXml<TValuesXmlBuffer>(*EventValues).ReadItemAt(index, item);
    } else if (Status != IOXML_STATUS_OPENED) {
        return -2;
    } else if (setup != 0) {
        TSetupXmlBuffer buffer;
        if (!ownSetup(buffer)) return -1;
        result = TSetupXml<TSetupXmlBuffer>(buffer).ReadItemAt(index, item);
    } else {
        TValuesXmlBuffer buffer;
        if (!ownValues(buffer)) return -1;
        result = TValuesXml<TValuesXmlBuffer>(buffer).ReadItemAt(index, item);
    }
    // -2 already means a status that does not allow reading, so the item reader's own -2 goes out
    // as -3.
    return result == -2 ? -3 : result;
}

std::int32_t TIoXmlCustom::IsBinaryInput(std::int32_t type) {
    // Only the low byte counts, here and in the two tests below: 257 is taken as 1.
    const auto t = static_cast<std::uint8_t>(type);
    return t == ventrel::TYPE_BINARY_INPUT || t == ventrel::TYPE_BINARY_INPUT_COUNTER ? 1 : 0;
}

std::int32_t TIoXmlCustom::IsBinaryOutput(std::int32_t type) {
    const auto t = static_cast<std::uint8_t>(type);
    // Relies on the order of the type constants: what lies between relay output and binary output
    // counts as an output.
    return t >= ventrel::TYPE_RELAY_OUTPUT && t <= ventrel::TYPE_BINARY_OUTPUT ? 1 : 0;
}

std::int32_t TIoXmlCustom::IsAnalogInput(std::int32_t type) {
    return static_cast<std::uint8_t>(type) == ventrel::TYPE_ANALOG_SENSOR_INPUT ? 1 : 0;
}

}  // namespace zerakapi
