// Lyric assignments and lyric entry information: comparison and copies into another document
// with the texts they name.
#include "entries/TaviLyricAssign.h"

#include "entries/TaviLyricText.h"
#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"

#include <cstring>

ufourbyte TaviLyricAssign::TextTagFor(ufourbyte assignTag) {
    if (assignTag == tag::LyricSectionAssign) return tag::LyricSectionText;
    if (assignTag == tag::LyricChorusAssign) return tag::LyricChorusText;
    return tag::LyricVerseText;
}

tbool TaviLyricAssign::EntryNeedsFlag() const {
    return PrivateSharedEntryNeedsLyricFlag(entry) ? 1 : 0;
}

tbool TaviLyricAssign::IsSame(const TaviEntryDetail& other) const {
    const auto* assignment = dynamic_cast<const TaviLyricAssign*>(&other);
    if (!assignment)
        return TaviAppError("virtual tbool TaviLyricAssign::IsSame(const TaviEntryDetail &) const",
                            "dynamic_cast failed.")
            .Raise();
    if (syllable != assignment->syllable || !ExTagsMatch(*assignment)) return 0;
    const TaviEntryPtr& theirEntry = assignment->GetEntry();
    const twobyte theirDocument = theirEntry.GetTGFPtr().GetDoc().GetDocumentID();
    TaviEnigmaCache* cache = theirEntry.GetCache();
    // A text number means something only within its own document, so numbers decide when both
    // records are in the same one. Without a cache there is nothing to compare the other text
    // through, and the numbers decide as well.
    const bool numbersOnly = !cache || theirDocument == entry.GetTGFPtr().GetDoc().GetDocumentID();
    // A record that names no text equals only another that names none: 0 against 0 is the same, 0
    // against 5 is not, whatever the documents.
    if (numbersOnly || textNumber == 0 || assignment->textNumber == 0)
        return textNumber == assignment->textNumber ? 1 : 0;
    TaviLyricText mine(TextTag(), utwobyte(textNumber));
    TaviLyricText theirs(assignment->TextTag(), utwobyte(assignment->textNumber));
    theirs.SetDocumentID(theirDocument);
    return mine.CheckIsSame(theirs, *cache);
}

tbool TaviLyricAssign::CopyAttributes(const TaviEntryDetail& source, twobyte keepText) {
    const auto* assignment = dynamic_cast<const TaviLyricAssign*>(&source);
    if (!assignment)
        return TaviAppError("virtual tbool TaviLyricAssign::CopyAttributes(const TaviEntryDetail &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // The assignment below overwrites the whole record, text number included, so the own number
    // has to be saved first.
    const twobyte kept = textNumber;
    *static_cast<EDTLyric2011*>(this) = *static_cast<const EDTLyric2011*>(assignment);
    if (keepText) textNumber = kept;
    return 1;
}

tbool TaviLyricAssign::CacheDependentStructs(TaviEnigmaCache& cache) {
    if (textNumber == 0) return 1;
    TaviLyricText text(TextTag(), utwobyte(textNumber));
    // A number whose text cannot be loaded is no failure: there is nothing to cache, and the
    // caller goes on.
    if (!text.Load()) return 1;
    return text.CacheThis(cache, 1, 1);
}

tbool TaviLyricAssign::CopyDependentStructs(const TaviEntryDetail& source, TaviEnigmaCache& cache, twobyte forceCopy) {
    const auto* assignment = dynamic_cast<const TaviLyricAssign*>(&source);
    if (!assignment)
        return TaviAppError("virtual tbool TaviLyricAssign::CopyDependentStructs(const TaviEntryDetail &, "
                            "TaviEnigmaCache &, const tbool)",
                            "dynamic_cast failed.")
            .Raise();
    // A source without a text has none to bring; this record's number stays as it is.
    if (assignment->textNumber == 0) return 1;
    TaviLyricText from(assignment->TextTag(), utwobyte(assignment->textNumber));
    // The copy is made under this record's own text tag and starts without a number; it has one
    // only after CopyWithDependents has succeeded.
    TaviLyricText copy(TextTag(), TaviEnigmaData::kNewRecord);
    if (!copy.CopyWithDependents(from, cache, forceCopy, 1, nullptr, 1)) return 0;
    // After CopyAttributes without keepText the field still holds the source's number, which names
    // a text of the source document. It is replaced only once the copy exists, so a failed copy
    // leaves it unchanged.
    textNumber = twobyte(copy.PrimaryID());
    return 1;
}

tbool TaviLyricEntryInfo::EntryNeedsFlag() const {
    return PrivateSharedEntryNeedsLyricFlag(entry) ? 1 : 0;
}
