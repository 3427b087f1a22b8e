// TaviFileInfo: the document's file information: the file header record ('SOHE', number 1) and
// the seven file-information texts ('txfi' 1 to 7). Its serialization also carries the score
// view's name. Pasting it writes the texts and the score's name, never the header, which the host
// keeps for itself (it cannot be created or deleted either).
//
// TaviFileInfo2004 reads the header in the layout of hosts up to 0x192FFFFF and converts it to the
// current one.
#pragma once

#include "host/file_info.h"
#include "markings/TaviRawText.h"
#include "records/TaviOther.h"

#include <array>

namespace fileinfo {
constexpr ufourbyte kHeaderTag = MakeTag("SOHE");
constexpr ufourbyte kTextTag = MakeTag("txfi");
constexpr ufourbyte kCurrentLayout = 0x1A100000;
constexpr ufourbyte kOlderLayout = 0x19200000;
// Hosts up to this version store the older layout.
constexpr ufourbyte kLastOlderLayoutHost = 0x192FFFFF;
} // namespace fileinfo

class TaviFileInfo2004 : public TaviOtherTemplate<EDTFileHeader2014, fileinfo::kHeaderTag, fileinfo::kOlderLayout> {
public:
    TaviFileInfo2004() : TaviOtherTemplate(1, 0) {}
    // Writes this header in the current layout into target (zeroed first).
    void ConvertToCurrent(EDTFileHeader25_3& target) const;
};

class TaviFileInfo : public TaviOtherTemplate<EDTFileHeader25_3, fileinfo::kHeaderTag, fileinfo::kCurrentLayout> {
public:
    static constexpr size_t kTextCount = 7;
    // Dependents of the serialization: 2 to 8 the texts 1 to 7 as plain text, 9 the score's name.
    static constexpr twobyte kFirstTextDependent = 2;
    static constexpr twobyte kScoreNameDependent = 9;

    TaviFileInfo();

    // The header (converted from the older layout on hosts that store it), then the seven texts;
    // the answer is the header's.
    tbool Load() override;
    // Save.
    tbool Commit() override;
    // Commits the seven texts in order (a loaded text left without text is kept as an empty
    // text); false at the first failure. The header is not written.
    tbool Save() override;
    // Takes another file information's header bytes and texts.
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    // Refused: the host owns the header.
    tbool Create() override;
    tbool Delete() override;
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;

    // Text n (1 to 7).
    TaviRawText& Text(size_t n) { return m_texts.at(n - 1); }
    const TaviRawText& Text(size_t n) const { return m_texts.at(n - 1); }

private:
    std::array<TaviRawText, kTextCount> m_texts;
};
