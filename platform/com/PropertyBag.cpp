// Property bags and their JSON form (PropertyBag.h).
#include "platform/com/PropertyBag.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/com/FoldCase.h"
#include "platform/com/StdFont.h"
#include "platform/com/StdPicture.h"

namespace platform {

using Json = nlohmann::ordered_json;

namespace {

// Arrays of arrays deeper than this are refused (saved properties never nest so deep).
constexpr int kMaxDepth = 32;

// Being noreturn, this may end a switch case or a function that has no value to return there.
[[noreturn]] void refuse(const std::string& what) {
    raiseError(vberr::InvalidPropertyValue, {}, "Invalid property value (" + what + ")");
}

// ---- Base64 (the binaries of the saved form) ----------------------------------------------------

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    // An empty vector may have a null data(), so GLib is not asked. No bytes and the empty text
    // stand for each other in both directions.
    if (bytes.empty()) return {};
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// Strict: only the alphabet, padded to a multiple of four, '=' only at the end.
std::vector<std::uint8_t> base64Decode(const std::string& text) {
    if (text.empty()) return {};
    // GLib's decoder skips characters it does not know, so damaged text would decode to wrong
    // bytes without a word. The length test and the loop below refuse it first.
    if (text.size() % 4 != 0) refuse("base64 text of a length that is no multiple of 4");
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                            c == '/';
        // A '=' counts only in the last two places, and nothing but '=' may follow one: "QQ=="
        // passes with a padding of 2, "QQ=Q" fails at its last letter.
        if (c == '=' && i + 2 >= text.size()) ++padding;
        else if (!letter || padding > 0) refuse("a character outside base64");
    }
    gsize length = 0;
    guchar* data = g_base64_decode(text.c_str(), &length);
    // The buffer belongs to GLib, so the bytes are copied before g_free releases it.
    std::vector<std::uint8_t> out(data, data + length);
    g_free(data);
    return out;
}

// ---- Values to JSON --------------------------------------------------------------------------------

// A Single as the shortest decimal that reads back as the same Single.
double singleAsDecimal(float value) {
    char digits[32];
    // to_chars on a float gives the fewest digits that identify that float. Reading them back as a
    // double turns the Single 8.1 into 8.1, where plain widening would save 8.100000381469727.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    double decimal = value;
    std::from_chars(digits, end, decimal);
    return decimal;
}

// Weight is saved beside Bold because Bold alone would bring a weight of 600 back as 700;
// fontFromJson lets Weight win.
Json fontToJson(const IFontDisp& font) {
    Json j = Json::object();
    j["Name"] = font.Name();
    j["Size"] = font.Size();
    j["Bold"] = font.Bold();
    j["Italic"] = font.Italic();
    j["Underline"] = font.Underline();
    j["Strikethrough"] = font.Strikethrough();
    j["Weight"] = font.Weight();
    j["Charset"] = font.Charset();
    return j;
}

// The kind is not kept for all numbers: Byte, Integer and Long become a plain JSON integer, which
// decode returns as a 32-bit integer, and a Single comes back as a Double. Dates, byte arrays and
// Null need a tag, since their bare JSON form would read back as another kind.
Json encode(const Variant& value, int depth = 0) {
    // The outermost value has depth 0, so 32 arrays around a number pass and a 33rd is refused.
    // This also bounds the recursion.
    if (depth > kMaxDepth) refuse("values nested too deep");
    const VARTYPE vt = value.vt();
    switch (vt) {
        case VT_EMPTY: return nullptr;
        case VT_NULL: return Json{{"$null", true}};
        case VT_BOOL: return value.toBool();
        case VT_UI1:
        case VT_I2:
        case VT_I4: return value.toLong();
        case VT_R4: return singleAsDecimal(value.toSingle());
        case VT_R8: return value.toDouble();
        case VT_DATE: return Json{{"$date", value.toDate()}};
        case VT_BSTR: return value.toString();
        case VT_ARRAY | VT_UI1: return Json{{"$bytes", base64Encode(value.byteArray()->bytes)}};
        case VT_ARRAY | VT_VARIANT: {
            Json items = Json::array();
            for (const Variant& item : value.variantArray()->items) items.push_back(encode(item, depth + 1));
            return items;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            const Ref<IUnknown> object = value.toUnknown();
            if (!object) return Json{{"$object", nullptr}};
            // An object is saved by what it contains, not by reference, so reading it back makes a
            // new font or picture.
            if (const Ref<IFontDisp> font = object.query<IFontDisp>()) return Json{{"$font", fontToJson(*font)}};
            if (const Ref<IPictureDisp> picture = object.query<IPictureDisp>())
                return Json{{"$picture", base64Encode(picture->fileBytes())}};
            refuse("an object that is neither a font nor a picture cannot be saved");
        }
        default: refuse("a value of this kind cannot be saved");
    }
}

// ---- JSON to values --------------------------------------------------------------------------------

Ref<IFontDisp> fontFromJson(const Json& j) {
    // A field that is absent or of the wrong JSON type is passed over and keeps the value a new
    // FontDescription has. Only a font that is no object, or a size or weight out of range, is
    // refused.
    if (!j.is_object()) refuse("a font that is no JSON object");
    FontDescription d;
    auto field = [&j](const char* name) -> const Json* {
        const auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    };
    if (const Json* v = field("Name"); v && v->is_string()) d.name = v->get<std::string>();
    if (const Json* v = field("Size"); v && v->is_number()) d.size = v->get<double>();
    if (const Json* v = field("Bold"); v && v->is_boolean()) d.weight = v->get<bool>() ? 700 : 400;
    // Read after Bold so that it overrides the 700 or 400 set there: Bold true with Weight 900
    // gives 900, and Bold true alone gives 700.
    if (const Json* v = field("Weight"); v && v->is_number_integer()) d.weight = static_cast<std::int16_t>(v->get<int>());
    if (const Json* v = field("Italic"); v && v->is_boolean()) d.italic = v->get<bool>();
    if (const Json* v = field("Underline"); v && v->is_boolean()) d.underline = v->get<bool>();
    if (const Json* v = field("Strikethrough"); v && v->is_boolean()) d.strikethrough = v->get<bool>();
    if (const Json* v = field("Charset"); v && v->is_number_integer()) d.charset = static_cast<std::int16_t>(v->get<int>());
    // Written as a negated comparison so that a NaN is refused too.
    if (!(d.size > 0) || d.size > 32767) refuse("a font size out of range");
    if (d.weight < 0 || d.weight > 1000) refuse("a font weight out of range");
    return newStdFont(d);
}

// Turns an object with a single "$" tag into its value. It does not call decode, so tagged values
// add no nesting and need no depth.
Variant decodeTagged(const Json& j) {
    // An empty object is refused here as well, so begin() below refers to an entry.
    if (j.size() != 1) refuse("an object value with more than one tag");
    const auto first = j.begin();
    const std::string& tag = first.key();
    const Json& body = first.value();
    if (tag == "$bytes") {
        if (!body.is_string()) refuse("$bytes that is no text");
        return Variant(ByteArray{0, base64Decode(body.get<std::string>())});
    }
    if (tag == "$font") return Variant(Ref<IDispatch>(fontFromJson(body)));
    if (tag == "$picture") {
        if (!body.is_string()) refuse("$picture that is no text");
        const std::vector<std::uint8_t> bytes = base64Decode(body.get<std::string>());
        // Empty text stands for a picture object without a picture. That differs from Nothing,
        // which has the $object tag.
        return Variant(Ref<IDispatch>(bytes.empty() ? emptyPicture() : pictureFromBytes(bytes)));
    }
    if (tag == "$object") {
        if (!body.is_null()) refuse("$object other than null");
        return Variant::nothing();
    }
    if (tag == "$date") {
        if (!body.is_number()) refuse("$date that is no number");
        return Variant::date(body.get<double>());
    }
    if (tag == "$null") return Variant::null();
    refuse("the unknown tag " + tag);
}

// The inverse of encode, with the same depth limit, so what encode accepts is not refused here for
// its nesting.
Variant decode(const Json& j, int depth = 0) {
    if (depth > kMaxDepth) refuse("values nested too deep");
    switch (j.type()) {
        case Json::value_t::null: return Variant();
        case Json::value_t::boolean: return Variant(j.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            // Numbers above INT32_MAX become Doubles, as 3000000000 does. The unsigned test comes
            // first because a value above the int64 range would turn negative in the get below.
            if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
                return Variant(j.get<double>());
            const std::int64_t v = j.get<std::int64_t>();
            if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<std::int32_t>(v));
            // Reached by integers below INT32_MIN, such as -3000000000.
            return Variant(static_cast<double>(v));
        }
        case Json::value_t::number_float: return Variant(j.get<double>());
        case Json::value_t::string: return Variant(j.get<std::string>());
        case Json::value_t::array: {
            VariantArray array;
            for (const Json& item : j) array.items.push_back(decode(item, depth + 1));
            return Variant(std::move(array));
        }
        case Json::value_t::object: return decodeTagged(j);
        default: refuse("a value of an unknown JSON kind");
    }
}

bool isNumberLike(VARTYPE vt) {
    return vt == VT_UI1 || vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_R8 || vt == VT_BOOL ||
           vt == VT_DATE || vt == VT_EMPTY;
}

}  // namespace

// The values stay in their JSON form and are decoded at each read. No two names may be equal after
// case folding; fromJson and WriteProperty keep this by calling find before they append.
struct PropertyBag::Entries {
    std::vector<std::pair<std::string, Json>> items;  // in the order first written

    // A linear search that folds both sides, so "left" finds "Left". The iterator is good until
    // the next append or erase.
    std::vector<std::pair<std::string, Json>>::iterator find(std::string_view name) {
        const std::string folded = foldCase(name);
        for (auto it = items.begin(); it != items.end(); ++it)
            if (foldCase(it->first) == folded) return it;
        return items.end();
    }
};

bool propertyEqualsDefault(const Variant& value, const Variant& defaultValue) {
    // Without a default nothing can equal it, so WriteProperty always saves the value.
    if (defaultValue.isMissing()) return false;
    const VARTYPE a = value.vt(), b = defaultValue.vt();
    // Null equals only Null. Settling this first keeps it away from the conversions below.
    if (a == VT_NULL || b == VT_NULL) return a == b;
    if ((a & VT_ARRAY) || (b & VT_ARRAY) || a == VT_RECORD || b == VT_RECORD) return false;
    const bool objectA = a == VT_DISPATCH || a == VT_UNKNOWN, objectB = b == VT_DISPATCH || b == VT_UNKNOWN;
    if (objectA || objectB) {
        // An object never equals a plain value, not even Nothing against Empty.
        if (!objectA || !objectB) return false;
        const Ref<IUnknown> x = value.toUnknown(), y = defaultValue.toUnknown();
        if (!x || !y) return !x && !y;
        // Fonts and pictures are saved by value, so they are always written.
        if (x.query<IFontDisp>() || x.query<IPictureDisp>()) return false;
        // Two interface pointers of one object may differ, so both sides are asked for IUnknown,
        // which COM guarantees to be the same pointer for the same object.
        return x.query<IUnknown>() == y.query<IUnknown>();
    }
    if (a == VT_BSTR || b == VT_BSTR) {
        // Empty reads as the empty text.
        const std::string x = a == VT_EMPTY ? std::string() : a == VT_BSTR ? value.toString() : "\x01";
        // A side that is neither text nor Empty gets a control character, a different one on each
        // side, so the number 5 does not equal the text "5".
        const std::string y = b == VT_EMPTY ? std::string() : b == VT_BSTR ? defaultValue.toString() : "\x02";
        return x == y;
    }
    if (isNumberLike(a) && isNumberLike(b)) return value.toDouble() == defaultValue.toDouble();
    return false;
}

PropertyBag::PropertyBag() : entries_(std::make_unique<Entries>()) {}
// Defined here because unique_ptr needs the complete Entries type to delete it, and the header
// only declares it.
PropertyBag::~PropertyBag() = default;
// Copies the entries themselves, so later writes to one bag do not show in the other.
PropertyBag::PropertyBag(const PropertyBag& other) : entries_(std::make_unique<Entries>(*other.entries_)) {}
PropertyBag& PropertyBag::operator=(const PropertyBag& other) {
    if (this != &other) entries_ = std::make_unique<Entries>(*other.entries_);
    return *this;
}
// The source receives the fresh Entries in exchange. entries_ is thus never null, which the other
// methods rely on when they use it unchecked.
PropertyBag::PropertyBag(PropertyBag&& other) noexcept : entries_(std::make_unique<Entries>()) {
    std::swap(entries_, other.entries_);
}
// A swap: the source ends up with the old entries of this bag instead of being emptied.
PropertyBag& PropertyBag::operator=(PropertyBag&& other) noexcept {
    std::swap(entries_, other.entries_);
    return *this;
}

PropertyBag PropertyBag::fromJson(std::string_view json) {
    // The last argument turns exceptions off; a syntax error gives a discarded value, which is
    // refused with the same error as the other malformed documents.
    Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded()) refuse("the text is not JSON");
    if (!document.is_object()) refuse("the saved properties are not a JSON object");
    PropertyBag bag;
    for (auto& [name, value] : document.items()) {
        // Names that differ only in case, such as "Left" and "left", are two keys to JSON but one
        // name to a bag.
        auto it = bag.entries_->find(name);
        if (it != bag.entries_->items.end()) refuse("the name " + name + " is saved twice");
        // Values are stored undecoded, so an unknown tag or bad base64 raises its error in
        // ReadProperty, not here.
        bag.entries_->items.emplace_back(name, std::move(value));
    }
    return bag;
}

std::string PropertyBag::toJson(int indent) const {
    Json document = Json::object();
    // ordered_json keeps the order of insertion, which carries the order of the entries into the
    // text.
    for (const auto& [name, value] : entries_->items) document[name] = value;
    return document.dump(indent);
}

Variant PropertyBag::ReadProperty(std::string_view name, const Variant& defaultValue) const {
    const auto it = entries_->find(name);
    if (it == entries_->items.end()) {
        if (defaultValue.isMissing())
            raiseError(kDataValueNotFoundError, {}, "Data value named '" + std::string(name) + "' not found");
        return defaultValue;
    }
    // Decoding at each call means that two reads of a saved font give two separate font objects.
    return decode(it->second);
}

void PropertyBag::WriteProperty(std::string_view name, const Variant& value, const Variant& defaultValue) {
    const auto it = entries_->find(name);
    // Removing the name matters when an earlier write saved another value: ReadProperty would
    // otherwise return that one instead of the default.
    if (propertyEqualsDefault(value, defaultValue)) {
        if (it != entries_->items.end()) entries_->items.erase(it);
        return;
    }
    // Encoded before the bag is touched, so a value that cannot be saved raises its error and
    // leaves the old entry in place.
    Json encoded = encode(value);
    // Replacing in place keeps the position of the first write and takes the spelling of this one.
    if (it != entries_->items.end()) *it = {std::string(name), std::move(encoded)};
    else entries_->items.emplace_back(std::string(name), std::move(encoded));
}

ByteArray PropertyBag::Contents() const {
    const std::string json = toJson();
    return ByteArray{0, std::vector<std::uint8_t>(json.begin(), json.end())};
}

// The new bag is complete before it is assigned, so malformed contents raise an error and leave
// this bag as it was.
void PropertyBag::setContents(const ByteArray& contents) {
    *this = fromJson(std::string_view(reinterpret_cast<const char*>(contents.bytes.data()), contents.bytes.size()));
}

bool PropertyBag::contains(std::string_view name) const { return entries_->find(name) != entries_->items.end(); }

void PropertyBag::remove(std::string_view name) {
    const auto it = entries_->find(name);
    if (it != entries_->items.end()) entries_->items.erase(it);
}

std::size_t PropertyBag::size() const { return entries_->items.size(); }

std::vector<std::string> PropertyBag::names() const {
    std::vector<std::string> out;
    for (const auto& entry : entries_->items) out.push_back(entry.first);
    return out;
}

}  // namespace platform
