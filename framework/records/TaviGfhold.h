// TaviGfhold: the cell record of one staff and measure ('SDGF', host/cells.h): the clef at the
// start of the cell, its flags and size, and per layer the frame of entries that holds the
// layer's music. A cell is never deleted by Commit (an all-zero cell is saved), and has only
// incidence 0.
//
// The host structure points at the wrapper's own layer array (FX_GetMaxLayers frame numbers),
// which the wrapper owns and copies with itself. Since that pointer means nothing outside this
// process, a cell goes into a record cache as TaviGfholdForCache: the same values as one array of
// 16-bit words.
#pragma once

#include "host/cells.h"
#include "host/tags.h"
#include "records/TaviEnigmaVarLen.h"
#include "records/TaviOther.h"

#include <span>
#include <vector>

class TaviEnigmaCache;

class TaviGfhold : public TaviDetailTemplate<EDTGfhold2004, tag::Gfhold, kHostInterfaceVersion, 0> {
public:
    // The cell of staff and measure. With loadNow, a cell the host does not have leaves
    // TaviLoadEDataFailed.
    TaviGfhold(utwobyte staff, utwobyte measure, twobyte loadNow = 0);
    TaviGfhold(const TaviGfhold& other);
    TaviGfhold& operator=(const TaviGfhold& other);
    ~TaviGfhold() = default;

    // A fresh zeroed cell (clef, flags, percent and every frame 0); the record's Init with incidence 0.
    void Init(twobyte inci) override;
    // The cell's values from its cached form (TaviGfholdForCache).
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // Caches the cell's values as TaviGfholdForCache (zeros for a cell that is not loaded).
    tbool CacheThis(TaviEnigmaCache& cache, twobyte withDependents, twobyte noUpdate) override;
    // A cell is never empty: Commit saves or creates it.
    tbool IsEmpty() const override { return 0; }
    // Record copies take the clef, flags and percent (and from another cell its frames); the
    // structure's layer pointer always stays this cell's own.
    tbool CopyEnigmaData(const void* source, size_t n) override;
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    tbool CopyButSaveIDs(const void* source, fourbyte n) override;
    // Same clef, flags, percent and frames.
    tbool IsSame(const TaviEnigmaData& other, TaviEnigmaCache& cache) const override;
    using TaviEnigmaData::IsSame;

    twobyte Clef() const { return clef; }
    void SetClef(twobyte value) { clef = value; }
    utwobyte Flag() const { return flags; }
    void SetFlag(utwobyte bits) { flags = utwobyte(flags | bits); }
    void ClearFlag(utwobyte bits) { flags = utwobyte(flags & ~bits); }
    twobyte ClefPercent() const { return clefPercent; }
    // Stores the percent; kGfholdClefPercent is set when it differs from the document's clef-change
    // percent (never cleared here).
    void SetClefPercent(twobyte percent);
    // The document's clef-change percent, and kGfholdClefPercent cleared.
    void ClearClefPercent();

    // The frame of layer (0-based); 0 when not loaded or for a layer the cell does not have.
    // Inline: walks ask it for every layer of every cell.
    twobyte FrameID(twobyte layer) const {
        const std::span<const twobyte> frames = LayerFrames();
        return layer >= 0 && size_t(layer) < frames.size() ? frames[size_t(layer)] : twobyte(0);
    }
    // The frame of each layer the cell has (0 = none); none when not loaded. A walk over the
    // layers of one cell reads them once.
    std::span<const twobyte> LayerFrames() const {
        return loaded ? std::span<const twobyte>(layerFrames) : std::span<const twobyte>();
    }
    // Loaded and some layer has a frame.
    tbool HasFrame() const;
    // More than one layer has a frame.
    tbool IsMultiLayer() const;

    // The clef in force at the end of the cell: the cell's own clef, or with a mid-measure clef
    // list the last clef of the list (read in cache's source document when a cache is given). flags
    // and percent (when given) receive the cell's, or the last change's mapped onto the cell's bits.
    // A list that cannot be read leaves TaviAppError and answers 0.
    twobyte LastClef(const TaviEnigmaCache* cache, utwobyte* outFlags, twobyte* outPercent) const;
    // The cell's mid-measure clef list read from the current document; an empty list numbered 0xFFFF
    // when the cell has none or it cannot be read.
    TaviMidMeasureClefList GetMidMeasureClefList() const;
    // Writes list as the cell's clef list: over the cell's list when it has one, else as a new list
    // (the host picks its number). Only after the list is written does the cell take its number and
    // kGfholdClefList, and get committed. Answers the cell's commit (0 when the list's failed).
    tbool SetMidMeasureClefList(const TaviMidMeasureClefList& list);

private:
    // Points the host structure at the owned array (or null when the host has no layers).
    void BindLayers();

    std::vector<twobyte> layerFrames; // frame number per layer (FX_GetMaxLayers entries), 0 = none
};

// The cached form of a cell: word 0 clef, 1 flags, 2 clef percent, then one frame number per layer,
// in whole 12-byte chunks. Key {staff, measure, 0}.
class TaviGfholdForCache : public TaviEnigmaVarArrayTemplate<twobyte> {
public:
    static constexpr int kFirstFrameWord = 3;

    TaviGfholdForCache(utwobyte staff, utwobyte measure);

    // Cached values may always go into a cache.
    tbool IsCacheable() const override { return 1; }
    twobyte SetEDataID(EDataID& id) const override;
    void GetFromEDataID(const EDataID& id) override;
    tbool IsThis(const EDataID& id) const override;
};
