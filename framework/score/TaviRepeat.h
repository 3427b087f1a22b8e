// Repeat records that can jump to a target measure (ending brackets, backward repeats, text
// repeats). When measures are inserted or deleted, the region operations shift the targets so
// that they keep pointing at the same music.
#pragma once

#include "host/records_score.h"
#include "host/tags.h"
#include "records/TaviOther.h"

template <class T, ufourbyte Tag> class TaviRepeatTemplate : public TaviOtherTemplate<T, Tag> {
public:
    using TaviOtherTemplate<T, Tag>::TaviOtherTemplate;

    // Whether the record jumps to a target measure.
    virtual tbool HasTargetMeas() const = 0;
    virtual twobyte TargetMeas() const = 0;
    virtual void SetTargetMeas(twobyte measure) = 0;
    // Whether the host moves the target by itself when measures are inserted or deleted.
    virtual tbool IsAutoUpdate() const = 0;

    // Walks every record of the tag in the current document (with this wrapper): each with a
    // target above afterMeasure gets target + shift and is committed. Records without a target,
    // and with skipAutoUpdate those that follow by themselves, are left alone. Commit failures are
    // not reported.
    void ShiftAllTargetMeasuresAfter(twobyte afterMeasure, twobyte shift, twobyte skipAutoUpdate) {
        this->InitZero();
        while (this->LoadNext()) {
            if (!HasTargetMeas() || (skipAutoUpdate && IsAutoUpdate())) continue;
            if (TargetMeas() <= afterMeasure) continue;
            SetTargetMeas(twobyte(TargetMeas() + shift));
            this->Commit();
        }
    }
};

// 'SOES': an ending bracket.
class TaviEndingRepeat : public TaviRepeatTemplate<EDTEndingRepeat2005, tag::EndingRepeat> {
public:
    using TaviRepeatTemplate::TaviRepeatTemplate;
    tbool HasTargetMeas() const override { return (repeatFlags & kRepeatActionMask) == kRepeatJumpsToTarget; }
    twobyte TargetMeas() const override { return targetMeas; }
    void SetTargetMeas(twobyte measure) override { targetMeas = measure; }
    tbool IsAutoUpdate() const override { return !HasTargetMeas(); }
};

// 'O\x02BR': a backward repeat bar.
class TaviBackwardRepeat : public TaviRepeatTemplate<EDTBackwardRepeat2005, tag::BackwardRepeat> {
public:
    using TaviRepeatTemplate::TaviRepeatTemplate;
    tbool HasTargetMeas() const override { return (repeatFlags & kRepeatActionMask) == kRepeatJumpsToTarget; }
    twobyte TargetMeas() const override { return targetMeas; }
    void SetTargetMeas(twobyte measure) override { targetMeas = measure; }
    tbool IsAutoUpdate() const override { return !HasTargetMeas(); }
};

// 'SORU' {measure, one incidence per repeat}: a text repeat; it always has a target.
class TaviTextRepeat : public TaviRepeatTemplate<EDTTextRepeat2005, tag::TextRepeat> {
public:
    using TaviRepeatTemplate::TaviRepeatTemplate;
    tbool HasTargetMeas() const override { return 1; }
    twobyte TargetMeas() const override { return targetMeas; }
    void SetTargetMeas(twobyte measure) override { targetMeas = measure; }
    tbool IsAutoUpdate() const override { return (repeatFlags & kTextRepeatAutoUpdate) ? 1 : 0; }
    twobyte StyleID() const { return styleID; }
};

// 'SORS' {style}: the style of text repeats.
class TaviTextRepeatDef : public TaviOtherTemplate<EDTTextRepeatStyle2005, tag::TextRepeatDef> {
public:
    using TaviOtherTemplate::TaviOtherTemplate;
    // A style whose low two bits are 01 jumps.
    tbool IsJump() const { return (styleFlags & 3) == 1; }
};
