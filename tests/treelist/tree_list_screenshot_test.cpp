// Draws a sample tree (folders, files, right-aligned size columns, a selection) on the display,
// saves it as a PNG in the build directory for a person to look at, and checks a few pixels:
// the selection is highlighted across the row and the size texts hug the right column edge.
#include "browse/treelist/tree_list_header_window.h"
#include "browse/treelist/tree_list_main_window.h"
#include "tests/treelist/tree_test_support.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/imaglist.h>

#include <memory>

namespace {

wxImageList* SampleImages() {
    auto* images = new wxImageList(16, 16, true, 2);
    const wxColour colours[] = {wxColour(120, 120, 120), wxColour(70, 130, 210)};
    for (const wxColour& colour : colours) {
        wxBitmap bitmap(16, 16, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetPen(wxPen(colour));
            dc.SetBrush(wxBrush(colour == colours[0] ? *wxWHITE : colour));
            dc.DrawRectangle(2, 2, 12, 12);
        }
        bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
        images->Add(bitmap);
    }
    return images;
}

// Whether a pixel is text-dark rather than background or highlight.
bool IsInk(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110;
}

TEST(TreeScreenshot, SampleTreeLooksRight) {
    treetest::Window<TreeListCtrl> window(treetest::kWindowStyle, wxSize(680, 360));
    TreeListCtrl& tree = window.tree();
    std::unique_ptr<wxImageList> images(SampleImages());
    tree.SetImageList(images.get());
    tree.AddColumn("Path", 300);
    tree.AddColumn("Compressed", 100);
    tree.AddColumn("Uncompressed", 100);
    tree.AddColumn("Ratio", 100);
    for (int column = 1; column < 4; ++column)
        tree.SetColumnAlignment(column, wxALIGN_RIGHT);

    tree.Freeze();
    const wxTreeItemId root = tree.AddRoot("Zip Archive");
    const wxTreeItemId docs = tree.AppendItem(root, "docs", 1);
    const wxTreeItemId img = tree.AppendItem(docs, "images", 1);
    tree.AppendItem(img, "logo.png", 0);
    tree.AppendItem(root, "src", 1);
    tree.AppendItem(tree.GetRowItem(1), "main.cpp", 0);
    struct File {
        wxTreeItemId parent;
        const char* name;
        const char* packed;
        const char* size;
        const char* ratio;
    };
    for (const File& file :
         {File{docs, "manual.pdf", "1M", "1M", "3"}, File{docs, "readme.txt", "812", "2K", "61"},
          File{root, "archive.bin", "1G", "1G", "-1"},
          File{root, "notes.txt", "40", "100", "60"}}) {
        const wxTreeItemId item = tree.AppendItem(file.parent, file.name, 0);
        tree.SetItemText(item, 1, file.packed);
        tree.SetItemText(item, 2, file.size);
        tree.SetItemText(item, 3, file.ratio);
    }
    tree.Thaw();
    tree.Expand(docs);
    wxTreeItemIdValue cookie;
    tree.GetFirstChild(docs, cookie);
    const wxTreeItemId manual = tree.GetNextChild(docs, cookie);
    tree.SelectItem(manual);
    tree.SetFocus();
    treetest::Settle();
    // Capture only once the final state has been painted.
    auto paints = std::make_shared<int>(0);
    tree.GetMainWindow()->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
        ++*paints;
        event.Skip();
    });
    tree.GetMainWindow()->Refresh();
    ASSERT_TRUE(treetest::SettleUntil([&] { return *paints > 0; }));
    treetest::Settle();

    const wxRect screen = tree.GetScreenRect();
    wxBitmap shot(screen.GetSize(), 24);
    {
        wxMemoryDC memory(shot);
        wxScreenDC display;
        memory.Blit(0, 0, screen.width, screen.height, &display, screen.x, screen.y);
    }
    ASSERT_TRUE(shot.SaveFile(TREELIST_SCREENSHOT_PATH, wxBITMAP_TYPE_PNG));

    const wxImage image = shot.ConvertToImage();
    TreeListMainWindow& main = *tree.GetMainWindow();
    const wxPoint origin = main.GetScreenPosition() - screen.GetPosition();
    auto rowMiddle = [&](const wxTreeItemId& item) {
        for (size_t row = 0; row < tree.GetRowCount(); ++row)
            if (tree.GetRowItem(row) == item) {
                const wxRect rect = main.GetRowRect(row);
                return origin.y + rect.y + rect.height / 2;
            }
        ADD_FAILURE() << "not a row";
        return 0;
    };
    const int selectedY = rowMiddle(manual);
    const int plainY = rowMiddle(docs);

    // Full-row highlight: the blank right of the last column is coloured in the selected row only.
    const int blankX = origin.x + 650;
    const wxColour plain(image.GetRed(blankX, plainY), image.GetGreen(blankX, plainY),
                         image.GetBlue(blankX, plainY));
    const wxColour selected(image.GetRed(blankX, selectedY), image.GetGreen(blankX, selectedY),
                            image.GetBlue(blankX, selectedY));
    EXPECT_NE(plain, selected);
    EXPECT_EQ(plain, main.GetBackgroundColour());

    // Right alignment: in the Compressed column of notes.txt the text ends at the right edge and
    // leaves the left part empty.
    const int notesY = rowMiddle(tree.GetRowItem(tree.GetRowCount() - 1));
    int leftmost = -1;
    int rightmost = -1;
    const int columnLeft = origin.x + 300;
    for (int x = columnLeft; x < columnLeft + 100; ++x)
        for (int y = notesY - 5; y <= notesY + 5; ++y)
            if (IsInk(image, x, y)) {
                if (leftmost < 0)
                    leftmost = x;
                rightmost = x;
            }
    ASSERT_GE(leftmost, 0) << "no text drawn in the Compressed column";
    EXPECT_GT(leftmost - columnLeft, 60);
    EXPECT_GT(rightmost - columnLeft, 85);

    // The header shows the column titles over the same columns.
    EXPECT_EQ(tree.GetHeaderWindow()->GetColumnInfo(1).GetAlignment(), wxALIGN_RIGHT);
}

} // namespace
