#include "markings/TaviCustomLine.h"

TaviCustomLineDefinition::TaviCustomLineDefinition(utwobyte number) : TaviOtherTemplate(number, 0) {
    Init(0);
    if (number != kNewRecord) Load();
}
