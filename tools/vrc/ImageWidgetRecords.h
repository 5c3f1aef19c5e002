#pragma once

#include <string>
#include <vector>

#include "ByteWriter.h"
#include "Diagnostics.h"
#include "ResourceSet.h"
#include "Source.h"

namespace vrc {

constexpr uint32_t kImWidgetType = MakeType('i', 'm', 'w', 'g');
constexpr uint32_t kMaskWidgetType = MakeType('m', 'k', 'w', 'g');

// The image chunks of image (imwg) and mask (mkwg) widgets: 'imag', 'imls',
// 'imlx', 'imsh', 'stim', 'imcm'.
bool IsImageWidgetChunk(uint32_t widgetType, const std::string& keyword);
// Writes one of them and notes the record it names in record.loads.
bool WriteImageWidgetChunk(const Statement& item, ByteWriter& out, ResourceRecord& record, Diagnostics& diagnostics);
// Once the block is written: keeps only what the program loads (the last
// image name, else the last list name with the last index).
bool FinishImageWidgetChunks(ResourceRecord& record, Diagnostics& diagnostics);
// Every loaded name must be a record of the kind the widget loads it as, and
// a list index must lie inside its list: the program fails the widget (and
// every widget above it) otherwise.
void CheckImageWidgetLoads(const std::vector<ResourceRecord>& records, Diagnostics& diagnostics);

}
