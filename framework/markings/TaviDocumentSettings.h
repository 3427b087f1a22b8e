// TaviDocumentSettings: small binary records that plug-ins keep inside the document, so that they
// travel with the score and are found again at a later run.
//
// Each record is one text expression definition of the marking category "Vesk Plug-In Data". Its
// raw text is (after any leading font commands) "<setting id>:<key>: " followed by the record's
// bytes as upper-case hexadecimal digits, two per byte, high nibble first; its description names
// the plug-in that wrote it and takes no part in matching. A retired record keeps its definition
// with a text that matches no (setting id, key) any more.
//
// Every operation acts on the host's current document, read and written in its score view (the
// records are the whole document's, whichever part is current). Writes run inside an undoable
// edit that the caller has opened. A definition's text is outside input: the digits are checked before a byte is
// handed out, and a text without its terminator matches nothing.
#pragma once

#include "host/types.h"
#include "runtime/TaviVarLenStruct.h"

#include <map>

class Tavi;
class TaviTextExpression;

// The key of a cached record: ordered by document, then setting id, then key.
struct DocStoreCacheKey {
    twobyte settingID = 0;
    ufourbyte key = 0;
    twobyte document = 0; // the host's current document when the entry was made

    bool operator<(const DocStoreCacheKey& other) const;
};

class TaviDocumentSettings {
public:
    // Name of the marking category that holds the records.
    static constexpr const char16_t* kCategoryName = u"Vesk Plug-In Data";
    // The category the records' category is created as a copy of.
    static constexpr utwobyte kCategoryTemplate = 4;
    // Texts: the explanatory definition's text, the question before the category is made, the
    // retired record's description and text, the explanatory description, the record description.
    static constexpr fourbyte kExplanationTextID = 20053;
    static constexpr fourbyte kCreateCategoryQuestionID = 20054;
    static constexpr fourbyte kRetiredDescriptionID = 20080;
    static constexpr fourbyte kRetiredTextID = 20081;
    static constexpr fourbyte kExplanationDescriptionID = 20082;
    static constexpr fourbyte kRecordDescriptionID = 20083;
    // Units of the explanatory text taken from its string.
    static constexpr size_t kExplanationUnits = 1023;
    // Most bytes one record holds: its text's size in bytes stays within a 32-bit signed count.
    static constexpr unsigned long kMaxRecordBytes = 0x1FFFFF00;

    // Upper-case hexadecimal digits by value.
    static constexpr char kHexDigits[] = "0123456789ABCDEF";

    // Hints from (setting id, key, document) to the number of the definition that held the record
    // when it was last found or written; every use reloads and checks the definition.
    static std::map<DocStoreCacheKey, utwobyte> g_docStoreCache;

    // Bytes read into buffer (at most size; the rest of the buffer zero-filled); 0 when there is
    // no such record or its digits are bad. A null buffer only counts the record's bytes.
    static unsigned long GetDocSettings(twobyte settingID, ufourbyte key, void* buffer, unsigned long size);
    // Stores or replaces the record. Without the category, asks whether to create it first; a
    // refusal answers 0 and creates nothing.
    static tbool PutDocSettings(Tavi* plugIn, twobyte settingID, ufourbyte key, const void* bytes, unsigned long count);
    // Retires the record (its definition stays); 0 when there is none or the commit fails.
    static tbool DelDocSettings(twobyte settingID, ufourbyte key);
    // Every record of settingID whose key satisfies (key & mask) == match, by key (a record with
    // bad digits gives an empty entry). 0 without any; without the category the map is untouched.
    static tbool GetDocSettingsCollection(twobyte settingID, std::map<ufourbyte, TaviVarLenStruct<uint8_t>>& out,
                                          ufourbyte mask, ufourbyte match);

    // ---- Inner operations ----

    // Loads the definition that holds the record into expression and answers its first digit;
    // null (expression a new, empty definition) when there is none.
    static const eUniChar16* GetExpressionForSetting(twobyte settingID, ufourbyte key, TaviTextExpression& expression);
    // The first digit of the record's data when the loaded definition holds that record, else null.
    static const eUniChar16* GetOffsetOfData(twobyte settingID, ufourbyte key, const TaviTextExpression& expression);
    // Decodes terminated digits into buffer (at most size bytes, the rest zero-filled) or, with a
    // null buffer, only counts them; 0 for bad digits (then buffer is left as it was).
    static unsigned long GetDataFromStringizedData(const eUniChar16* digits, void* buffer, unsigned long size);
    // The key of a record text: the decimal number between its first and second colon, read from
    // ASCII digits only (any other unit ends it; no digit is key 0).
    static ufourbyte GetSettingIndexFromPlainText(const eUniChar16* text);
    // The position after the text's first blank (its end when it has none).
    static const eUniChar16* GetStringizedDataFromPlainText(const eUniChar16* text);
};
