// Host functions of the record store and of undoable edits; they act on the current document, and
// the record functions on its current view (ViewRecords.h).
#include "BookmarkViews.h"
#include "CellRecords.h"
#include "ClefArrayView.h"
#include "ExpressionViews.h"
#include "FontPreferences.h"
#include "HostState.h"
#include "PieceViews.h"
#include "ScoreStructure.h"
#include "ViewRecords.h"
#include "host/shapes.h"
#include "host/tags.h"
#include "simhost/Events.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace simhost::impl {

namespace {

Host::State& S() {
    return Host::Get().Internal();
}

// The current document for a record call with its key and size pointers checked.
Document* RecordCallDocument(const char* function, const EDataID* id, const ufourbyte* size, bool needsSize) {
    Document* document = S().RequireDocument(function);
    if (!document) return nullptr;
    if (!id || (needsSize && !size)) {
        S().ReportMisuse(function, !id ? "null key" : "null size");
        return nullptr;
    }
    return document;
}

// Copies a found record out as a load does: min(stored, asked) bytes, the rest of what was asked
// zeroed, the stored size reported. Without a buffer only the size is reported.
void CopyOut(uint32_t tag, ByteView bytes, void* buffer, ufourbyte* size) {
    if (buffer && IsCellCall(tag, *size)) return CellOut(bytes, buffer, size, S().maxLayers);
    if (buffer) {
        const size_t copied = std::min<size_t>(bytes.size(), *size);
        if (copied) std::memcpy(buffer, bytes.data(), copied);
        std::memset(static_cast<uint8_t*>(buffer) + copied, 0, *size - copied);
    }
    *size = ufourbyte(bytes.size());
}

// The bytes a save or create writes; false (misuse) for a null buffer with a size.
// A cell record keeps the frames of layers beyond the caller's array from the record it replaces.
bool BytesIn(const char* function, uint32_t tag, const void* buffer, ufourbyte size, const ViewRecords& records,
             const RecordKey& key, RecordBytes& bytes) {
    if (!buffer && size) {
        S().ReportMisuse(function, "null buffer with a size");
        return false;
    }
    if (IsCellCall(tag, size)) {
        bytes = CellIn(buffer, S().maxLayers, records.FindBytes(tag, key));
        return true;
    }
    const auto* begin = static_cast<const uint8_t*>(buffer);
    bytes.assign(begin, begin + (buffer ? size : 0));
    return true;
}

// Records the host composes from others (ClefArrayView.h, ExpressionViews.h, FontPreferences.h,
// PieceViews.h).
bool IsComposedTag(const ViewRecords& records, uint32_t tag) {
    return IsExpressionViewTag(tag) || IsFontPrefViewTag(tag) || IsPieceViewTag(tag) || UsesClefArrayView(records, tag);
}

std::optional<RecordBytes> Composed(const ViewRecords& records, uint32_t tag, const RecordKey& key) {
    if (UsesClefArrayView(records, tag)) return ClefArrayView(records, key);
    if (IsPieceViewTag(tag)) return PieceView(records, tag, key);
    return IsFontPrefViewTag(tag) ? FontPrefView(records, key) : ExpressionView(records, tag, key);
}

std::optional<RecordBytes> ComposedStep(const ViewRecords& records, uint32_t tag, RecordKey& key, bool forward,
                                        bool fromStart) {
    if (UsesClefArrayView(records, tag)) return ClefArrayViewStep(records, key, forward, fromStart);
    if (IsPieceViewTag(tag)) return PieceViewStep(records, tag, key, forward, fromStart);
    return IsFontPrefViewTag(tag) ? FontPrefViewStep(records, key, forward, fromStart)
                                  : ExpressionViewStep(records, tag, key, forward, fromStart);
}

// Next (forward) or previous record of the tag; a next-walk from the new-record key starts at the
// first record.
tbool Walk(const char* function, bool forward, ufourbyte tag, EDataID* id, void* buffer, ufourbyte* size) {
    Document* document = RecordCallDocument(function, id, size, true);
    if (!document) return false;
    tag = BookmarkStoreTag(tag);
    const ViewRecords records(document->content, document->currentPart);
    RecordKey key = KeyFromId(tag, *id);
    if (IsComposedTag(records, tag)) {
        const auto view = ComposedStep(records, tag, key, forward, IsNewRecordKey(tag, *id));
        if (!view) return false;
        WriteKey(tag, key, *id);
        CopyOut(tag, *view, buffer, size);
        return true;
    }
    const RecordBytes* bytes = !forward                   ? records.Previous(tag, key)
                               : IsNewRecordKey(tag, *id) ? records.First(tag, key)
                                                          : records.Next(tag, key);
    if (!bytes) return false;
    WriteKey(tag, key, *id);
    CopyOut(tag, *bytes, buffer, size);
    return true;
}

using Write = bool (ViewRecords::*)(uint32_t, RecordKey&, const RecordBytes&);

tbool Store(const char* function, Write write, ufourbyte tag, EDataID* id, const void* buffer, ufourbyte size) {
    Document* document = RecordCallDocument(function, id, nullptr, false);
    if (!document) return false;
    RecordKey key = KeyFromId(tag, *id);
    ViewRecords records(document->content, document->currentPart);
    RecordBytes bytes;
    if (!BytesIn(function, tag, buffer, size, records, key, bytes)) return false;
    const bool create = write == &ViewRecords::Create;
    const bool clefArray = !create && UsesClefArrayView(records, tag);
    const bool written = clefArray                  ? StoreClefArrayView(records, key, bytes)
                         : IsExpressionViewTag(tag) ? StoreExpressionView(records, tag, key, bytes, create)
                         : IsFontPrefViewTag(tag)   ? StoreFontPrefView(records, key, bytes, create)
                         : IsBookmarkTag(tag)       ? StoreBookmark(records, tag, key, bytes, create)
                         : IsPieceViewTag(tag)      ? StorePieceView(records, tag, key, bytes, create)
                                                    : (records.*write)(tag, key, bytes);
    if (!written) return false;
    WriteKey(tag, key, *id);
    return true;
}

// A save or create of a view of the staff record (ScoreStructure.h).
tbool StoreStaffViewCall(const char* function, bool create, ufourbyte tag, EDataID* id, const void* buffer,
                         ufourbyte size) {
    Document* document = RecordCallDocument(function, id, nullptr, false);
    return document && StoreStaffView(*document, tag, create, *id, buffer, size);
}

// The current document's open edit for ending or cancelling it; null (misuse) when none is open.
Document* OpenEdit(const char* function) {
    Document* document = S().RequireDocument(function);
    if (!document) return nullptr;
    if (document->editLevels.empty()) {
        S().ReportMisuse(function, "no edit is open");
        return nullptr;
    }
    return document;
}

// The raw record of a shape: a stored one, else the one this host keeps beside each shape record:
// both words 0 for an empty shape (nothing but zeros after its first word), else a first word of 1.
std::optional<RecordBytes> RawShapeRecord(const ViewRecords& records, const EDataID& id) {
    if (const auto stored = records.FindBytes(tag::RawShape, KeyFromId(tag::RawShape, id)))
        return RecordBytes(stored->begin(), stored->end());
    const auto shape = records.FindBytes(tag::Shape, KeyFromId(tag::Shape, id));
    if (!shape) return std::nullopt;
    EDTRawShape raw{};
    const bool drawn = shape->size() > 2 && std::any_of(shape->begin() + 2, shape->end(), [](uint8_t b) { return b; });
    raw.word0 = drawn ? 1 : 0;
    RecordBytes bytes(sizeof raw);
    std::memcpy(bytes.data(), &raw, sizeof raw);
    return bytes;
}

} // namespace

tbool FX_LoadEData(ufourbyte tag, EDataID* id, void* buffer, ufourbyte* size, ufourbyte) {
    Document* document = RecordCallDocument("FX_LoadEData", id, size, true);
    if (!document) return false;
    if (IsStaffViewTag(tag)) return LoadStaffView(*document, tag, *id, buffer, size);
    tag = BookmarkStoreTag(tag);
    const ViewRecords records(document->content, document->currentPart);
    const RecordKey key = KeyFromId(tag, *id);
    if (tag == tag::RawShape) {
        const auto raw = RawShapeRecord(records, *id);
        if (!raw) return false;
        CopyOut(tag, ByteView(raw->data(), raw->size()), buffer, size);
        return true;
    }
    if (IsComposedTag(records, tag)) {
        const auto view = Composed(records, tag, key);
        if (!view) return false;
        CopyOut(tag, *view, buffer, size);
        return true;
    }
    const auto bytes = records.FindBytes(tag, key);
    if (!bytes) return false;
    CopyOut(tag, *bytes, buffer, size);
    return true;
}

tbool FX_NextEData(ufourbyte tag, EDataID* id, void* buffer, ufourbyte* size, ufourbyte) {
    return Walk("FX_NextEData", true, tag, id, buffer, size);
}

tbool FX_PreviousEData(ufourbyte tag, EDataID* id, void* buffer, ufourbyte* size, ufourbyte) {
    return Walk("FX_PreviousEData", false, tag, id, buffer, size);
}

tbool FX_SaveEData(ufourbyte tag, EDataID* id, const void* buffer, ufourbyte size, ufourbyte) {
    if (IsStaffViewTag(tag)) return StoreStaffViewCall("FX_SaveEData", false, tag, id, buffer, size);
    return Store("FX_SaveEData", &ViewRecords::Save, tag, id, buffer, size);
}

tbool FX_CreateEData(ufourbyte tag, EDataID* id, const void* buffer, ufourbyte size, ufourbyte) {
    if (IsStaffViewTag(tag)) return StoreStaffViewCall("FX_CreateEData", true, tag, id, buffer, size);
    return Store("FX_CreateEData", &ViewRecords::Create, tag, id, buffer, size);
}

tbool FX_DeleteEData(ufourbyte tag, EDataID* id, ufourbyte) {
    Document* document = RecordCallDocument("FX_DeleteEData", id, nullptr, false);
    if (!document) return false;
    ViewRecords records(document->content, document->currentPart);
    const RecordKey key = KeyFromId(tag, *id);
    if (IsBookmarkTag(tag)) return DeleteBookmark(records, tag, key);
    if (IsFontPrefViewTag(tag)) return false; // the host keeps its font preferences
    if (IsPieceViewTag(tag)) return DeletePieceView(records, tag, key);
    return IsExpressionViewTag(tag) ? DeleteExpressionView(records, tag, key) : records.Delete(tag, key);
}

namespace {

// Tells the observer that the outermost edit of a document ended.
void NotifyUndoStep(const Document& document, bool committed) {
    HostEvent event(HostEvent::Kind::UndoStep);
    event.document = document.id;
    event.ok = committed;
    event.text = document.editName;
    NotifyHostEvent(event);
}

} // namespace

tbool FX_StartFinaleEdit_UTF16(const eUniChar16* name, ufourbyte) {
    Document* document = S().RequireDocument("FX_StartFinaleEdit_UTF16");
    if (!document) return false;
    if (document->editLevels.empty()) document->editName = TextFromHost(name);
    document->editLevels.push_back(document->content);
    return true;
}

tbool FX_EndFinaleEdit(ufourbyte) {
    Document* document = OpenEdit("FX_EndFinaleEdit");
    if (!document) return false;
    document->editLevels.pop_back();
    if (!document->editLevels.empty()) return true;
    document->undoSteps.push_back(document->editName);
    NotifyUndoStep(*document, true);
    return true;
}

tbool FX_CancelFinaleEdit(ufourbyte) {
    Document* document = OpenEdit("FX_CancelFinaleEdit");
    if (!document) return false;
    document->content = std::move(document->editLevels.back());
    document->editLevels.pop_back();
    if (document->editLevels.empty()) NotifyUndoStep(*document, false);
    return true;
}

} // namespace simhost::impl
