// TaviFont: a font as a document uses it (a font number of the document's font table, a size in
// points and effect bits), and the wrapper of the document's numbered font preferences ('pfdf').
// Besides the value it gives what text handling needs: the font's name, the caret commands that
// select it inside a text, text measurement through the host, a description for dialogs, the
// host's font dialog, and whether it is a SMuFL music font.
#pragma once

#include "host/prefs.h"
#include "host/tags.h"
#include "host/text.h"
#include "records/TaviEnigmaPref.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"

class TaviFont : public TaviPrefTemplate<EEnigmaFont, tag::Font> {
public:
    // Bits of EEnigmaFont::effects.
    static constexpr utwobyte kBold = 0x0001;
    static constexpr utwobyte kItalic = 0x0002;
    static constexpr utwobyte kUnderline = 0x0004;
    static constexpr utwobyte kStrikeout = 0x0020;
    static constexpr utwobyte kFixedSize = 0x0040; // not scaled with the staff

    // The font preference number of the current document; number, size and effects 0.
    explicit TaviFont(utwobyte number);

    // Set (non-zero) or clear an effect; answers the switch as 0 or 1. Outline and Shadow have no
    // effect bit: they change nothing and answer 0.
    twobyte Bold(tbool on) { return Effect(kBold, on); }
    twobyte Italic(tbool on) { return Effect(kItalic, on); }
    twobyte Underline(tbool on) { return Effect(kUnderline, on); }
    twobyte Strikeout(tbool on) { return Effect(kStrikeout, on); }
    twobyte Absolute(tbool on) { return Effect(kFixedSize, on); }
    twobyte Outline(tbool) { return 0; }
    twobyte Shadow(tbool) { return 0; }

    // Writes number, size and effects into this preference's entry of the host's font
    // preference records ('ot24' {0xFFFE, number / 2}, two 6-byte entries each); false when that
    // record does not load or save.
    tbool Save() override;

    // The font's name in its document; empty when the number is not in the font table.
    eUniChar16* Name(eUniChar16 (&name)[TaviDoc::kFontNameUnits]) const;
    // command "(" name ")" "^size(" size ")" "^nfx(" effects ")": the commands that select the font
    // inside a text (font number 0 is named "Font0,0").
    void GetEnigmaFontString(const char* command, TaviVarStringUtf16& out) const;
    // Binds the font to the current document: an empty name clears number, size and effects;
    // otherwise a font with a number takes the number of that name in the document.
    void SetForNameInCurrentDocument(const eUniChar16 (&name)[TaviDoc::kFontNameUnits]);
    tbool IsSameFontInfo(const TaviFont& other) const;

    // Width in EVPU of text in this font (the widest of its lines, split at carriage returns).
    fourbyte StringWidth(const eUniChar16* text) const;
    fourbyte StringWidth(const TaviVarStringUtf16& text) const;
    fourbyte CharWidth(eUniChar32 character) const;
    // The four values of the host's text metrics after the advance width (ascent, descent, leading,
    // height; EVPU), each to the nearest integer.
    void StringDimensions(const eUniChar16* text, fourbyte (&dimensions)[4]) const;
    void StringDimensions(const TaviVarStringUtf16& text, fourbyte (&dimensions)[4]) const;
    void CharDimensions(eUniChar32 character, fourbyte (&dimensions)[4]) const;

    // "Name 12 fixed bold,..." within capacity units (terminated); the name alone when the rest
    // might not fit. The second form looks the name up (nothing for capacity 0 or less; empty for
    // size 0).
    eUniChar16* GetFontDescription(const eUniChar16* name, eUniChar16* output, fourbyte capacity) const;
    eUniChar16* GetFontDescription(eUniChar16* output, fourbyte capacity) const;

    // The host's font dialog on this font, inside one undoable edit of the current document (kept
    // when the user confirms); answers the dialog's result.
    twobyte QueryUserForFont(OpaqueCocoaWindow* window, const eUniChar16* title, twobyte options1, twobyte options2);
    twobyte QueryUserForFont(OpaqueCocoaWindow* window, const char* title, twobyte options1, twobyte options2);

    // Whether the font is a SMuFL music font: its metadata file
    // <Application Support>/SMuFL/Fonts/<name>/<name>.json is a regular file that opens in the user's
    // or the system's folder. A name that is empty or holds "/", ".." or NUL is no SMuFL font.
    tbool IsSMuFL() const;

    // Dependent record 2: the font's name as the document writes font names for serialization;
    // reading it takes this document's number for the name (a font without number stays 0).
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;

private:
    twobyte Effect(utwobyte bit, tbool on);
    // Host metrics of length units of text; false when the host has none.
    bool Metrics(const eUniChar16* text, fourbyte length, ETextMetrics& metrics) const;
};
