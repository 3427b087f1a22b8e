// Document-stored plug-in data: records kept as text expression definitions of one category.
#include "markings/TaviDocumentSettings.h"

#include "host/text.h"
#include "markings/TaviMarkingCategory.h"
#include "markings/TaviTextExpression.h"
#include "runtime/Tavi.h"
#include "runtime/TaviAlert.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"
#include "score/TaviPartView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

std::map<DocStoreCacheKey, utwobyte> TaviDocumentSettings::g_docStoreCache;

bool DocStoreCacheKey::operator<(const DocStoreCacheKey& other) const {
    return std::tie(document, settingID, key) < std::tie(other.document, other.settingID, other.key);
}

namespace {

const eUniChar16* W(const char16_t* text) {
    return reinterpret_cast<const eUniChar16*>(text);
}

DocStoreCacheKey CacheKey(twobyte settingID, ufourbyte key) {
    return DocStoreCacheKey{settingID, key, TaviDoc::Current().GetDocumentID()};
}

// The ASCII text as UTF-16.
std::u16string Widen(const char* text) {
    std::u16string wide;
    for (; *text; ++text)
        wide.push_back(char16_t(static_cast<unsigned char>(*text)));
    return wide;
}

// "<setting id>:<key>: " as the records' texts begin.
std::u16string RecordPrefix(twobyte settingID, ufourbyte key) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%d:%u: ", int(settingID), unsigned(key));
    return Widen(prefix);
}

// The value of an upper-case hexadecimal digit; -1 for any other unit.
int DigitValue(eUniChar16 unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

// The number of whole, valid digit pairs from digits, at most limit; -1 when a pair within them
// is bad (odd count, not an upper-case hexadecimal digit).
long ValidPairs(const eUniChar16* digits, unsigned long limit) {
    unsigned long pairs = 0;
    for (const eUniChar16* pair = digits; pairs < limit && pair[0] != 0; pair += 2, ++pairs)
        if (pair[1] == 0 || DigitValue(pair[0]) < 0 || DigitValue(pair[1]) < 0) return -1;
    return long(pairs);
}

// The text after the raw text's leading font commands.
const eUniChar16* AfterFontCommands(const eUniChar16* text, ufourbyte rawTag) {
    ETextStyle style{};
    return TaviUtil::ZEPH_ParseLeadingFontCaretCommands(style, text, rawTag, nullptr, nullptr);
}

// The localized text of a string id.
std::u16string LocalizedText(fourbyte stringID, size_t units) {
    std::u16string text(units + 1, u'\0');
    TaviUtil::ZEPH_GetUtf16StringFromID(reinterpret_cast<eUniChar16*>(text.data()), text.size(), stringID);
    text.resize(std::find(text.begin(), text.end(), u'\0') - text.begin());
    return text;
}

tbool SetRawText(TaviTextExpression& expression, const std::u16string& text) {
    return expression.GetTextBlock().RawText().SetRawText(W(text.c_str()));
}

// Asks whether to make the category; a refusal forgets the remembered answer so that the question
// comes again at the next write.
bool UserAllowsCategory(Tavi* plugIn) {
    const TaviVarString name(W(TaviDocumentSettings::kCategoryName), 0);
    OpaqueCocoaWindow* window = plugIn ? plugIn->Window() : nullptr;
    const twobyte answer = TaviAlert::AlertStrIDCheckAgain(
        plugIn, window, TaviAlert::kOkCancel, TaviDocumentSettings::kCreateCategoryQuestionID, name.GetText());
    if (answer == TaviAlert::kOk) return true;
    TaviUtil::ZEPH_DeleteSettings(TaviAlert::kRecordTag, twobyte(TaviDocumentSettings::kCreateCategoryQuestionID),
                                  TaviAlert::kRecordName);
    return false;
}

// The category's explanatory definition; its result does not decide the write.
void AddExplanation(const TaviMarkingCategory& category) {
    TaviTextExpression explanation(TaviEnigmaData::kNewRecord);
    category.InitializeTextExpForCat(explanation);
    SetRawText(explanation,
               LocalizedText(TaviDocumentSettings::kExplanationTextID, TaviDocumentSettings::kExplanationUnits));
    explanation.SetDescription(TaviDocumentSettings::kExplanationDescriptionID);
    explanation.Commit();
}

// Loads the category, creating it (with its explanation) when the user allows.
bool LoadOrCreateCategory(Tavi* plugIn, TaviMarkingCategory& category) {
    if (category.LoadName(W(TaviDocumentSettings::kCategoryName))) return true;
    if (!UserAllowsCategory(plugIn)) return false;
    if (!category.CreateWithName(W(TaviDocumentSettings::kCategoryName), TaviDocumentSettings::kCategoryTemplate))
        return false;
    AddExplanation(category);
    return true;
}

// A new definition of the category described as written by the plug-in.
void InitNewRecord(Tavi* plugIn, const TaviMarkingCategory& category, TaviTextExpression& expression) {
    category.InitializeTextExpForCat(expression);
    const TaviVarString name(plugIn ? plugIn->PlugInName() : nullptr, 0);
    TaviVarStringUtf16 description;
    description.CreateFromFormatStrID(TaviDocumentSettings::kRecordDescriptionID, name.GetText());
    expression.SetDescription(description.GetText());
}

std::u16string RecordText(twobyte settingID, ufourbyte key, const uint8_t* bytes, unsigned long count) {
    std::u16string text = RecordPrefix(settingID, key);
    text.reserve(text.size() + 2 * size_t(count));
    for (unsigned long i = 0; i < count; ++i) {
        text.push_back(char16_t(TaviDocumentSettings::kHexDigits[bytes[i] >> 4]));
        text.push_back(char16_t(TaviDocumentSettings::kHexDigits[bytes[i] & 0x0F]));
    }
    return text;
}

// The record's bytes decoded from a text read whole (a collection entry).
TaviVarLenStruct<uint8_t> DecodeEntry(const eUniChar16* digits) {
    TaviVarLenStruct<uint8_t> bytes;
    const unsigned long count = TaviDocumentSettings::GetDataFromStringizedData(digits, nullptr, 0);
    if (count == 0 || !bytes.AllocPtr(count)) return bytes;
    TaviDocumentSettings::GetDataFromStringizedData(digits, bytes.GetPtr(), count);
    return bytes;
}

} // namespace

const eUniChar16* TaviDocumentSettings::GetOffsetOfData(twobyte settingID, ufourbyte key,
                                                        const TaviTextExpression& expression) {
    const TaviRawText& raw = expression.GetTextBlock().RawText();
    const auto* units = static_cast<const eUniChar16*>(raw.DataBuffer());
    const size_t capacity = units ? size_t(raw.DataSize()) / sizeof(eUniChar16) : 0;
    // The pointer handed out is read up to a terminator: a text without one matches nothing.
    if (std::find(units, units + capacity, eUniChar16(0)) == units + capacity) return nullptr;
    const std::u16string prefix = RecordPrefix(settingID, key);
    const eUniChar16* rest = AfterFontCommands(units, raw.GetTag());
    for (size_t i = 0; i < prefix.size(); ++i)
        if (rest[i] != prefix[i]) return nullptr; // the terminator differs from every prefix unit
    return rest + prefix.size();
}

const eUniChar16* TaviDocumentSettings::GetExpressionForSetting(twobyte settingID, ufourbyte key,
                                                                TaviTextExpression& expression) {
    const DocStoreCacheKey cacheKey = CacheKey(settingID, key);
    if (const auto hint = g_docStoreCache.find(cacheKey); hint != g_docStoreCache.end()) {
        expression = TaviTextExpression(hint->second);
        if (expression.Load())
            if (const eUniChar16* digits = GetOffsetOfData(settingID, key, expression)) return digits;
        g_docStoreCache.erase(cacheKey);
    }
    TaviMarkingCategory category;
    if (category.LoadName(W(kCategoryName))) {
        expression = TaviTextExpression(0); // the walk starts at the first definition
        while (expression.LoadNextWhole()) {
            if (expression.GetCategoryID() != category.GetID()) continue;
            const eUniChar16* digits = GetOffsetOfData(settingID, key, expression);
            if (!digits) continue;
            g_docStoreCache[cacheKey] = expression.GetCmper1();
            return digits;
        }
    }
    expression = TaviTextExpression(TaviEnigmaData::kNewRecord);
    return nullptr;
}

unsigned long TaviDocumentSettings::GetDataFromStringizedData(const eUniChar16* digits, void* buffer,
                                                              unsigned long size) {
    if (!digits || (buffer && size == 0)) return 0;
    // Checked whole before a byte is written, so bad digits leave the caller's buffer as it was.
    const long pairs = ValidPairs(digits, buffer ? size : ~0UL);
    if (pairs < 0) return 0;
    if (!buffer) return static_cast<unsigned long>(pairs);
    auto* out = static_cast<uint8_t*>(buffer);
    for (long i = 0; i < pairs; ++i)
        out[i] = uint8_t(DigitValue(digits[2 * i]) * 16 + DigitValue(digits[2 * i + 1]));
    std::memset(out + pairs, 0, size - static_cast<unsigned long>(pairs));
    return static_cast<unsigned long>(pairs);
}

ufourbyte TaviDocumentSettings::GetSettingIndexFromPlainText(const eUniChar16* text) {
    if (!text) return 0;
    const eUniChar16* colon = text;
    while (*colon && *colon != u':')
        ++colon;
    if (!*colon) return 0;
    // At most this many characters of the key are read; a longer number is out of range anyway.
    char number[32] = {};
    size_t length = 0;
    // The key is the ASCII digits that follow the colon; any other unit ends it. A character whose
    // low byte looks like a digit is no digit, and no blank or sign is taken before the number.
    for (const eUniChar16* unit = colon + 1; *unit >= u'0' && *unit <= u'9' && length + 1 < sizeof number; ++unit)
        number[length++] = char(*unit);
    return ufourbyte(std::strtoul(number, nullptr, 10));
}

const eUniChar16* TaviDocumentSettings::GetStringizedDataFromPlainText(const eUniChar16* text) {
    if (!text) return nullptr;
    while (*text && *text != u' ')
        ++text;
    return *text ? text + 1 : text;
}

unsigned long TaviDocumentSettings::GetDocSettings(twobyte settingID, ufourbyte key, void* buffer, unsigned long size) {
    const TaviViewSwitch inScore{TaviScoreView()};
    TaviTextExpression expression(TaviEnigmaData::kNewRecord);
    const eUniChar16* digits = GetExpressionForSetting(settingID, key, expression);
    return digits ? GetDataFromStringizedData(digits, buffer, size) : 0;
}

tbool TaviDocumentSettings::PutDocSettings(Tavi* plugIn, twobyte settingID, ufourbyte key, const void* bytes,
                                           unsigned long count) {
    if ((!bytes && count > 0) || count > kMaxRecordBytes) return 0;
    // The records belong to the whole document: written from a part, a record that exists would
    // become that part's own copy, which the score and the other parts never see.
    const TaviViewSwitch inScore{TaviScoreView()};
    TaviTextExpression expression(TaviEnigmaData::kNewRecord);
    TaviMarkingCategory category;
    const bool found = GetExpressionForSetting(settingID, key, expression) != nullptr;
    if (!found) {
        if (!LoadOrCreateCategory(plugIn, category)) return 0;
        InitNewRecord(plugIn, category, expression);
    } else if (!category.LoadName(W(kCategoryName))) {
        return 0;
    }
    const std::u16string text = RecordText(settingID, key, static_cast<const uint8_t*>(bytes), count);
    if (!SetRawText(expression, text)) return 0;
    const tbool committed = expression.Commit();
    if (committed) g_docStoreCache[CacheKey(settingID, key)] = expression.GetCmper1();
    return committed;
}

tbool TaviDocumentSettings::DelDocSettings(twobyte settingID, ufourbyte key) {
    const TaviViewSwitch inScore{TaviScoreView()};
    TaviTextExpression expression(TaviEnigmaData::kNewRecord);
    if (!GetExpressionForSetting(settingID, key, expression)) return 0;
    SetRawText(expression, LocalizedText(kRetiredTextID, kExplanationUnits));
    expression.SetDescription(kRetiredDescriptionID);
    const tbool committed = expression.Commit();
    if (committed) g_docStoreCache.erase(CacheKey(settingID, key));
    return committed;
}

tbool TaviDocumentSettings::GetDocSettingsCollection(twobyte settingID,
                                                     std::map<ufourbyte, TaviVarLenStruct<uint8_t>>& out,
                                                     ufourbyte mask, ufourbyte match) {
    const TaviViewSwitch inScore{TaviScoreView()};
    TaviMarkingCategory category;
    if (!category.LoadName(W(kCategoryName))) return 0;
    out.clear();
    char idText[16];
    std::snprintf(idText, sizeof idText, "%d:", int(settingID));
    const std::u16string idPrefix = Widen(idText);
    TaviTextExpression expression(0); // the walk starts at the first definition
    while (expression.LoadNextWhole()) {
        if (expression.GetCategoryID() != category.GetID()) continue;
        const std::u16string text = expression.GetTextBlock().RawText().Text();
        const eUniChar16* rest = AfterFontCommands(W(text.c_str()), expression.GetTextBlock().RawText().GetTag());
        if (std::u16string_view(reinterpret_cast<const char16_t*>(rest)).substr(0, idPrefix.size()) != idPrefix)
            continue;
        const ufourbyte key = GetSettingIndexFromPlainText(rest);
        if ((key & mask) != match) continue;
        out[key] = DecodeEntry(GetStringizedDataFromPlainText(rest));
    }
    return out.empty() ? 0 : 1;
}
