// A frame with a sample tree, to try the tree-list control by hand: folders before files, size
// columns aligned right, a few thousand rows to scroll through.
#include "tree_list_ctrl.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/imaglist.h>

namespace {

// Two 16x16 pictures drawn here, so the demo needs no image files: a page and a folder.
wxImageList* MakeImages() {
    // The list is made with masks and room for two images: index 0 is the page used for files and
    // index 1 the folder, as AppendItem uses them below.
    const wxSize size(16, 16);
    auto* images = new wxImageList(size.x, size.y, true, 2);
    for (int picture = 0; picture < 2; ++picture) {
        wxBitmap bitmap(size, 32);
        bitmap.UseAlpha();
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            if (picture == 0) {
                dc.SetPen(wxPen(wxColour(110, 110, 110)));
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawRectangle(3, 1, 10, 14);
                for (int y = 4; y < 13; y += 3)
                    dc.DrawLine(5, y, 11, y);
            } else {
                dc.SetPen(wxPen(wxColour(40, 90, 160)));
                dc.SetBrush(wxBrush(wxColour(90, 150, 220)));
                dc.DrawRectangle(1, 3, 7, 3);
                dc.DrawRectangle(1, 5, 14, 9);
            }
        }
        // White, the background, becomes transparent, so only the outline and fill show.
        bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
        images->Add(bitmap);
    }
    return images;
}

// Truncates to whole units and has no G unit: 3017 bytes gives "2K" and 700 << 20 gives "700M".
wxString SizeText(unsigned long long bytes) {
    if (bytes >= (1ull << 20))
        return wxString::Format("%lluM", bytes >> 20);
    if (bytes >= 1024)
        return wxString::Format("%lluK", bytes >> 10);
    return wxString::Format("%llu", bytes);
}

void AddFile(TreeListCtrl* tree, const wxTreeItemId& parent, const wxString& name,
             unsigned long long packed, unsigned long long size) {
    const wxTreeItemId item = tree->AppendItem(parent, name, 0);
    tree->SetItemText(item, 1, SizeText(packed));
    tree->SetItemText(item, 2, SizeText(size));
    // The ratio is 100 minus the truncated percentage stored, and 0 for an empty file: readme.txt
    // gives 100 - 81200 / 2048 = 100 - 39 = 61.
    tree->SetItemText(
        item, 3,
        wxString::Format("%lld",
                         size == 0 ? 0LL : 100LL - static_cast<long long>(packed * 100 / size)));
}

class DemoFrame : public wxFrame {
public:
    DemoFrame()
        : wxFrame(nullptr, wxID_ANY, "Tree-list control", wxDefaultPosition, wxSize(720, 520)) {
        auto* tree = new TreeListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT |
                                          wxTR_FULL_ROW_HIGHLIGHT);
        m_images.reset(MakeImages());
        tree->SetImageList(m_images.get());
        tree->AddColumn("Path", 300);
        tree->AddColumn("Compressed", 100);
        tree->AddColumn("Uncompressed", 100);
        tree->AddColumn("Ratio", 100);
        // Column 0, the path, stays aligned left.
        for (int column = 1; column < 4; ++column)
            tree->SetColumnAlignment(column, wxALIGN_RIGHT);

        // Freezing holds back redraws while 4,142 rows are appended: for each of 20 folders, one
        // folder row, one nested row, 5 deep files and 200 files, plus two files at the top.
        tree->Freeze();
        const wxTreeItemId root = tree->AddRoot("Sample");
        for (int folder = 0; folder < 20; ++folder) {
            const wxTreeItemId dir =
                tree->AppendItem(root, wxString::Format("folder %02d", folder), 1);
            const wxTreeItemId sub = tree->AppendItem(dir, "nested", 1);
            for (int file = 0; file < 5; ++file)
                AddFile(tree, sub, wxString::Format("deep %d.txt", file), 100 + file,
                        400 + file * 7);
            for (int file = 0; file < 200; ++file)
                AddFile(tree, dir, wxString::Format("file %03d.dat", file), 1000ull * (file + 1),
                        3000ull * (file + 1) + 17);
        }
        // The root's own files come after the folders because they are appended last.
        AddFile(tree, root, "readme.txt", 812, 2048);
        AddFile(tree, root, "big.iso", 700ull << 20, 720ull << 20);
        tree->Thaw();

        // Start with the first folder open and two of its files selected.
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = tree->GetFirstChild(root, cookie);
        tree->Expand(first);
        // The first child is "nested"; the calls that follow select the second and fourth
        // children, "file 000.dat" and "file 002.dat", and skip "file 001.dat" between them.
        wxTreeItemIdValue fileCookie;
        tree->GetFirstChild(first, fileCookie);
        tree->SelectItem(tree->GetNextChild(first, fileCookie));
        tree->GetNextChild(first, fileCookie);
        tree->SelectItem(tree->GetNextChild(first, fileCookie));
        tree->SetFocus();
    }

private:
    // The control is only handed the pointer, so the frame keeps the list alive for as long as the
    // frame lasts.
    std::unique_ptr<wxImageList> m_images;
};

class DemoApp : public wxApp {
public:
    // Returning true lets the application run; the frame has no parent and is shown at once.
    bool OnInit() override {
        (new DemoFrame())->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(DemoApp);
