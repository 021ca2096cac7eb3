// The program's pictures as PNG files in its read-only data, rendered from the SVG sources here
// by the build.
#ifndef ORVANE_RESOURCES_EMBEDDED_PICTURES_H
#define ORVANE_RESOURCES_EMBEDDED_PICTURES_H

#include <cstddef>

struct EmbeddedPicture {
    const unsigned char* bytes;
    size_t size;
};

extern const EmbeddedPicture g_toolOpenPng;    // 32 x 32
extern const EmbeddedPicture g_toolExtractPng; // 32 x 32
extern const EmbeddedPicture g_treeImagesPng;  // 32 x 16: file, folder
extern const EmbeddedPicture g_frameIconPng;   // 16 x 16 logo

#endif
