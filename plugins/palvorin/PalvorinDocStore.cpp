/*
 * Keeps spacing lists, their names and their assignment to parts as records in the document, and
 * turns spacing entries into text. A part leads to its list through the assignment record: the
 * current part's id gives a list id, and that id with the serial forms the key of the option list.
 * The table of named lists works on a buffer that has to be read before it is searched or changed,
 * and its changes reach the document only when that buffer is written back. Assignments, in
 * contrast, are written at once, part by part.
 */
#include "PalvorinDocStore.h"

#include "host/functions.h"
#include "runtime/Tavi.h"
#include "runtime/TaviException.h"
#include "runtime/TaviUniStringUtil.h"
#include "runtime/TaviUtil.h"
#include "runtime/TaviVarString.h"
#include "score/TaviDoc.h"
#include "score/TaviMeas.h"
#include "score/TaviMeasNumberRegion.h"
#include "score/TaviSelectedPartsList.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t kTextUnits = 256;

// Without a plug-in the serial is 0, the same as for the plug-in's own menu item.
utwobyte PlugInSerial(Tavi* plugIn) {
    return plugIn ? plugIn->SavedSettingSerial() : 0;
}

std::string Utf8(const eUniChar16* text) {
    // A UTF-16 unit needs at most three bytes in UTF-8 (a surrogate pair takes four for its two
    // units), so 256 units fit in 768 bytes plus the terminator.
    std::vector<char> bytes(kTextUnits * 3 + 1, 0);
    TaviUniStringUtil::UniChar_Utf8encode(bytes.data(), text, bytes.size());
    return bytes.data();
}

std::string LocalizedUtf8(fourbyte stringID) {
    std::vector<char> text(kTextUnits * 3 + 1, 0);
    TaviUtil::ZEPH_GetStringFromID(text.data(), text.size(), stringID);
    return text.data();
}

} // namespace

// ---- PalvorinOpts ----

void PalvorinOpts::EffectiveRange(utwobyte& first, utwobyte& last) const {
    // The stored range is set first, so it remains the answer when there is no linked region or
    // the region fails to load.
    first = firstMeas;
    last = lastMeas;
    if (flags & kWholePiece) {
        first = 1;
        last = utwobyte(TaviDoc::Current().LastMeas());
        return;
    }
    if (region == 0) return;
    TaviMeasNumberRegion linked{utwobyte(region)};
    if (!linked.Load()) return;
    first = utwobyte(linked.startMeas);
    // The region's end is exclusive while lastMeas is inclusive: a region from 5 to 9 gives
    // measures 5 to 8.
    last = utwobyte(linked.endMeas - 1);
}

eUniChar16* PalvorinOpts::GetDescription(eUniChar16* out, size_t size) const {
    if (!out || size == 0) return out;
    out[0] = 0;
    utwobyte first = 0, last = 0;
    EffectiveRange(first, last);
    eUniChar16 range[kTextUnits] = {};
    TaviMeas::MeasRangeDescription(twobyte(first), twobyte(last), range, kTextUnits);
    std::string flagTexts;
    if (flags & kWholePiece) flagTexts += LocalizedUtf8(kWholePieceStringID);
    if (region != 0) flagTexts += LocalizedUtf8(kRegionStringID);
    if (flags & kShortestBeat) flagTexts += LocalizedUtf8(kShortestBeatStringID);
    const std::string width = TaviUtil::ZEPH_NumberText(TaviUtil::ZEPH_ConvertEVPUToCurrentMeasUnits(referenceWidth));
    // Scaling is stored as the factor times 10000, so 15000 is shown as 1.5.
    const std::string scale = TaviUtil::ZEPH_NumberText(scaling / 10000.0);
    TaviVarStringUtf16 text;
    text.CreateFromFormatStrID(kFormatStringID, Utf8(range), referenceDuration, flagTexts, width, scale);
    // If the format yields no text, the measure range alone is shown.
    TaviUniStringUtil::UniChar_SafeStrcpy(out, text.GetText() ? text.GetText() : range, size);
    return out;
}

// ---- Assignments ----

tbool PalvorinListType::AssignToPart(Tavi* plugIn, twobyte part, utwobyte serial) const {
    DocStorePartListMapPtr assignment(plugIn, serial, part);
    // The document is read only for list 0, to learn whether the part has a record to overwrite.
    // For another id the read is skipped and SetValue makes the buffer.
    if (listID == 0 && assignment.GetFromDoc() == 0) return 1;
    if (!assignment.SetValue(listID)) return 0;
    return assignment.PutToDoc();
}

void PalvorinListType::UnassignParts(Tavi* plugIn, utwobyte serial) const {
    if (listID == 0) return;
    DocStorePartListMapCollection assignments(plugIn, serial);
    if (!assignments.GetFromDoc()) return;
    assignments.DeleteListID(listID);
}

tbool DocStorePartListMapPtr::SetValue(utwobyte listID) {
    // A record of fewer than two bytes is grown before the write; a longer one keeps its size and
    // only its first value changes.
    if ((!GetPtr() || GetSize() < 2) && !AllocPtr(2)) return 0;
    *GetPtr() = listID;
    return 1;
}

utwobyte DocStorePartListMapCollection::ValueOf(const TaviVarLenStruct<uint8_t>& record) {
    if (!record.GetPtr() || record.GetSize() < 2) return 0;
    utwobyte value = 0;
    // Copied bytewise because the record is a plain byte buffer with no promise of alignment for a
    // 16-bit read.
    std::memcpy(&value, record.GetPtr(), sizeof value);
    return value;
}

void DocStorePartListMapCollection::DeleteListID(utwobyte listID) {
    if (listID == 0) return;
    // Works on the records read by an earlier GetFromDoc. The upper half of a key is the part:
    // 0x00030001 is part 3 of serial 0. The walk runs over the copy in memory, so writing to the
    // document does not disturb it.
    for (const auto& [key, record] : m_records) {
        if (ValueOf(record) != listID) continue;
        DocStorePartListMapPtr assignment(m_plugIn, m_serial, twobyte(key >> 16));
        if (assignment.SetValue(0)) assignment.PutToDoc();
    }
}

// Needs the records read beforehand. For list 0 it finds only parts that have a record holding 0
// (or one too short); parts that use the default list for want of a record are not added.
void DocStorePartListMapCollection::InitializeSelectedParts(TaviSelectedPartsList& parts, utwobyte listID) const {
    parts.Clear();
    for (const auto& [key, record] : m_records)
        if (ValueOf(record) == listID) parts.Add(twobyte(key >> 16));
}

// ---- Option lists ----

DocStorePalvorinOptsPtr::DocStorePalvorinOptsPtr(Tavi* plugIn, utwobyte serial, utwobyte listID)
    : DocStoreListPtr(plugIn), m_serial(serial & kPlugInSerial ? PlugInSerial(plugIn) : serial),
      m_listID(listID & kCurrentPartList ? GetListIDForCurrentPart(plugIn) : listID) {}

DocStorePalvorinOptsPtr::DocStorePalvorinOptsPtr(Tavi* plugIn, const PalvorinOpts* entries, twobyte count)
    : DocStorePalvorinOptsPtr(plugIn, kPlugInSerial, kCurrentPartList) {
    if (count < 0 || !entries) count = 0;
    // Three entries take 8 + 3 * 24 = 80 bytes. When no memory is left the header must not be
    // touched, so the constructor stops here.
    if (!AllocPtr(Layout::kHeaderBytes + Layout::kItemBytes * uint64_t(count))) return;
    GetHeader()->headerSize = twobyte(Layout::kHeaderBytes);
    GetHeader()->count = count;
    if (count > 0) std::memcpy(Items(), entries, Layout::kItemBytes * size_t(count));
}

tbool DocStorePalvorinOptsPtr::GetFromDoc() {
    if (DocStoreListPtr::GetFromDoc() == 0) return 0;
    PalvorinOpts* entries = Items();
    const twobyte count = Count();
    // Plain entries get their own stored range back, so the loop need not tell the kinds apart.
    // Count is already held to the bytes present.
    for (twobyte i = 0; i < count; ++i) {
        utwobyte first = 0, last = 0;
        entries[i].EffectiveRange(first, last);
        entries[i].firstMeas = first;
        entries[i].lastMeas = last;
    }
    return 1;
}

utwobyte DocStorePalvorinOptsPtr::GetListIDForCurrentPart(Tavi* plugIn) {
    DocStorePartListMapPtr assignment(plugIn, PlugInSerial(plugIn), FX_GetCurrentPartID(kHostInterfaceVersion));
    // The result can be ignored: a missing record leaves no buffer, and Value then answers 0, the
    // default list.
    assignment.GetFromDoc();
    return assignment.Value();
}

// ---- The list table ----

twobyte DocStoreListTypePtr::IndexOfList(utwobyte listID) const {
    const PalvorinListType* entries = Items();
    const twobyte count = Count();
    for (twobyte i = 0; i < count; ++i)
        if (entries[i].listID == listID) return i;
    return -1;
}

utwobyte DocStoreListTypePtr::NextListID() const {
    // Read as unsigned, so a negative stored id counts as very large and leads to the answer 0
    // instead of a reused id. With 4 in the header and an entry numbered 7, the next id is 8.
    int last = GetHeader() ? utwobyte(GetHeader()->lastListID) : 0;
    const PalvorinListType* entries = Items();
    const twobyte count = Count();
    for (twobyte i = 0; i < count; ++i)
        last = std::max<int>(last, entries[i].listID);
    return last < 0x7FFF ? utwobyte(last + 1) : 0;
}

eUniChar16* DocStoreListTypePtr::Name(utwobyte listID, eUniChar16* out, size_t size) const {
    if (!out || size == 0) return out;
    out[0] = 0;
    // Id 0 is not looked up, so it gets the default name even if the table holds an entry with
    // that id.
    const twobyte index = listID == 0 ? -1 : IndexOfList(listID);
    if (index < 0) return TaviUtil::ZEPH_GetUtf16StringFromID(out, size, kDefaultListStringID);
    // The stored name is outside input: copied at most to its field's end.
    eUniChar16 name[PalvorinListType::kNameUnits + 1] = {};
    // The buffer has one unit more than the field, so a name that fills all 48 units still ends in
    // a zero.
    std::memcpy(name, Items()[index].name, sizeof Items()[index].name);
    TaviUniStringUtil::UniChar_SafeStrcpy(out, name, size);
    return out;
}

void DocStoreListTypePtr::DeleteList(utwobyte listID) {
    const twobyte index = IndexOfList(listID);
    if (index < 0) return;
    DocStorePalvorinOptsPtr(m_plugIn, m_serial, listID).DeleteFromDoc();
    // Must precede RemoveItem, since the id to unassign is read from the entry itself. The option
    // record and the assignments change in the document here, whereas the shortened table stays in
    // the buffer until the caller writes it with PutToDoc.
    Items()[index].UnassignParts(m_plugIn, m_serial);
    RemoveItem(index);
    if (Count() == 0 && GetHeader()) GetHeader()->lastListID = 0;
}

tbool DocStoreListTypePtr::AssignToParts(utwobyte listID, const TaviSelectedPartsList& parts, twobyte keepOtherParts) {
    if (!GetPtr()) {
        return PalvorinMemoryError("tbool DocStoreListTypePtr::AssignToParts(const EUINT16, const "
                                   "TaviSelectedPartsList &, const tbool)")
            .Raise();
    }
    // The zeroed entry stands for the default list. Its id 0 makes UnassignParts do nothing, and
    // AssignToPart then only overwrites records that exist, so keepOtherParts makes no difference
    // for it.
    PalvorinListType entry{};
    if (listID != 0) {
        const twobyte index = IndexOfList(listID);
        if (index < 0) return 1;
        entry = Items()[index];
    }
    // Unassigning comes first: a part already on this list is set to 0 and then given the list
    // again below. In the opposite order the new assignments would be wiped.
    if (!keepOtherParts) entry.UnassignParts(m_plugIn, m_serial);
    for (const twobyte part : parts.Parts())
        if (!entry.AssignToPart(m_plugIn, part, m_serial)) return 0;
    return 1;
}
