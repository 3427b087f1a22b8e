// Metrics of the simulated host: where it "drew" a measure of a staff and an entry, computed from
// the view's layout (simhost/Layout.h) and the stored music, by the rules stated in Metrics.cpp.
// Tests may replace computed values through the hooks below, and can check that every attachment
// list the host handed out was freed.
#pragma once

#include "host/metrics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace simhost {

// Called with the computed measure block (before its attachment list is added) of a staff and
// measure; may change any field.
using MeasureMetricsHook = std::function<void(int16_t staff, int16_t measure, EMeasureMetrics& metrics)>;
// Called with the computed entry block (368-byte layout, before attachment lists are added; the
// 200-byte layout is taken from it) of an entry; may change any field.
using EntryMetricsHook =
    std::function<void(int16_t staff, int16_t measure, uint32_t entryNumber, EEntryMetrics2014& metrics)>;

// Called with the attachment list of an entry (note -1) or of its listed note at slot note, as
// FX_GetEntryMetrics2014 is about to hand it out; may add, change or remove records (the list
// handed out is the vector as the hook leaves it).
using EntryAttachmentsHook = std::function<void(int16_t staff, int16_t measure, uint32_t entryNumber, int16_t note,
                                                std::vector<EMetricsAttachment>& list)>;

// Called with the attachment list of a measure (its left and right edges, type 1) as a metrics call
// is about to hand it out; may add, change or remove records, as the entry hook above.
using MeasureAttachmentsHook =
    std::function<void(int16_t staff, int16_t measure, std::vector<EMetricsAttachment>& list)>;

void SetMeasureMetricsHook(MeasureMetricsHook hook);
void SetEntryMetricsHook(EntryMetricsHook hook);
void SetEntryAttachmentsHook(EntryAttachmentsHook hook);
void SetMeasureAttachmentsHook(MeasureAttachmentsHook hook);

// Attachment lists handed out and not yet freed; attachment lists handed out since the reset.
size_t LiveMetricsAttachmentLists();
size_t MetricsAttachmentListsHandedOut();

// Forgets the hooks and frees what is left (Host::Reset); reports every list never freed as
// misuse (the fixture's end-of-test check).
void ResetMetrics();
void ReportUnfreedMetrics();

} // namespace simhost
