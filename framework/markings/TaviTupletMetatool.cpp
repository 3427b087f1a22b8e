/*
 * Creates a new tuplet metatool keyed 0, 0, taking nothing from this one.
 */
#include "markings/TaviTupletMetatool.h"

std::unique_ptr<TaviTupletMetatool::TaviMetatool> TaviTupletMetatool::CloneUninitialized() const {
    return std::make_unique<TaviTupletMetatool>(0, 0);
}
