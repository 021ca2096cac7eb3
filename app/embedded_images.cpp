/*
 * Decodes each embedded picture's bytes, in any format a registered image handler recognises, into
 * a bitmap on the heap. LoadEmbeddedImages fills the four global pointers, which stay null until
 * it runs.
 */
#include "app/embedded_images.h"

#include "resources/embedded_pictures.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

wxBitmap* g_toolOpenBitmap = nullptr;
wxBitmap* g_toolExtractBitmap = nullptr;
wxBitmap* g_treeImagesBitmap = nullptr;
wxBitmap* g_frameIconBitmap = nullptr;

namespace {

wxBitmap* DecodePicture(const EmbeddedPicture& picture) {
    wxMemoryInputStream stream(picture.bytes, picture.size);
    const wxImage image(stream, wxBITMAP_TYPE_ANY, -1);
    // Depth -1 takes the screen's depth; the bitmap is not deleted here.
    return new wxBitmap(image, -1);
}

} // namespace

void LoadEmbeddedImages() {
    g_toolOpenBitmap = DecodePicture(g_toolOpenPng);
    g_toolExtractBitmap = DecodePicture(g_toolExtractPng);
    g_treeImagesBitmap = DecodePicture(g_treeImagesPng);
    g_frameIconBitmap = DecodePicture(g_frameIconPng);
}
