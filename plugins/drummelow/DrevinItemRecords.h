// The record wrappers through which the scrapbook reads and writes the items that are not copied
// byte for byte: one wrapper class per item, constructed for one record number of the current
// document.
#pragma once

#include "records/TaviEnigmaData.h"

#include <memory>

namespace DrevinItemRecords {

// The wrapper of item for record number in the current document, nothing loaded; null for the
// items that have no wrapper of their own (raw items, and those the engines handle themselves).
std::unique_ptr<TaviEnigmaData> MakeWrapper(twobyte item, utwobyte number);

} // namespace DrevinItemRecords
