// TaviBookmark: a named place in a document ('SOBK', keyed by bookmark number): a measure,
// optionally with a staff, or a position on a page, with its name (a 'txbm' raw text whose number
// the record holds). It resolves to a measure or a staff of the current view, follows measures
// when they are inserted or deleted (SetMeas), and carries its name in settings copies.
//
// TaviBookmarkRaw reads the same record under the host's plain bookmark tag: it loads, walks and
// commits the record alone and never touches the name, for walks that only move measures.
#pragma once

#include "host/bookmarks.h"
#include "host/tags.h"
#include "markings/TaviRawText.h"
#include "records/TaviOther.h"

class TaviBookmark : public TaviOtherTemplate<EDTBookmark2012, tag::Bookmark> {
public:
    // GetLastBookMarkForMeasure when no bookmark qualifies.
    static constexpr utwobyte kNoBookmark = 0xFFFF;

    // The bookmark of that number in the current document (not loaded); kNewRecord for a new one.
    explicit TaviBookmark(utwobyte number = kNewRecord);

    // The record, then its name (the answer is the record's, whatever the name's load gives).
    tbool Load() override;
    tbool LoadNext() override;
    // Creates the record; the name text then takes the name number the host gave the new bookmark
    // and counts as loaded, so that the next Commit writes the name set before or after.
    tbool Create() override;
    // The record, then (under 'SOBK' only) the name, whose result is then the answer.
    tbool Commit() override;
    // The read after a create: the record alone (the name text keeps what the caller set).
    tbool TestLoad() override;
    // Takes another bookmark's bytes (or zeroes them) but keeps this record's name number, which
    // refers to a text of this document.
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;

    // The measure (wantStaff 0) or the staff (wantStaff non-zero) the bookmark leads to in the
    // current view; 0 when it cannot be resolved (no such page, no metrics, no system).
    twobyte GetMeasOrInst(twobyte wantStaff) const;
    // A measure bookmark stores measure; a page bookmark the page that holds it (unchanged when
    // no page does). Not committed.
    void SetMeas(twobyte measure);

    // The number of the measure bookmark on the greatest measure at or before measure (the lowest
    // number among several on that measure); kNoBookmark when none.
    static utwobyte GetLastBookMarkForMeasure(twobyte measure);

    // Settings copies: dependent 2 is the name as plain text, 3 a block of 72 zero bytes (read back
    // and ignored); there are no others.
    fourbyte GetSerializedDependentStruct(twobyte n, utwobyte version, void* out, fourbyte size) const override;
    tbool PutSerializedDependentStruct(twobyte n, utwobyte version, const void* in, fourbyte size) override;
    // Read into a cache, the name stays with this wrapper as in a plain read: no other record
    // reaches a bookmark's name through the cache. The zero block is ignored likewise.
    tbool PutSerializedDependentStructToCache(twobyte n, utwobyte version, const void* in, fourbyte size,
                                              TaviEnigmaCache& cache) override;

    // ---- Fields ----

    bool IsMeasureBookmark() const { return isMeasure != 0; }
    // The stored measure (measure bookmark) or page number (page bookmark).
    twobyte StoredMeasureOrPage() const { return measureOrPage; }
    utwobyte NameNumber() const { return nameID; }
    // The name text (loaded with the bookmark; set it with SetRawText / SetRawTextAllowEmpty).
    TaviRawText& Name() { return name; }
    const TaviRawText& Name() const { return name; }

protected:
    // A bookmark read under recordTag (TaviBookmarkRaw).
    TaviBookmark(ufourbyte recordTag, utwobyte number);

private:
    // The name text of the record's name number, re-initialised and loaded.
    void LoadName();
    twobyte MeasureBookmarkStaff() const;
    twobyte PageBookmarkMeasOrInst(twobyte wantStaff) const;

    TaviRawText name; // 'txbm' name; number = the record's nameID once loaded or created;
                      // an empty name is kept as an empty text so the record never names a missing one
};

class TaviBookmarkRaw : public TaviBookmark {
public:
    explicit TaviBookmarkRaw(utwobyte number = kNewRecord);

    // Refused (TaviAppError): a bookmark is made and removed with its name, through TaviBookmark.
    tbool Create() override;
    tbool Delete() override;
};
