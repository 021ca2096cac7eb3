// The pictures decoded into bitmaps at start-up; they live until the program ends.
#ifndef ORVANE_APP_EMBEDDED_IMAGES_H
#define ORVANE_APP_EMBEDDED_IMAGES_H

class wxBitmap;

extern wxBitmap* g_toolOpenBitmap;
extern wxBitmap* g_toolExtractBitmap;
extern wxBitmap* g_treeImagesBitmap;
extern wxBitmap* g_frameIconBitmap;

// Needs the PNG decoder registered (wxInitAllImageHandlers).
void LoadEmbeddedImages();

#endif
