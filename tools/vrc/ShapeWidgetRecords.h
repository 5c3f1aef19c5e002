#pragma once

#include <cstdint>
#include <string>

#include "ByteWriter.h"
#include "RecordKinds.h"

namespace vrc {

// The chunks of the frame ('frcl'), rounded-rectangle ('rbcl', 'rbwd',
// 'rrad', 'rtbh', 'rctl', 'rctr', 'rcbl', 'rcbr') and soft shadow ('swrd',
// 'swst', 'swsb', 'swsl', 'swsr') widgets: true when the record's kind reads
// that chunk. Every other kind, the image widget's chunks on a rounded
// rectangle included, falls through to the common chunks and is refused
// there.
bool IsShapeWidgetChunk(uint32_t recordType, const std::string& keyword);
bool WriteShapeWidgetChunk(const Statement& item, ByteWriter& out, Diagnostics& diagnostics);

// The table, sub-pixel image and transition widgets are built only in code:
// the program never loads them from a record.
void RefuseCodeOnlyWidget(const Statement& statement, CompileContext& context);

}
