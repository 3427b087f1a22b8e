// Measure texts: the record with its text block, and the hooks the measure-item engine asks.
#include "markings/TaviMeasureText.h"

#include "records/TaviEnigmaCache.h"
#include "runtime/TaviException.h"
#include "score/TaviRegion.h"

TaviMeasureText::TaviMeasureText(const TaviRegion* boundRegion, TaviEnigmaCache* boundCache, utwobyte staff,
                                 utwobyte measure, twobyte newInci)
    : TaviMeasDetailTemplate(boundRegion, boundCache, staff, measure, newInci) {
    // The base's constructor ran the base's Init: the text block needs this class's.
    Init(newInci);
}

// ---- Record and text block ----

void TaviMeasureText::Init(twobyte newInci) {
    TaviMeasDetailTemplate::Init(newInci);
    targetOffset = 0;
    if (newInci == -1) {
        text.SetCmper1(kNewRecord);
        text.Init(-1);
        return;
    }
    text.Init(0);
}

tbool TaviMeasureText::LoadText(TaviEnigmaCache* fromCache) {
    if (textBlock == 0) {
        // A record without a block must not keep the text of the record read before it.
        text = TaviText();
        return 1;
    }
    text.SetCmper1(textBlock);
    text.Init(0);
    if (!fromCache) return text.Load();
    EDataID target{};
    twobyte copied = 0;
    return text.LoadFromCache(*fromCache, target, copied);
}

tbool TaviMeasureText::Load() {
    // Read through another document's cache, LoadFromCache brings the block along.
    if (IsFromCache()) return TaviMeasDetailTemplate::Load();
    if (!TaviMeasDetailTemplate::Load()) return 0;
    return LoadText(nullptr);
}

tbool TaviMeasureText::LoadFromCache(TaviEnigmaCache& fromCache, EDataID& target, twobyte& copied) {
    if (!TaviMeasDetailTemplate::LoadFromCache(fromCache, target, copied)) return 0;
    // The record counts as read without its block: a copy then fails on the block alone, and the
    // walk over the measure's other texts goes on.
    LoadText(&fromCache);
    return 1;
}

tbool TaviMeasureText::Commit() {
    // A new block without text would be an empty block that nothing shows.
    const bool noText = text.GetCmper1() == kNewRecord && !text.RawText().HasText();
    if (noText) {
        textBlock = 0;
    } else {
        if (!text.Commit()) return 0;
        textBlock = text.GetCmper1();
    }
    return TaviMeasDetailTemplate::Commit();
}

tbool TaviMeasureText::Delete() {
    // A block read from another document's cache is not this document's to delete.
    if (textBlock != 0 && text.IsLoaded() && !IsFromCache()) text.Delete();
    return TaviMeasDetailTemplate::Delete();
}

tbool TaviMeasureText::CacheDependentStructs(TaviEnigmaCache& toCache) {
    if (textBlock == 0 || !text.IsLoaded()) return 1;
    return text.CacheThis(toCache, 1, 1);
}

// ---- Measure-item hooks ----

tbool TaviMeasureText::IsSameMeasOther(const TaviMeasOther& other, fourbyte) const {
    const auto* source = dynamic_cast<const TaviMeasureText*>(&other);
    if (!source) return TaviAppError("TaviMeasureText::IsSameMeasOther", "Invalid source input.").Raise();
    if (TaviEnigmaCache* sourceCache = source->GetCache()) return text.Compare(source->text, *sourceCache, 1);
    TaviEnigmaCache current = TaviEnigmaCache::ForCurrentDocument();
    return text.Compare(source->text, current, 1);
}

tbool TaviMeasureText::TakeSourceText(const TaviMeasureText& source) {
    // A source without a block leaves this item without text.
    if (source.textBlock == 0) return text.CopyAttributes(TaviText());
    if (!source.IsFromCache()) return text.CopyAttributes(source.text);
    // The block's dependents (its enclosure shape) must exist in this document: the block is
    // copied in with them, its content taken, and the copy deleted again; this item's own commit
    // stores the text.
    TaviText sourceBlock(tag::BlockText, source.textBlock, 0);
    TaviText copy;
    if (!copy.CopyWithDependents(sourceBlock, *source.GetCache(), 1, 1, nullptr, 1)) return 0;
    const tbool taken = text.CopyAttributes(copy);
    copy.Delete();
    return taken;
}

tbool TaviMeasureText::CopyMeasOtherAttributes(const TaviMeasOther& other, fourbyte offset, tbool found, tbool) {
    const auto* source = dynamic_cast<const TaviMeasureText*>(&other);
    if (!source) return TaviAppError("TaviMeasureText::CopyMeasOtherAttributes", "Invalid source input.").Raise();
    TaviRegion target;
    if (!GetTargetRegion(other, offset, target)) return 0;
    const utwobyte ownBlock = textBlock;
    *static_cast<EDTMeasureText*>(this) = *static_cast<const EDTMeasureText*>(source);
    if (found) textBlock = ownBlock;
    if (target.start.pos != 0) targetOffset = target.start.pos;
    const bool copiesText = !source->IsFromCache() || (!IsOutOfRange() && !SkipOnCopyTo());
    if (copiesText && !TakeSourceText(*source)) return 0;
    if (target.start.meas != MeasNum()) SetMeasNum(target.start.meas);
    return 1;
}
