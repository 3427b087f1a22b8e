// TaviText: a text block ('SOTX', host structure EDTTextBlock25_4) and the raw text it places.
//
// The block names its raw text by number and kind (the low two characters of the raw text's tag,
// whose high two are always 'tx'), an optional enclosure shape and layout words. Loading a block
// loads its raw text; committing commits the raw text first and then the block, which takes the
// raw text's number.
//
// Caret commands inside a raw text are "^name(value)". Font commands ("^font", "^fontTxt",
// "^fontMus", "^fontNum", "^size", "^efx", "^nfx") set the font of what follows; the plain-text
// conversion replaces every command by a plain insert ("#" for a sharp, "b" for a flat ...).
#pragma once

#include "host/tags.h"
#include "host/text.h"
#include "markings/TaviRawText.h"
#include "records/TaviOther.h"
#include "runtime/TaviVarString.h"

#include <string>

class TaviFont;

class TaviText : public TaviOtherTemplate<EDTTextBlock25_4, tag::Text> {
public:
    // Bits of EDTTextBlock25_4::flags.
    static constexpr utwobyte kGuardedValueFlag = 0x2000; // the value at +26 is in use

    // A new block whose raw text is a new 'txbl' text.
    TaviText();
    // The block of that number (0 is taken as a new block) with a raw text of rawTag; loaded at
    // once when load is set and the block is not new.
    TaviText(ufourbyte rawTag, utwobyte number, twobyte load);
    // A new block whose raw text is text (nothing is committed).
    TaviText(const eUniChar16* text, ufourbyte rawTag);
    TaviText(const TaviText& other) = default;
    TaviText& operator=(const TaviText& other) = default;

    // Re-initialises the block; a new block gets a new raw text; the text kind follows the raw
    // text's tag.
    void Init(twobyte inci) override;
    // Loads the block, then its raw text (a raw text that does not load leaves the block without
    // text: raw text number 0 in memory). False only when the block does not load.
    tbool Load() override;
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    tbool LoadNext() override;
    // Commits the raw text, then the block (which takes the raw text's number, or 0 when the
    // raw text was not kept); a block whose flags the host changed on commit gets them back.
    // Stops at the first failure.
    tbool Commit() override;
    // Deletes the raw text (when loaded), then the block; stops at the first failure.
    tbool Delete() override;
    // Takes other's block fields (keeping this block's raw text number) and its text. other must
    // be a text block (else TaviAppError and 0).
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    // The same layout and plain text (IsSame), or also the same raw text and guarded value
    // (IsSameExact); enclosures compare through cache across documents.
    tbool Compare(const TaviEnigmaData& other, TaviEnigmaCache& cache, tbool strict) const;
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;
    tbool IsSameExact(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    // A block without raw text (number 0 or 0xFFFF).
    tbool IsEmpty() const override;
    tbool CacheDependentStructs(TaviEnigmaCache& cache) override;
    tbool CopyDependentStructs(const TaviEnigmaData& source, TaviEnigmaCache& cache, twobyte forceCopy) override;
    // Takes at most 30 bytes of block fields over a zeroed record, keeping the raw text number
    // and the enclosure; empties the raw text.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;

    // Serialization: field 1 the block record (30 bytes), field 2 the raw text with its
    // terminator (an empty text without a buffer).
    fourbyte GetFieldSize(twobyte field, utwobyte version) const override;
    tbool GetField(twobyte field, utwobyte version, void* out, fourbyte size) const override;
    tbool PutField(twobyte field, utwobyte version, const void* in, fourbyte size) override;
    tbool PutFieldToCache(twobyte field, utwobyte version, const void* in, fourbyte size,
                          TaviEnigmaCache& cache) override;

    // ---- Texts ----

    // The raw text, at most capacity - 1 units, terminated (empty without text); nothing for a
    // capacity below 1. Answers buffer.
    eUniChar16* GetRawText(eUniChar16* buffer, uint64_t capacity) const;
    // The plain text (every command replaced by its insert), upper-cased (ASCII letters outside
    // the inserts' own) when asked.
    TaviVarStringUtf16 GetPlainText(tbool upperCase) const;
    // The plain text into buffer (at most capacity - 1 units, terminated; nothing for capacity 0).
    // fontTagsOnly removes the font commands and keeps every other command as it stands.
    eUniChar16* GetPlainTextPrivate(eUniChar16* buffer, uint64_t capacity, tbool upperCase, tbool fontTagsOnly) const;
    // The plain insert of one command (name lower-cased, caret included) into output; the effects
    // state follows "^nfx" bit 0x80 ("<" when it turns on, ">" when it turns off).
    static void GetPlainTextInsert(std::u16string& output, const std::u16string& name, const std::u16string& value,
                                   twobyte& effectsState);

    // Whether text starts with the command tag ("^font" ...), followed by '(' or the end of the
    // text; case-sensitive.
    static tbool IsThisTag(const eUniChar16* text, const char* tag);
    static tbool IsTextFontTag(const eUniChar16* text);  // "^fontTxt"
    static tbool IsMusicFontTag(const eUniChar16* text); // "^fontMus"
    static tbool IsFontTag(const eUniChar16* text);      // any font command

    tbool IsTextAllWhiteSpace() const;
    tbool TextIsSamePlainText(const TaviText& other) const;
    tbool TextHasSameTextStyle(const TaviText& other) const;
    tbool TextHasSameFirstFontAndFollowingText(const TaviText& other) const;

    // The first font of the text (number, size and effects of its leading font commands) into
    // font, bound to the current document; answers 0x1 when a text-font command was among them,
    // 0x2 when a music-font command was.
    twobyte GetFirstFontInfo(TaviFont& font) const;
    // Replaces the leading font commands by font's command string ("^fontTxt" when textFont,
    // else "^font"); false, nothing changed, when the text already starts with that font.
    tbool SetFirstFontInfoTo(const TaviFont& font, tbool textFont);
    tbool SetFirstFontInfoTo(twobyte fontNumber, twobyte size, twobyte effects, tbool textFont);

    // Whether the text (as UTF-8) contains text; false without a raw text buffer.
    tbool SearchFor(const char* text) const;
    // Replaces every occurrence of search (UTF-8, not empty) by replacement, scanning on after
    // each replacement; true when something was replaced. False without a raw text buffer.
    tbool SearchAndReplace(const char* search, const char* replacement);
    // Sets the raw text from UTF-8 text (SetRawText).
    tbool SetText_UTF8(const char* text);

    TaviRawText& RawText() { return rawText; }
    const TaviRawText& RawText() const { return rawText; }

private:
    // Loads the raw text the block names; one that does not load leaves the block without text.
    void LoadRawText(bool fromCache, TaviEnigmaCache* cache);
    // The raw text's tag from the block's text kind.
    void TakeTextKind();
    // The text after the leading font commands and their style.
    std::u16string TextAfterLeadingFonts(ETextStyle& style, twobyte* textFont = nullptr,
                                         twobyte* musicFont = nullptr) const;
    std::u16string PlainText(tbool upperCase, tbool fontTagsOnly) const;

    eUniChar16 caret = u'^';      // starts a command
    eUniChar16 openValue = u'(';  // opens a command's value
    eUniChar16 closeValue = u')'; // closes it
    TaviRawText rawText;          // the text the block places ('txbl' unless told otherwise)
};
