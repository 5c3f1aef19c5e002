#pragma once

// The payload of an 'imag' record is a u32 length and an image file of that
// many bytes, in any format the image file front end reads. The loaders copy
// the file into memory and decode it from there; these are the alerts of
// each image class for the two steps that can fail.
struct ImageLoadTexts {
    const char* sizeFailed;
    const char* loadFailed;
};
