#pragma once

// The file choosers that have no folder of their own, by the names they go
// by (OpenFileDialogIn, SaveFileDialogIn): each starts where its last
// choice went, else in the documents folder.
constexpr const char* kExportChooser = "export";
constexpr const char* kPaintingChooser = "painting";
constexpr const char* kImageChooser = "image";
constexpr const char* kTracingChooser = "tracing";
constexpr const char* kStartImageChooser = "start image";
