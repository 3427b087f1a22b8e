// TaviBaseline: one baseline record (host/baselines.h), keyed {system, staff, inci}, whose tag
// names its kind. Three kinds: lyric lines (TaviLyricBaseline), expressions above or below the
// staff (TaviExpBaseline), chord symbols and fretboards (TaviChordBaseline).
//
// Baselines of staff systems follow their systems: the static transfers copy the per-system
// records of a range of systems of one view onto a range of systems of another view (the same or
// another document), and the static delete removes them from a range of systems. Lyric baselines
// are also moved from one lyric text number to another (TaviLyricBaseline::TransferBaseline).
//
// Failures leave one pending error and answer false; what a transfer already wrote stays (the
// callers run inside an undoable host edit). Every operation that switches the current part view
// makes the one current before current again.
#pragma once

#include "host/baselines.h"
#include "records/TaviOther.h"
#include "score/TaviPartView.h"

#include <memory>

class TaviBaseline : public TaviDetFloatExTagTemplate<EDTBaseline> {
public:
    twobyte System() const { return twobyte(cmper1); }
    twobyte Staff() const { return twobyte(cmper2); }

    // Only re-initialises the record (Init): the key stays, so that walks start from it.
    void InitNew(twobyte inci) override { Init(inci); }

    // The incidence a new record of this kind is created at: -1 (appended) for lyric baselines,
    // 0 for the others.
    virtual twobyte DefaultInciForCreate() const = 0;
    // A new wrapper of the same class and tag (not loaded): at this wrapper's key with inci, or at
    // {system, staff, inci}.
    virtual std::unique_ptr<TaviBaseline> CreateSameType(twobyte inci) const;
    virtual std::unique_ptr<TaviBaseline> CreateSameType(twobyte system, twobyte staff, twobyte inci) const = 0;

    // Copies the per-system baselines of sourceView's systems firstSystem .. lastSystem onto
    // targetView's systems from targetFirstSystem on: the lyric kinds when lyrics is set, the
    // expression kinds when expressions is set, the chord kinds when chords is set, kind after kind
    // while every one succeeds. Staves are matched by match. True when nothing is asked.
    static tbool TransferSystemBaselines(const TaviStaffView& sourceView, twobyte firstSystem, twobyte lastSystem,
                                         const TaviStaffView& targetView, twobyte targetFirstSystem, twobyte lyrics,
                                         twobyte expressions, twobyte chords, enumInstMatchOption match);
    // The same up to the source view's last staff system; false (load error) when it has none.
    static tbool TransferSystemBaselines(const TaviStaffView& sourceView, twobyte firstSystem,
                                         const TaviStaffView& targetView, twobyte targetFirstSystem, twobyte lyrics,
                                         twobyte expressions, twobyte chords, enumInstMatchOption match);
    // Copies the records of this wrapper's tag: the target's records of systems targetFirstSystem
    // .. targetFirstSystem + (lastSystem - firstSystem) are deleted first; copies that would land
    // beyond the target view's last system are dropped. A source staff that cannot be matched fails
    // the whole transfer before anything is written. The wrapper itself is left alone.
    tbool TransferSystems(const TaviStaffView& sourceView, twobyte firstSystem, twobyte lastSystem,
                          const TaviStaffView& targetView, twobyte targetFirstSystem, enumInstMatchOption match) const;

    // Deletes, in the current view, the baselines of all seven kinds of every staff of systems
    // firstSystem .. lastSystem (inclusive); every kind is run; true when every delete succeeded.
    static tbool DeleteSystemBaselines(twobyte firstSystem, twobyte lastSystem);
    // The same for this wrapper's tag. System 0 (the document-wide records) is never touched.
    tbool DeleteInSystems(twobyte firstSystem, twobyte lastSystem) const;

protected:
    TaviBaseline(ufourbyte tag, twobyte system, twobyte staff, twobyte inci)
        : TaviDetFloatExTagTemplate(tag, utwobyte(system), utwobyte(staff), inci) {}

private:
    // Deletes every incidence of {system, staff} of this tag; a failed delete leaves
    // TaviDeleteEDataFailed with where and answers 0.
    tbool DeleteKey(twobyte system, twobyte staff, const char* where) const;
    // Deletes the records of systems from .. to of this tag in the current view.
    tbool ClearSystems(twobyte from, twobyte to) const;
};

class TaviLyricBaseline : public TaviBaseline {
public:
    // tag: a lyric baseline tag, per system ('dtbv', 'dtbc', 'dtBS') or per lyric text number
    // ('dtBv', 'dtBc', 'dtBs' at {0, 0}).
    TaviLyricBaseline(ufourbyte tag, twobyte system, twobyte staff, twobyte inci)
        : TaviBaseline(tag, system, staff, inci) {}

    // The lyric text number this wrapper stands for: the number Commit writes (0 = keep the
    // record's) and the number a read from a record cache looks for.
    twobyte GetLyricNumber() const { return lyricNumberToUse; }
    void SetLyricNumber(twobyte number) { lyricNumberToUse = number; }

    twobyte DefaultInciForCreate() const override { return -1; }
    // The new wrapper's lyric number to use is 0.
    std::unique_ptr<TaviBaseline> CreateSameType(twobyte system, twobyte staff, twobyte inci) const override;
    using TaviBaseline::CreateSameType;

    // Loads the incidence of the wrapper's key whose lyric text number is n; false (re-initialised,
    // key kept) when there is none.
    tbool LoadForTextNum(twobyte n);
    // With a lyric number to use: writes it into the record and, when the wrapper's key already
    // has a baseline of that number, overwrites that one (one baseline per number and key); then
    // the base commit.
    tbool Commit() override;
    // The other baseline's record, this record's lyric text number kept. other must be a lyric
    // baseline (else TaviAppError, 0).
    tbool CopyAttributes(const TaviEnigmaData& other) override;
    // Reads from the cache the incidence of the key whose lyric text number is the wrapper's.
    tbool LoadFromCache(TaviEnigmaCache& cache, EDataID& target, twobyte& copied) override;
    // Moves source's baseline of lyric number fromLyric to lyric number toLyric at this wrapper's
    // key: this key's baseline of toLyric is deleted, then source's record is committed here as
    // toLyric's. A per-system source record (system above 0) is deleted afterwards; the
    // document-wide ones stay. True also when source has no baseline of fromLyric.
    tbool TransferBaseline(TaviLyricBaseline& source, twobyte fromLyric, twobyte toLyric);

private:
    twobyte lyricNumberToUse = 0;
};

class TaviExpBaseline : public TaviBaseline {
public:
    TaviExpBaseline(ufourbyte tag, twobyte system, twobyte staff, twobyte inci)
        : TaviBaseline(tag, system, staff, inci) {}

    twobyte DefaultInciForCreate() const override { return 0; }
    std::unique_ptr<TaviBaseline> CreateSameType(twobyte system, twobyte staff, twobyte inci) const override;
    using TaviBaseline::CreateSameType;
};

class TaviChordBaseline : public TaviBaseline {
public:
    TaviChordBaseline(ufourbyte tag, twobyte system, twobyte staff, twobyte inci)
        : TaviBaseline(tag, system, staff, inci) {}

    twobyte DefaultInciForCreate() const override { return 0; }
    std::unique_ptr<TaviBaseline> CreateSameType(twobyte system, twobyte staff, twobyte inci) const override;
    using TaviBaseline::CreateSameType;

    // Hosts before 0x12000000 keep no chord baselines to walk: false there, the wrapper untouched.
    tbool LoadNext() override;
};
