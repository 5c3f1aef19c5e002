#pragma once

#include <string>

#include "Vorlik/Core/eResult.h"

class CImage;

// The desktop's shared thumbnail of a file, as file managers look it up:
// $XDG_CACHE_HOME/thumbnails/normal/<MD5 of the file's URI>.png, carrying
// the URI and the file's modification time as Thumb::URI and Thumb::MTime.
// The image should already have its longer side at most 128 pixels. The
// PNG is written to a private (0600) file beside its place and renamed
// there only once complete. `path` is the file's absolute kernel path.
// 0; 6 for a relative path or an empty image; 16 when the file cannot be
// looked at or the thumbnail cannot be written.
eResult WriteDesktopThumbnail(const char* path, const CImage& image);

// Where the thumbnail of that file goes; empty when the path has no URI or
// the user no cache folder.
std::string DesktopThumbnailPath(const char* path);
