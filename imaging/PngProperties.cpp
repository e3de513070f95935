// The PNG writer's properties (cPNGwriter.h): the rules for keywords and texts, the property
// store, and the text and time chunks written from it.
#include <algorithm>
#include <array>
#include <ctime>
#include <string_view>

#include "imaging/PngChunkStream.h"
#include "imaging/cPNGwriter.h"
#include "platform/com/FoldCase.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbError.h"
#include "platform/text/CodePage.h"

namespace lantrix {

namespace {

// The standard keywords by slot (code 2^slot).
constexpr std::array<std::string_view, 10> kStandardNames = {
    "Title", "Author", "Description", "Copyright", "Creation Time",
    "Software", "Disclaimer", "Warning", "Source", "Comment"};

// The ten standard names own slots 0 to 9 of TextTable; custom entries are appended from here on.
// SetProperty builds the table with this many empty strings, so the first push_back lands exactly
// on this slot.
constexpr std::size_t kFirstCustomSlot = 11;
constexpr std::size_t kMaxKeywordCharacters = 79;
constexpr std::size_t kMaxTextCharacters = 32700;
constexpr std::size_t kLongestPlainText = 1024;  // longer custom texts are compressed (zTXt)

// A custom entry is stored as keyword, NUL, text. Without a NUL, find gives npos and substr then
// returns the whole entry as the keyword.
std::string KeywordOf(const std::string& entry) { return entry.substr(0, entry.find('\0')); }
std::string TextOf(const std::string& entry) {
    const std::size_t nul = entry.find('\0');
    // The npos test is needed: npos + 1 wraps to 0, and substr would return the whole entry as its
    // text.
    return nul == std::string::npos ? std::string() : entry.substr(nul + 1);
}

// The chunk data is the keyword, one NUL and the text, both converted to the ANSI code page. The
// text gets no terminator, because the chunk length ends it.
bool WriteText(PngChunkStream& out, const std::string& keyword, const std::string& text) {
    std::string data = platform::utf8ToAnsi(keyword);
    data.push_back('\0');
    data += platform::utf8ToAnsi(text);
    return out.Chunk("tEXt", std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

}  // namespace

bool cPNGwriter::IsValidPropertyID(std::int32_t code) {
    // Clearing the lowest set bit leaves 0 only for a single flag: 8 & 7 is 0 and passes, 6 & 5 is
    // 4 and is refused. Combined flags therefore never reach the switches below.
    return code >= PngProperty::Title && code <= PngProperty::FilterMethod && (code & (code - 1)) == 0;
}

std::int32_t cPNGwriter::TextIndex(std::int32_t code) {
    std::int32_t slot = 0;
    while (code > 1) {
        code /= 2;
        ++slot;
    }
    return slot;
}

// The inverse of TextIndex for the standard names, ignoring case: "creation time" matches slot 4
// and gives 16.
std::int32_t cPNGwriter::KeywordToProperty(const std::string& keyword) {
    const std::string folded = platform::foldCase(keyword);
    for (std::size_t slot = 0; slot < kStandardNames.size(); ++slot)
        if (folded == platform::foldCase(kStandardNames[slot])) return 1 << slot;
    return kCustomKeyword;
}

// Normalises the keyword in place and returns its property code, kCustomKeyword or
// kRefusedKeyword. Callers must go on with the changed string, since that is the form entries are
// stored and looked up under.
std::int32_t cPNGwriter::ValidateKeyword(std::string& keyword) {
    if (keyword.empty()) return kRefusedKeyword;
    std::u16string units = platform::utf8ToUtf16(keyword);
    // The cut comes before the trimming, so spaces at the front count towards the 79 units.
    if (units.size() > kMaxKeywordCharacters) units.resize(kMaxKeywordCharacters);
    std::string ansi = platform::utf8ToAnsi(platform::utf16ToUtf8(units));
    const std::size_t first = ansi.find_first_not_of(' ');
    // For "  Ab " the first other character is at 2 and the last at 3, so two characters are kept.
    ansi = first == std::string::npos ? std::string() : ansi.substr(first, ansi.find_last_not_of(' ') - first + 1);
    // Keeps the first space of each run: "A   B" becomes "A B".
    ansi.erase(std::unique(ansi.begin(), ansi.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
               ansi.end());
    for (char& c : ansi) {
        const auto code = static_cast<unsigned char>(c);
        // A no-break space becomes a plain one; control codes refuse the whole keyword. That
        // includes NUL, which would otherwise split a stored entry in the wrong place.
        if (code == 160) {
            c = ' ';
        } else if (code < 32 || (code >= 127 && code <= 159)) {
            keyword.clear();
            return kRefusedKeyword;
        }
    }
    // A keyword of spaces alone would give a chunk without a keyword, which PNG does not allow.
    if (ansi.empty()) {
        keyword.clear();
        return kRefusedKeyword;
    }
    keyword = platform::ansiToUtf8(ansi);
    return KeywordToProperty(keyword);
}

// Returns the text with its line ends as LF, or an empty string when it holds a control character
// other than tab, CR or LF.
std::string cPNGwriter::ValidateText(const std::string& text) {
    if (text.empty()) return {};
    std::u16string units = platform::utf8ToUtf16(text);
    if (units.size() > kMaxTextCharacters) units.resize(kMaxTextCharacters);
    std::u16string normal;
    normal.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t c = units[i];
        if (c == u'\r') {
            // Skipping the LF of a CR LF pair makes it one line end: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < units.size() && units[i + 1] == u'\n') ++i;
            c = u'\n';
        }
        if (c < 32 && c != u'\t' && c != u'\n') return {};
        normal.push_back(c);
    }
    return platform::utf16ToUtf8(normal);
}

// Searches the custom slots only and returns -1 when nothing matches, also while the table is
// still empty. SetProperty and GetProperty ignore case; RemoveProperty asks for the stored
// spelling.
std::int32_t cPNGwriter::CustomIndex(const std::string& keyword, bool ignoreCase) const {
    const std::string wanted = ignoreCase ? platform::foldCase(keyword) : keyword;
    for (std::size_t slot = kFirstCustomSlot; slot < TextTable.size(); ++slot) {
        const std::string stored = KeywordOf(TextTable[slot]);
        if ((ignoreCase ? platform::foldCase(stored) : stored) == wanted) return static_cast<std::int32_t>(slot);
    }
    return -1;
}

bool cPNGwriter::SetProperty(std::int32_t code, const platform::Variant& value, const std::string& keyword) {
    if (value.isObject() || value.isNull() || !IsValidPropertyID(code)) return false;
    if (TextTable.empty()) TextTable.assign(kFirstCustomSlot, std::string());
    try {
        switch (code) {
        case PngProperty::CustomKeyword: {
            std::string name = keyword;
            const std::int32_t kind = ValidateKeyword(name);
            if (kind == kRefusedKeyword) return false;
            // A standard name given as a custom keyword is stored in its own slot under its own
            // flag, so it never becomes a custom entry.
            if (kind != kCustomKeyword) return SetProperty(kind, value);
            std::string entry = name + '\0' + ValidateText(value.toString());
            // A keyword differing only in case replaces the earlier entry, spelling included, so
            // no second one is added.
            const std::int32_t slot = CustomIndex(name, true);
            if (slot < 0)
                TextTable.push_back(std::move(entry));
            else
                TextTable[static_cast<std::size_t>(slot)] = std::move(entry);
            break;
        }
        case PngProperty::ModificationTime:
            if (value.vt() == VT_DATE)
                ModificationTime = value.toDate();
            else if (value.isString() && platform::IsDate(value.toString()))
                ModificationTime = platform::CDate(value.toString());
            else
                return false;
            break;
        // Only the low 24 bits are kept, so a stored colour is never negative and GetProperty can
        // use -1 for "not set".
        case PngProperty::BackgroundColor: BackgroundColor = value.toLong() & 0xFFFFFF; break;
        case PngProperty::FilterMethod: FilterMethod = value.toLong(); break;
        default: TextTable[static_cast<std::size_t>(TextIndex(code))] = ValidateText(value.toString()); break;
        }
    } catch (const platform::VbError&) {
        return false;
    }
    // Reached only once the value is stored; a failed conversion leaves the flags as they were.
    PropertyFlags |= code;
    return true;
}

bool cPNGwriter::RemoveProperty(std::int32_t code, const std::string& keyword) {
    if (!IsValidPropertyID(code) || !isSet(code)) return false;
    switch (code) {
    case PngProperty::CustomKeyword: {
        std::string name = keyword;
        const std::int32_t kind = ValidateKeyword(name);
        if (kind == kRefusedKeyword) return false;
        if (kind != kCustomKeyword) return RemoveProperty(kind);
        const std::int32_t slot = CustomIndex(name, false);
        if (slot < 0) return false;
        // The last entry fills the gap, so the order changes: removing A from A, B, C leaves C, B.
        TextTable[static_cast<std::size_t>(slot)] = std::move(TextTable.back());
        TextTable.pop_back();
        // One flag stands for all custom entries and is cleared only when the last of them goes.
        if (TextTable.size() > kFirstCustomSlot) return true;
        break;
    }
    case PngProperty::ModificationTime: ModificationTime = 0; break;
    case PngProperty::BackgroundColor: break;  // the colour itself is kept
    case PngProperty::FilterMethod: FilterMethod = 0; break;
    default: TextTable[static_cast<std::size_t>(TextIndex(code))].clear(); break;
    }
    PropertyFlags &= ~code;
    return true;
}

platform::Variant cPNGwriter::GetProperty(std::int32_t code, const std::string& keyword) const {
    if (!IsValidPropertyID(code)) return {};
    switch (code) {
    case PngProperty::CustomKeyword: {
        if (!isSet(code)) return std::string();
        std::string name = keyword;
        const std::int32_t kind = ValidateKeyword(name);
        if (kind == kRefusedKeyword) return std::string();
        if (kind != kCustomKeyword) return GetProperty(kind);
        const std::int32_t slot = CustomIndex(name, true);
        return slot < 0 ? std::string() : TextOf(TextTable[static_cast<std::size_t>(slot)]);
    }
    case PngProperty::ModificationTime: return platform::Variant::date(isSet(code) ? ModificationTime : 0.0);
    // The flag decides, because RemoveProperty leaves the old colour in place.
    case PngProperty::BackgroundColor: return isSet(code) ? BackgroundColor : std::int32_t{-1};
    case PngProperty::FilterMethod: return FilterMethod;
    default: return isSet(code) ? TextTable[static_cast<std::size_t>(TextIndex(code))] : std::string();
    }
}

// The first pass writes Title and Author, the second the other eight. Unset properties are
// skipped, and the first chunk that fails ends the pass.
bool cPNGwriter::WriteStandardText(PngChunkStream& out, bool firstPass) const {
    const std::size_t from = firstPass ? 0 : 2, to = firstPass ? 2 : kStandardNames.size();
    for (std::size_t slot = from; slot < to; ++slot)
        if (isSet(1 << slot) && !WriteText(out, std::string(kStandardNames[slot]), TextTable[slot])) return false;
    return true;
}

// tIME holds Coordinated Universal Time; the stored date is local time.
bool cPNGwriter::WriteTIME(PngChunkStream& out) const {
    // Nothing to write counts as success.
    if (!isSet(PngProperty::ModificationTime)) return true;
    const platform::DateParts local = platform::splitDateToSecond(ModificationTime);
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    fields.tm_isdst = -1;
    const std::time_t when = std::mktime(&fields);
    std::tm utc{};
    if (when == static_cast<std::time_t>(-1) || gmtime_r(&when, &utc) == nullptr) return false;
    const int year = utc.tm_year + 1900;
    // The year takes two bytes, high byte first: 2024 is stored as 7, 232. Seconds stop at 60, the
    // leap second tIME allows.
    const std::vector<std::uint8_t> data = {
        static_cast<std::uint8_t>(year >> 8),      static_cast<std::uint8_t>(year),
        static_cast<std::uint8_t>(utc.tm_mon + 1), static_cast<std::uint8_t>(utc.tm_mday),
        static_cast<std::uint8_t>(utc.tm_hour),    static_cast<std::uint8_t>(utc.tm_min),
        static_cast<std::uint8_t>(std::min(utc.tm_sec, 60))};
    return out.Chunk("tIME", data);
}

bool cPNGwriter::WriteCustomText(PngChunkStream& out) const {
    if (!isSet(PngProperty::CustomKeyword)) return true;
    for (std::size_t slot = kFirstCustomSlot; slot < TextTable.size(); ++slot) {
        const std::string keyword = KeywordOf(TextTable[slot]);
        const std::string text = TextOf(TextTable[slot]);
        // The length is measured on the converted bytes, as these are what the chunk holds.
        const std::string bytes = platform::utf8ToAnsi(text);
        std::vector<std::uint8_t> compressed;
        // If compression fails, the condition is false and the text is written as plain tEXt
        // instead of being lost.
        if (bytes.size() > kLongestPlainText &&
            out.Compress(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), compressed)) {
            std::string head = platform::utf8ToAnsi(keyword);
            std::vector<std::uint8_t> data(head.begin(), head.end());
            data.insert(data.end(), {0, 0});  // the keyword's end, compression method 0
            data.insert(data.end(), compressed.begin(), compressed.end());
            if (!out.Chunk("zTXt", data)) return false;
        } else if (!WriteText(out, keyword, text)) {
            return false;
        }
    }
    return true;
}

}  // namespace lantrix
